// What the rules that judge a line against the rest of its file remember of it: the
// texts of the lines seen so far, for duplicates, and the file's first line end. The
// only memory of the check that grows with the file; it is taken when a rule first needs
// it and given back with the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "affix_file.h"
#include "chunk.h"

// The distinct texts of a file's whole lines, each with the number of the line that had
// it first: a hash table over an arena of the texts. Texts are compared byte for byte,
// never by their hashes alone.
class SeenLines {
 public:
  SeenLines() = default;
  ~SeenLines();
  SeenLines(const SeenLines&) = delete;
  SeenLines& operator=(const SeenLines&) = delete;

  // The number of the earlier line whose text is `text`, or 0 after keeping it as line
  // `line`'s; -1 when no memory can be had for it.
  std::int64_t find(const char* text, std::size_t length, std::int64_t line);
  // Told of a text that find() will be asked for soon, in order, so that its place in
  // the table is fetched from memory meanwhile.
  void expect(const char* text, std::size_t length);
  // Forgets the texts expected and not asked for.
  void forgetExpected() { expectedCount_ = 0; }
  // True when the texts ahead are worth expecting: the table has texts, and no run of
  // copies is being followed.
  bool wantsExpected() const { return used_ > 0 && guess_ == 0; }

 private:
  // A kept text's place in the arena, in units of its alignment; 0 is an empty slot.
  using Ref = std::uint32_t;
  static constexpr std::size_t recordAlignment = 8;
  static constexpr std::size_t blockBits = 20;  // arena blocks of 1 MiB
  static constexpr std::size_t blockSize = std::size_t{1} << blockBits;

  static std::size_t sizeOf(std::size_t length);
  std::size_t placeOf(std::uint64_t slot) const;
  std::int64_t foundAt(Ref ref);
  Ref nextRecord(Ref ref) const;
  std::size_t lengthOf(Ref ref) const;
  bool holds(Ref ref, const char* text, std::size_t length) const;
  std::int64_t lineOf(Ref ref) const;
  // Keeps the text in the arena; 0 when no memory can be had.
  Ref keep(const char* text, std::size_t length, std::int64_t line);
  bool addBlock();
  bool growTable();
  const unsigned char* record(Ref ref) const;

  std::uint64_t* slots_ = nullptr;  // the hash's high half, then the Ref
  std::size_t slotCount_ = 0;       // a power of two
  std::size_t used_ = 0;
  unsigned char** blocks_ = nullptr;
  std::size_t blockCount_ = 0;
  std::size_t blockRoom_ = 0;  // entries of blocks_
  std::size_t blockUsed_ = blockSize;  // bytes taken in the last block; none yet
  Ref guess_ = 0;  // the record after the last one found
  // The texts expected, oldest first from expectedHead_, with their hashes.
  static constexpr std::size_t expectedDepth = 8;
  struct Expected {
    const char* text;
    std::uint64_t hash;
  };
  Expected expected_[expectedDepth];
  std::size_t expectedHead_ = 0;
  std::size_t expectedCount_ = 0;
  std::uint64_t hashFor(const char* text, std::size_t length);
};

// Judges the chunks of one text in order; every chunk of the text passes through here.
class FileMemory {
 public:
  FileMemory() = default;
  ~FileMemory();
  FileMemory(const FileMemory&) = delete;
  FileMemory& operator=(const FileMemory&) = delete;

  // The chunks are a dictionary's entries, with flags of this kind: D then compares
  // their words, sets of flags and sets of fields.
  void readEntries(FlagKind flags) {
    entries_ = true;
    flags_ = flags;
  }
  // D: the chunk is a whole line, not empty, whose text an earlier line had; that line's
  // number is then repeatedLine().
  bool repeatsEarlierLine(const Chunk& chunk, std::int64_t line);
  // I: the chunk's line end is not of the kind that the file's first line end had.
  bool changesLineEnd(const Chunk& chunk);
  // Notes the chunk as passed, after the tests: a full piece makes the line's next chunk
  // part of a long line.
  void pass(const Chunk& chunk) { afterPiece_ = !chunk.completesLine; }

  // Notes the file's first line end, found before its lines are walked.
  void noteFirstEnd(bool crLf) { firstEnd_ = crLf ? LineEnd::crLf : LineEnd::lineFeed; }
  bool knowsFirstEnd() const { return firstEnd_ != LineEnd::none; }
  bool firstEndIsCrLf() const { return firstEnd_ == LineEnd::crLf; }

  // Told of the word length of the entry whose chunk the rules judge next.
  void noteWordLength(std::size_t length) { wordLength_ = length; }

  std::int64_t repeatedLine() const { return repeated_; }
  // True when the walk should tell of the lines ahead: duplicates are looked up and no
  // run of copies is being followed.
  bool fetchesAhead() const { return seen_.wantsExpected(); }
  // Told of a line ahead, in order, before it is checked.
  void expect(const Chunk& chunk) {
    // Most entries are their own key, so the line's text is told ahead for them too.
    if (chunk.completesLine && chunk.textLength > 0) seen_.expect(chunk.text, chunk.textLength);
  }
  void forgetExpected() { seen_.forgetExpected(); }
  // True once a text could not be kept for want of memory: the file's check ends.
  bool outOfMemory() const { return outOfMemory_; }
  // The first line whose flags FLAG num could not read as numbers, or 0.
  std::int64_t badNumberLine() const { return badNumberLine_; }

 private:
  enum class LineEnd : std::uint8_t { none, lineFeed, crLf };

  // The key of an entry, in keys_; false when no memory can be had for it or it is too
  // long to keep.
  bool keyOfEntry(const Chunk& chunk, std::int64_t line, std::size_t& length);

  SeenLines seen_;
  bool entries_ = false;
  FlagKind flags_ = FlagKind::oneByte;
  char* keys_ = nullptr;             // taken with the first entry's key
  std::uint32_t* keyUnits_ = nullptr;
  std::int64_t badNumberLine_ = 0;
  std::size_t wordLength_ = 0;  // of the entry judged next
  std::int64_t repeated_ = 0;
  bool afterPiece_ = false;
  bool outOfMemory_ = false;
  LineEnd firstEnd_ = LineEnd::none;
};

// The tests of the rule rows that read the memory.
bool repeatsEarlierLine(const Chunk& chunk, std::int64_t line, FileMemory& memory);
bool changesLineEnd(const Chunk& chunk, std::int64_t line, FileMemory& memory);
