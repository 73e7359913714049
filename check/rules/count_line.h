// A dictionary's count line: line 1 holds no count, or not the number of its entries.
// Judged once the text has ended, when the entries are counted.
#pragma once

#include "file_rule.h"

class CountLine : public FileRule {
 public:
  explicit CountLine(const FileFacts&) {}
  Verdict judges(const JudgedLine&, EntryFacts&) override { return Verdict::passes; }
  bool holdsAtEnd(const FileEnd& end, EntryFacts& facts) override;
};
