// Owns the arena and the table of the texts that the whole-file rules remember.
#include "file_memory.h"

#include <cstring>
#include <new>

#include "check/core/bytes.h"
#include "platform/system.h"

namespace {

constexpr std::size_t firstSlotCount = 16;
// A record: the text's length (2 bytes) and its first line's number (6 bytes), then the text.
constexpr std::size_t recordHeader = 8;
constexpr std::int64_t largestLine = (std::int64_t{1} << 48) - 1;
// The length field of the unused end of a block: no text is that long.
constexpr std::size_t gapMark = 0xFFFF;

std::uint64_t slotOf(std::uint64_t hash, std::uint32_t ref) {
  return (hash & 0xFFFFFFFF00000000u) | ref;
}

std::uint32_t refOf(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot);
}

}  // namespace

SeenLines::~SeenLines() {
  forget();
}

void SeenLines::forget() {
  for (std::size_t block = 0; block < blockCount_; ++block) platform::releaseMemory(blocks_[block]);
  platform::releaseMemory(blocks_);
  if (tables_ != nullptr) {
    for (std::size_t table = 0; table < tableCount; ++table)
      platform::releaseMemory(tables_[table].slots);
  }
  platform::releaseMemory(tables_);
  tables_ = nullptr;
  used_ = blockCount_ = blockRoom_ = 0;
  blocks_ = nullptr;
  blockUsed_ = blockSize;
  guess_ = 0;
  expected_.clear();
}

// The slot that holds the text, or the empty one where it would go. A slot's place is
// taken from the high half of the hash, which the slot keeps: a table grows without
// reading a text again, and keeps the order of its runs.
inline std::size_t SeenLines::slotFor(const Table& table, std::uint64_t hash, const char* text,
                                      std::size_t length) const {
  for (std::size_t at = placeOf(table, hash);; at = at + 1 == table.count ? 0 : at + 1) {
    std::uint64_t slot = table.slots[at];
    if (slot == 0 || ((slot ^ hash) >> 32 == 0 && holds(refOf(slot), text, length))) return at;
  }
}

std::int64_t SeenLines::find(const char* text, std::size_t length, std::int64_t line) {
  // A list joined from copies repeats its lines in order: the text after the last one
  // found is tried first, byte for byte, before the table.
  if (guess_ != 0 && holds(guess_, text, length)) return foundAt(guess_);
  std::uint64_t hash = hashFor(text, length);
  if (tables_ == nullptr && !makeTables()) return -1;
  Table& table = tableOf(hash);
  if (table.used + 1 > table.count / 4 * 3 && !growTable(table)) return -1;
  std::size_t at = slotFor(table, hash, text, length);
  if (table.slots[at] != 0) return foundAt(refOf(table.slots[at]));
  Ref ref = keep(text, length, line);
  if (ref == 0) return -1;
  table.slots[at] = slotOf(hash, ref);
  ++table.used;
  ++used_;
  guess_ = 0;
  return 0;
}

std::int64_t SeenLines::lineOf(const char* text, std::size_t length, std::uint64_t hash,
                               Guess& guess) const {
  Ref found = guess;
  if (found == 0 || !holds(found, text, length)) {
    if (tables_ == nullptr) return 0;
    const Table& table = tableOf(hash);
    if (table.slots == nullptr) return 0;
    found = refOf(table.slots[slotFor(table, hash, text, length)]);
    if (found == 0) return 0;
  }
  guess = nextRecord(found);
  return lineOf(found);
}

bool SeenLines::contains(const char* text, std::size_t length) const {
  if (tables_ == nullptr) return false;
  std::uint64_t hash = hashOfText(text, length);
  const Table& table = tableOf(hash);
  return table.slots != nullptr && table.slots[slotFor(table, hash, text, length)] != 0;
}

void SeenLines::expect(const char* text, std::size_t length) {
  if (expected_.isFull() || used_ == 0) return;
  expected_.tell(*this, text, length, hashOfText(text, length));
}

bool ExpectedTexts::takes(const char* text, std::size_t length, std::uint64_t& hash) {
  while (count_ > 0) {
    Expected oldest = expected_[head_];
    head_ = (head_ + 1) % depth;
    --count_;
    if (oldest.text == text && oldest.length == length) {
      hash = oldest.hash;
      return true;
    }
  }
  return false;
}

std::int64_t SeenLines::foundAt(Ref ref) {
  guess_ = nextRecord(ref);
  return lineOf(ref);
}

// The record kept after `ref`'s, or 0 where none is.
SeenLines::Ref SeenLines::nextRecord(Ref ref) const {
  std::size_t position = static_cast<std::size_t>(ref) * recordAlignment + sizeOf(lengthOf(ref));
  std::size_t end = (blockCount_ - 1) * blockSize + blockUsed_;
  // A record that did not fit its block starts the next one; a mark says so.
  if (position < end && (position & (blockSize - 1)) != 0 &&
      lengthOf(static_cast<Ref>(position / recordAlignment)) == gapMark) {
    position = ((position >> blockBits) + 1) << blockBits;
  }
  return position < end ? static_cast<Ref>(position / recordAlignment) : 0;
}

