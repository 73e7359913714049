// The checks of a hunspell .aff itself, with --aff: one rule each, without a letter, that
// holds for the lines on which the file's read found its fault.
#pragma once

#include "check/hunspell/affix_faults.h"
#include "file_rule.h"

class AffixCheck : public FileRule {
 public:
  AffixCheck(const FileFacts& facts, AffixFault fault)
      : faults_(facts.affixFaults), fault_(fault) {}
  Verdict judges(const JudgedLine& line, EntryFacts& facts) override;
  std::int64_t knownLineFrom(std::int64_t number) override;

 private:
  const AffixFaults* faults_;
  AffixFault fault_;
  bool startsLine_ = true;  // the next chunk starts its line
};
