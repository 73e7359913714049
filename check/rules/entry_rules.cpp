// Owns G and P, which read an entry's flags and fields against its .aff.
#include "entry_rules.h"

#include "check/hunspell/entry_faults.h"
#include "report_rules.h"

// The shared frame of both rules: findsFault() runs only for an entry's first piece, and only once
// an .aff is known, so the overrides may dereference facts_.affix unchecked. The line state is
// updated ahead of these tests to stay right for chunks that pass early.
Verdict EntryRule::judges(const JudgedLine& line, EntryFacts& facts) {
  bool starts = startsLine_;
  startsLine_ = line.chunk.completesLine;
  if (!starts || !facts_.dictionary || facts_.affix == nullptr) return Verdict::passes;
  std::size_t at = 0, length = 0;
  if (!findsFault(line, at, length)) return Verdict::passes;
  if (carriesFault()) {
    // This points into the chunk's own text, so it is good only while that text stays in place.
    facts.flag = line.chunk.text + at;
    facts.flagLength = length;
  }
  return Verdict::holds;
}

bool BadFlag::findsFault(const JudgedLine& line, std::size_t& at, std::size_t& length) const {
  const Chunk& chunk = line.chunk;
  EntryParts parts = entryPartsOf(chunk.text, chunk.textLength, line.wordLength);
  EntrySpan bad{0, 0};
  if (!findBadFlag(chunk.text, parts, facts_.flags, *facts_.affix, bad)) return false;
  at = bad.at;
  length = bad.length;
  return true;
}

// The span is filled in as for G, but carriesFault() stays false here, so judges() drops it.
bool BadField::findsFault(const JudgedLine& line, std::size_t& at, std::size_t& length) const {
  const Chunk& chunk = line.chunk;
  EntryParts parts = entryPartsOf(chunk.text, chunk.textLength, line.wordLength);
  EntrySpan bad{0, 0};
  if (!findBadField(chunk.text, chunk.textLength, parts, *facts_.affix, bad)) return false;
  at = bad.at;
  length = bad.length;
  return true;
}

FileRule* makeBadFlag(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<BadFlag>(room, facts);
}

FileRule* makeBadField(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<BadField>(room, facts);
}
