// Owns O: each entry against the one above it, in the order that --order names.
#include "out_of_order.h"

#include <cstring>

#include "platform/system.h"
#include "report_rules.h"

OutOfOrder::~OutOfOrder() {
  platform::releaseMemory(above_);
}

Verdict OutOfOrder::judges(const JudgedLine& line, EntryFacts& facts) {
  const Chunk& chunk = line.chunk;
  bool afterPiece = afterPiece_;
  afterPiece_ = !chunk.completesLine;
  // The rest of a long line, and an empty line, are no entries to compare.
  if (afterPiece || chunk.textLength == 0) return Verdict::passes;
  if (above_ == nullptr) {
    above_ = static_cast<char*>(platform::allocateMemory(chunkCapacity));
    if (above_ == nullptr) return Verdict::outOfMemory;
  }
  std::size_t length = line.wordLength;
  bool holds =
      aboveLine_ != 0 && sortsBefore(chunk.text, length, above_, aboveLength_, order_, encoding_);
  if (holds) facts.after = aboveLine_;
  std::memcpy(above_, chunk.text, length);
  aboveLength_ = length;
  aboveLine_ = line.number;
  return holds ? Verdict::holds : Verdict::passes;
}

FileRule* makeOutOfOrder(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OutOfOrder>(room, facts);
}
