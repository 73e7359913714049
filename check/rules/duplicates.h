// D: a line that repeats the text of an earlier line; in a dictionary, an entry that
// repeats an earlier one's word, set of flags and set of fields.
#pragma once

#include "file_memory.h"
#include "file_rule.h"

// True when D compares the chunk, given whether the one before was a full piece of its
// line: a whole line, not empty. Pieces of a long line, and the rest after them, are not.
inline bool comparesChunk(const Chunk& chunk, bool afterPiece) {
  return !afterPiece && chunk.completesLine && chunk.textLength > 0;
}

class Duplicates : public FileRule {
 public:
  explicit Duplicates(const FileFacts& facts)
      : entries_(facts.dictionary),
        flags_(facts.flags),
        fileLines_(facts.fileLines),
        lookup_(facts.fileLines) {}
  ~Duplicates() override;
  Duplicates(const Duplicates&) = delete;
  Duplicates& operator=(const Duplicates&) = delete;

  // Holds for a whole line, not empty, whose text (or key) an earlier line had; its
  // entry carries that line's number.
  Verdict judges(const JudgedLine& line, EntryFacts& facts) override;
  // Most entries are their own key, so the lines' texts are told ahead for them too.
  LinesAhead* linesAhead() override {
    return fileLines_ != nullptr ? static_cast<LinesAhead*>(&lookup_) : &seen_;
  }
  std::int64_t badFlagLine() const override { return badNumberLine_; }

 private:
  // The key of an entry, in keys_; false when no memory can be had for it.
  bool keyOfEntry(const JudgedLine& line, std::size_t& length);

  SeenLines seen_;
  const bool entries_;
  const FlagKind flags_;
  // The lines of the whole file, which other jobs kept: where given, a line is looked up
  // there, and seen_ keeps nothing. A line's own text then names the line itself first,
  // or one before it.
  const SplitLines* fileLines_;
  SplitLookup lookup_;
  char* keys_ = nullptr;  // taken with the first entry's key
  std::uint32_t* keyUnits_ = nullptr;
  std::int64_t badNumberLine_ = 0;
  bool afterPiece_ = false;  // the last chunk judged was a full piece of its line
};
