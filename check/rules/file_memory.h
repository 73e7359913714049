// What the whole-file rules share to remember a file: the texts of the lines seen so
// far, in an arena, and a table over them. The only memory of the check that grows with
// the file; it is taken when a rule first needs it and given back with the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/core/chunk.h"

// The hash that the table files a text under, for the filters that stand before one.
std::uint64_t hashOfText(const char* text, std::size_t length);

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
  // True when the text is kept, without keeping it.
  bool contains(const char* text, std::size_t length) const;
  // Told of a text that find() will be asked for soon, in order, so that its place in
  // the table is fetched from memory meanwhile.
  void expect(const char* text, std::size_t length);
  // The same for a chunk that is a whole line, not empty: those that find() is asked for.
  void expectLine(const Chunk& chunk) {
    if (chunk.completesLine && chunk.textLength > 0) expect(chunk.text, chunk.textLength);
  }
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
  std::size_t slotFor(std::uint64_t hash, const char* text, std::size_t length) const;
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
  std::size_t blockRoom_ = 0;          // entries of blocks_
  std::size_t blockUsed_ = blockSize;  // bytes taken in the last block; none yet
  Ref guess_ = 0;                      // the record after the last one found
  // The texts expected, oldest first from expectedHead_, with their hashes.
  static constexpr std::size_t expectedDepth = 8;
  struct Expected {
    const char* text;
    std::size_t length;  // a text asked for may be a shorter one at the same place
    std::uint64_t hash;
  };
  Expected expected_[expectedDepth];
  std::size_t expectedHead_ = 0;
  std::size_t expectedCount_ = 0;
  std::uint64_t hashFor(const char* text, std::size_t length);
};