const unsigned char* SeenLines::record(Ref ref) const {
  std::size_t position = static_cast<std::size_t>(ref) * recordAlignment;
  return blocks_[position >> blockBits] + (position & (blockSize - 1));
}

std::size_t SeenLines::lengthOf(Ref ref) const {
  const unsigned char* kept = record(ref);
  return kept[0] | static_cast<std::size_t>(kept[1]) << 8;
}

bool SeenLines::holds(Ref ref, const char* text, std::size_t length) const {
  const char* kept = reinterpret_cast<const char*>(record(ref)) + recordHeader;
  return lengthOf(ref) == length && sameBytes(kept, text, length);
}

std::int64_t SeenLines::lineOf(Ref ref) const {
  // The header's eight bytes in one load (the machines are little-endian, as keep()
  // writes it), the line above the length.
  std::uint64_t header;
  std::memcpy(&header, record(ref), sizeof header);
  return static_cast<std::int64_t>(header >> 16);
}

std::size_t SeenLines::sizeOf(std::size_t length) {
  return (recordHeader + length + recordAlignment - 1) / recordAlignment * recordAlignment;
}

SeenLines::Ref SeenLines::keep(const char* text, std::size_t length, std::int64_t line) {
  std::size_t size = sizeOf(length);
  if (blockUsed_ + size > blockSize && !addBlock()) return 0;
  std::size_t position = (blockCount_ - 1) * blockSize + blockUsed_;
  // Refs are 32 bits: past 32 GiB of distinct text the memory counts as spent.
  if (position / recordAlignment > UINT32_MAX || line > largestLine) return 0;
  unsigned char* into = blocks_[blockCount_ - 1] + blockUsed_;
  into[0] = static_cast<unsigned char>(length);
  into[1] = static_cast<unsigned char>(length >> 8);
  for (int byte = 2; byte < 8; ++byte)
    into[byte] = static_cast<unsigned char>(line >> (8 * (byte - 2)));
  std::memcpy(into + recordHeader, text, length);
  blockUsed_ += size;
  return static_cast<Ref>(position / recordAlignment);
}

bool SeenLines::addBlock() {
  if (blockCount_ == blockRoom_) {
    std::size_t room = blockRoom_ == 0 ? 64 : blockRoom_ * 2;
    auto** grown = static_cast<unsigned char**>(platform::allocateMemory(room * sizeof *blocks_));
    if (grown == nullptr) return false;
    if (blockCount_ > 0) std::memcpy(grown, blocks_, blockCount_ * sizeof *blocks_);
    platform::releaseMemory(blocks_);
    blocks_ = grown;
    blockRoom_ = room;
  }
  auto* block = static_cast<unsigned char*>(platform::allocateMemory(blockSize));
  if (block == nullptr) return false;
  if (blockCount_ > 0 && blockUsed_ < blockSize) {
    unsigned char* gap = blocks_[blockCount_ - 1] + blockUsed_;
    gap[0] = gap[1] = 0xFF;
  }
  blocks_[blockCount_++] = block;
  // Ref 0 marks an empty slot, so the arena's first unit stays unused.
  blockUsed_ = blockCount_ == 1 ? recordAlignment : 0;
  return true;
}

bool SeenLines::makeTables() {
  tables_ = static_cast<Table*>(platform::allocateMemory(tableCount * sizeof(Table)));
  if (tables_ == nullptr) return false;
  for (std::size_t table = 0; table < tableCount; ++table) new (tables_ + table) Table{};
  return true;
}

bool SeenLines::growTable(Table& table) {
  std::size_t count = table.count == 0 ? firstSlotCount : table.count + table.count / 2;
  auto* grown =
      static_cast<std::uint64_t*>(platform::allocateMemory(count * sizeof(std::uint64_t)));
  if (grown == nullptr) return false;
  std::memset(grown, 0, count * sizeof *grown);
  Table old = table;
  table.slots = grown;
  table.count = count;
  for (std::size_t from = 0; from < old.count; ++from) {
    if (old.slots[from] == 0) continue;
    std::size_t at = placeOf(table, old.slots[from]);
    while (grown[at] != 0) at = at + 1 == count ? 0 : at + 1;
    grown[at] = old.slots[from];
  }
  platform::releaseMemory(old.slots);
  return true;
}

SplitLines::SplitLines(int parts) : count_(parts), parts_(new Part[parts]) {}

SplitLines::~SplitLines() {
  delete[] parts_;
}

void SplitLines::release() {
  for (int part = 0; part < count_; ++part) parts_[part].lines.forget();
}
