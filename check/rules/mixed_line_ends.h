// I: a line whose end differs from the file's first line end.
#pragma once

#include "file_rule.h"

class MixedLineEnds : public FileRule {
 public:
  explicit MixedLineEnds(const FileFacts&) {}
  // A full piece, or a last line without an end, has no line end to differ.
  Verdict judges(const JudgedLine& line, EntryFacts&) override {
    bool differs = line.chunk.hasLineFeed && line.chunk.crLf != line.firstEndIsCrLf;
    return differs ? Verdict::holds : Verdict::passes;
  }
};
