// What the whole-file rules share to remember a file: the texts of the lines seen so
// far, in an arena, and a table over them. The only memory of the check that grows with
// the file; it is taken when a rule first needs it and given back with the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check/core/chunk.h"

namespace hashing {

inline std::uint64_t load64(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline std::uint32_t load32(const char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The last one to eight bytes of a text, read in place, every byte of them: four or more
// by two loads that may overlap, fewer one by one. The hash holds the text's length, so
// that tails which read alike in different lengths do not meet.
inline std::uint64_t lastBytes(const char* text, std::size_t length) {
  if (length == 8) return load64(text);
  if (length >= 4) return load32(text) | std::uint64_t{load32(text + length - 4)} << 32;
  if (length == 0) return 0;
  auto byte = [text](std::size_t at) {
    return std::uint64_t{static_cast<unsigned char>(text[at])};
  };
  return byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16;
}

}  // namespace hashing

// The hash that the table files a text under, eight bytes a step, for the filters that
// stand before one.
inline std::uint64_t hashOfText(const char* text, std::size_t length) {
  constexpr std::uint64_t step = 0x9FB21C651E98DF25u;
  std::uint64_t hash = 0x9E3779B97F4A7C15u ^ length;
  std::size_t at = 0;
  for (; at + 8 < length; at += 8) hash = (hash ^ hashing::load64(text + at)) * step;
  hash = (hash ^ hashing::lastBytes(text + at, length - at)) * step;
  hash ^= hash >> 29;
  hash *= 0xBF58476D1CE4E5B9u;
  return hash ^ (hash >> 32);
}

// A table that lines are looked up in, told of the lines ahead, in order, before they are
// looked up, so that it fetches their places from memory meanwhile.
class LinesAhead {
 public:
  // Told of a chunk that is a whole line, not empty: those that are looked up. A table
  // for which the lines ahead are not worth it then passes them over.
  virtual void expectLine(const Chunk& chunk) = 0;
  // Forgets the texts told and not looked up.
  virtual void forgetExpected() = 0;

 protected:
  ~LinesAhead() = default;
};

// The texts told ahead, oldest first, with their hashes.
class ExpectedTexts {
 public:
  static constexpr std::size_t depth = 8;
  bool isFull() const { return count_ == depth; }
  void add(const char* text, std::size_t length, std::uint64_t hash) {
    expected_[(head_ + count_++) % depth] = Expected{text, length, hash};
  }
  // Tells the text, whose place in `table` is fetched from memory now.
  template <class Table>
  void tell(const Table& table, const char* text, std::size_t length, std::uint64_t hash) {
    table.prefetch(hash);
    add(text, length, hash);
  }
  // Gives the hash of the text where it was told; the texts told and passed over since
  // are dropped.
  bool takes(const char* text, std::size_t length, std::uint64_t& hash);
  void clear() { count_ = 0; }

 private:
  struct Expected {
    const char* text;
    std::size_t length;  // a text asked for may be a shorter one at the same place
    std::uint64_t hash;
  };
  Expected expected_[depth];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// The distinct texts of a file's whole lines, each with the number of the line that had
// it first: a hash table over an arena of the texts. Texts are compared byte for byte,
// never by their hashes alone.
class SeenLines final : public LinesAhead {
 public:
  SeenLines() = default;
  ~SeenLines();
  SeenLines(const SeenLines&) = delete;
  SeenLines& operator=(const SeenLines&) = delete;

  // The number of the earlier line whose text is `text`, or 0 after keeping it as line
  // `line`'s; -1 when no memory can be had for it.
  std::int64_t find(const char* text, std::size_t length, std::int64_t line);
  // The number of the line kept with the text of that hash, or 0; nothing is changed, so
  // that many jobs may ask at once once no job keeps more. As find() does, it tries the
  // asker's `guess` first, and leaves there the text kept after the one found.
  using Guess = std::uint32_t;
  std::int64_t lineOf(const char* text, std::size_t length, std::uint64_t hash, Guess& guess) const;
  // True when the text is kept, without keeping it.
  bool contains(const char* text, std::size_t length) const;
  // Told of a text that find() will be asked for soon, in order, so that its place in
  // the table is fetched from memory meanwhile.
  void expect(const char* text, std::size_t length);
  void expectLine(const Chunk& chunk) override {
    if (chunk.completesLine && chunk.textLength > 0 && wantsExpected())
      expect(chunk.text, chunk.textLength);
  }
  // Fetches the place of the text of that hash from memory, for a look-up soon.
  void prefetch(std::uint64_t hash) const {
    if (tables_ == nullptr) return;
    const Table& table = tableOf(hash);
    if (table.slots != nullptr) __builtin_prefetch(table.slots + placeOf(table, hash));
  }
  // Forgets every text kept, and gives their memory back.
  void forget();
  void forgetExpected() override { expected_.clear(); }
  // True when the texts ahead are worth expecting: the table has texts, and no run of
  // copies is being followed.
  bool wantsExpected() const { return used_ > 0 && guess_ == 0; }

 private:
  // A kept text's place in the arena, in units of its alignment; 0 is an empty slot.
  using Ref = std::uint32_t;
  static constexpr std::size_t recordAlignment = 8;
  static constexpr std::size_t blockBits = 20;  // arena blocks of 1 MiB
  static constexpr std::size_t blockSize = std::size_t{1} << blockBits;

  // The slots are in tables that the hash's top bits choose, each grown by half when it
  // is three quarters full: one grows at a time, so that the old and the new slots of
  // all of them never stand side by side, and none is under half full once grown.
  struct Table {
    std::uint64_t* slots = nullptr;  // the hash's high half, then the Ref; 0: empty
    std::size_t count = 0;
    std::size_t used = 0;
  };
  static constexpr int tableBits = 8;
  const Table& tableOf(std::uint64_t hash) const { return tables_[hash >> (64 - tableBits)]; }
  Table& tableOf(std::uint64_t hash) { return tables_[hash >> (64 - tableBits)]; }
  // A slot's place in its table, from the hash's bits below those that chose the table.
  static std::size_t placeOf(const Table& table, std::uint64_t slot) {
    constexpr int bits = 32 - tableBits;
    return static_cast<std::size_t>(
        (((slot >> 32) & ((std::uint64_t{1} << bits) - 1)) * table.count) >> bits);
  }

  static std::size_t sizeOf(std::size_t length);
  std::size_t slotFor(const Table& table, std::uint64_t hash, const char* text,
                      std::size_t length) const;
  std::int64_t foundAt(Ref ref);
  Ref nextRecord(Ref ref) const;
  std::size_t lengthOf(Ref ref) const;
  bool holds(Ref ref, const char* text, std::size_t length) const;
  std::int64_t lineOf(Ref ref) const;
  // Keeps the text in the arena; 0 when no memory can be had.
  Ref keep(const char* text, std::size_t length, std::int64_t line);
  bool addBlock();
  static bool growTable(Table& table);
  const unsigned char* record(Ref ref) const;

  static constexpr std::size_t tableCount = std::size_t{1} << tableBits;
  bool makeTables();
  Table* tables_ = nullptr;  // tableCount of them, made with the first text
  std::size_t used_ = 0;     // in all tables
  unsigned char** blocks_ = nullptr;
  std::size_t blockCount_ = 0;
  std::size_t blockRoom_ = 0;          // entries of blocks_
  std::size_t blockUsed_ = blockSize;  // bytes taken in the last block; none yet
  Ref guess_ = 0;                      // the record after the last one found
  ExpectedTexts expected_;
  std::uint64_t hashFor(const char* text, std::size_t length) {
    std::uint64_t hash;
    return expected_.takes(text, length, hash) ? hash : hashOfText(text, length);
  }
};

// The distinct texts of a whole file's lines in parts that the hash of a text chooses:
// each part is filled by one job, in the order of the lines, and once all are, every job
// looks its lines up in them at once.
class SplitLines {
 public:
  explicit SplitLines(int parts);
  ~SplitLines();
  SplitLines(const SplitLines&) = delete;
  SplitLines& operator=(const SplitLines&) = delete;

  int parts() const { return count_; }
  // The part that keeps the text of `hash`: its low half decides, and the table of a
  // part files the text by the high half.
  int partOf(std::uint64_t hash) const {
    return static_cast<int>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash)) *
                             static_cast<std::uint64_t>(count_)) >>
                            32);
  }
  // The table of one part, which one job fills as SeenLines is filled.
  SeenLines& part(int part) { return parts_[part].lines; }
  // The first line whose text is that of `hash`, or 0 where no line was kept with it;
  // `guesses` holds the asker's guess in each part.
  std::int64_t firstLineOf(const char* text, std::size_t length, std::uint64_t hash,
                           SeenLines::Guess* guesses) const {
    int part = partOf(hash);
    return parts_[part].lines.lineOf(text, length, hash, guesses[part]);
  }
  // The most parts.
  static constexpr int mostParts = 64;
  void prefetch(std::uint64_t hash) const { parts_[partOf(hash)].lines.prefetch(hash); }
  // Gives back the memory of every part.
  void release();

 private:
  int count_;
  // Each part on cache lines of its own: the job that fills one writes it all along,
  // while every job reads the parts' count beside them for each line.
  struct alignas(64) Part {
    SeenLines lines;
  };
  Part* parts_;
};

// One job's look-ups in the lines that the jobs kept, told of the lines ahead.
class SplitLookup final : public LinesAhead {
 public:
  explicit SplitLookup(const SplitLines* lines) : lines_(lines) {}
  // The first line whose text is `text`, or 0 where no line was kept with it.
  std::int64_t firstLineOf(const char* text, std::size_t length) {
    std::uint64_t hash;
    if (!expected_.takes(text, length, hash)) hash = hashOfText(text, length);
    return lines_->firstLineOf(text, length, hash, guesses_);
  }
  void expectLine(const Chunk& chunk) override {
    if (!chunk.completesLine || chunk.textLength == 0 || expected_.isFull()) return;
    expected_.tell(*lines_, chunk.text, chunk.textLength, hashOfText(chunk.text, chunk.textLength));
  }
  void forgetExpected() override { expected_.clear(); }

 private:
  const SplitLines* lines_;
  ExpectedTexts expected_;
  // A part's lines were kept in the file's order, so that a list joined from copies
  // finds its lines one after the other there, as in one table.
  SeenLines::Guess guesses_[SplitLines::mostParts] = {};
};
