// Owns O: each entry against the one above it, in the order that --order names.
#include "out_of_order.h"

#include <cstring>

#include "platform/system.h"
#include "report_rules.h"

OutOfOrder::OutOfOrder(const FileFacts& facts) : order_(facts.order), encoding_(facts.encoding) {
  const EntryAbove& above = facts.above;
  if (above.line == 0 && !above.lost) return;
  lostAbove_ = above.lost || !hasRoom();
  if (lostAbove_) return;
  std::memcpy(room_, above.text, above.length);
  above_ = room_;
  aboveLength_ = above.length;
  aboveLine_ = above.line;
}

OutOfOrder::~OutOfOrder() {
  platform::releaseMemory(room_);
}

bool OutOfOrder::hasRoom() {
  if (lostAbove_) return false;
  if (room_ == nullptr) room_ = static_cast<char*>(platform::allocateMemory(chunkCapacity));
  return room_ != nullptr;
}

void OutOfOrder::keepAbove() {
  if (above_ == room_ || aboveLine_ == 0) return;
  std::memmove(room_, above_, aboveLength_);
  above_ = room_;
}

Verdict OutOfOrder::judges(const JudgedLine& line, EntryFacts& facts) {
  const Chunk& chunk = line.chunk;
  bool afterPiece = afterPiece_;
  afterPiece_ = !chunk.completesLine;
  // The rest of a long line, and an empty line, are no entries to compare.
  if (afterPiece || chunk.textLength == 0) return Verdict::passes;
  if (!hasRoom()) return Verdict::outOfMemory;
  std::size_t length = line.wordLength;
  bool holds =
      aboveLine_ != 0 && sortsBefore(chunk.text, length, above_, aboveLength_, order_, encoding_);
  if (holds) facts.after = aboveLine_;
  // The chunk's bytes may go before the next entry comes.
  std::memcpy(room_, chunk.text, length);
  above_ = room_;
  aboveLength_ = length;
  aboveLine_ = line.number;
  return holds ? Verdict::holds : Verdict::passes;
}

const char* OutOfOrder::findsNext(const char* from, const char* end, std::int64_t number) {
  if (!hasRoom()) return from;  // judged, it says that memory ran out
  for (const char* at = from; at < end; ++number) {
    // The span ends with an LF.
    const char* lineFeed =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    // Where the line's text ends, and whether it is cut, as the walk would cut it.
    Chunk line = chunkOfLine(at, lineFeed + 1);
    if (!line.completesLine) return at;
    std::size_t length = line.textLength;
    if (length > 0) {
      if (aboveLine_ != 0 && sortsBefore(at, length, above_, aboveLength_, order_, encoding_)) {
        return at;
      }
      above_ = at;
      aboveLength_ = length;
      aboveLine_ = number;
    }
    at = lineFeed + 1;
  }
  keepAbove();
  return end;
}

FileRule* makeOutOfOrder(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OutOfOrder>(room, facts);
}
