// Owns D: a line, or a dictionary's entry, that an earlier one repeats.
#include "duplicates.h"

#include <cstring>

#include "check/hunspell/dictionary_entry.h"
#include "platform/system.h"
#include "report_rules.h"

Duplicates::~Duplicates() {
  platform::releaseMemory(keys_);
  platform::releaseMemory(keyUnits_);
}

// The two buffers are taken once, at the size for the largest chunk, and reused: each key
// overwrites the last, so it must be looked up before the next call.
bool Duplicates::keyOfEntry(const JudgedLine& line, std::size_t& length) {
  if (keys_ == nullptr) {
    keys_ = static_cast<char*>(platform::allocateMemory(keyCapacity(chunkCapacity)));
    keyUnits_ = static_cast<std::uint32_t*>(
        platform::allocateMemory(unitCapacity(chunkCapacity) * sizeof *keyUnits_));
    if (keys_ == nullptr || keyUnits_ == nullptr) return false;
  }
  bool badNumber = false;
  const Chunk& chunk = line.chunk;
  length = entryKeyOf(chunk.text, chunk.textLength, line.wordLength, flags_, keys_, keyUnits_,
                      badNumber);
  // Only the first such line is kept, for badFlagLine().
  if (badNumber && badNumberLine_ == 0) badNumberLine_ = line.number;
  return true;
}

Verdict Duplicates::judges(const JudgedLine& line, EntryFacts& facts) {
  const Chunk& chunk = line.chunk;
  bool afterPiece = afterPiece_;
  afterPiece_ = !chunk.completesLine;
  if (!comparesChunk(chunk, afterPiece)) return Verdict::passes;
  if (fileLines_ != nullptr) {
    std::int64_t first = lookup_.firstLineOf(chunk.text, chunk.textLength);
    facts.first = first < line.number ? first : 0;
    return facts.first > 0 ? Verdict::holds : Verdict::passes;
  }
  const char* text = chunk.text;
  std::size_t length = chunk.textLength;
  if (entries_ && !isOwnKey(chunk.text, chunk.textLength, line.wordLength, flags_)) {
    if (!keyOfEntry(line, length)) return Verdict::outOfMemory;
    // An entry that is its own key is looked up as the line that was told ahead.
    bool ownKey = length == chunk.textLength && std::memcmp(keys_, chunk.text, length) == 0;
    // Texts told ahead are matched by address as well as length, so equal bytes in keys_ would not
    // match there.
    if (!ownKey) text = keys_;
  }
  // Negative means no memory, 0 a text seen for the first time and now remembered, and above 0 the
  // line that had it first.
  std::int64_t first = seen_.find(text, length, line.number);
  if (first < 0) return Verdict::outOfMemory;
  facts.first = first;
  return first > 0 ? Verdict::holds : Verdict::passes;
}

FileRule* makeDuplicates(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<Duplicates>(room, facts);
}
