// The scalar byte and bit helpers that scans, the walk and the report share.
#pragma once

#if !defined(__GNUC__)
#error "Quibra builds with GCC or Clang (MinGW-w64 on Windows)"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

inline int lowestBit(std::uint64_t mask) {
  return __builtin_ctzll(mask);
}
inline int highestBit(std::uint64_t mask) {
  return 63 - __builtin_clzll(mask);
}
// The bits up to the mask's highest, which must be set.
inline std::uint64_t bitsUpToHighest(std::uint64_t mask) {
  return ~std::uint64_t{0} >> __builtin_clzll(mask);
}
// The popcount instruction where the target has it; elsewhere the builtin would be a
// library call, so the bits are added up in place.
inline int countBits(std::uint64_t mask) {
#if defined(__POPCNT__)
  return __builtin_popcountll(mask);
#else
  mask = mask - ((mask >> 1) & 0x5555555555555555u);
  mask = (mask & 0x3333333333333333u) + ((mask >> 2) & 0x3333333333333333u);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((mask * 0x0101010101010101u) >> 56);
#endif
}

// Copies `count` (at most 64) bytes with a few loads and stores that may overlap,
// never touching a byte outside either range.
inline void copyShort(char* into, const char* from, std::size_t count) {
  auto move = [into, from](std::size_t at, std::size_t width) {
    char piece[32];
    std::memcpy(piece, from + at, width);
    std::memcpy(into + at, piece, width);
  };
  if (count >= 32) {
    move(0, 32);
    move(count - 32, 32);
  } else if (count >= 16) {
    move(0, 16);
    move(count - 16, 16);
  } else if (count >= 8) {
    move(0, 8);
    move(count - 8, 8);
  } else if (count >= 4) {
    move(0, 4);
    move(count - 4, 4);
  } else {
    for (std::size_t at = 0; at < count; ++at) into[at] = from[at];
  }
}

// The bytes from `at` to the end, fewer than eight, as a little-endian word with zeros
// after them; never a byte outside the `count`.
inline std::uint64_t loadTail(const char* bytes, std::size_t count, std::size_t at) {
  std::uint64_t word = 0;
  if (count >= 8) {
    std::memcpy(&word, bytes + count - 8, 8);
    return word >> 8 * (8 - (count - at));
  }
  for (std::size_t index = count; index-- > at;)
    word = (word << 8) | static_cast<unsigned char>(bytes[index]);
  return word;
}

// The bytes of `word` that are zero, each as its high bit; exact up to the first one,
// which is all that the callers read.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  return (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
}

// True when one of the eight bytes of `word` is `byte`.
inline bool holdsByte(std::uint64_t word, unsigned char byte) {
  return zeroBytes(word ^ (0x0101010101010101u * byte)) != 0;
}

// The last `byte` among the first `count`, or null: eight bytes a turn from the end.
inline const char* findLastByteByWords(const char* bytes, std::size_t count, char byte) {
  for (; count >= 8; count -= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + count - 8, 8);
    // The word's bytes, not its mask, tell which is the last.
    if (!holdsByte(word, static_cast<unsigned char>(byte))) continue;
    for (std::size_t at = count; at > count - 8; --at) {
      if (bytes[at - 1] == byte) return bytes + at - 1;
    }
  }
  while (count > 0) {
    if (bytes[--count] == byte) return bytes + count;
  }
  return nullptr;
}

// The first byte from `at` on that is a blank or a tab, or `count`: eight bytes a turn
// (the machines are little-endian, so the lowest bit found is the first byte).
inline std::size_t findBlank(const char* bytes, std::size_t count, std::size_t at) {
  for (; count - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    std::uint64_t found =
        zeroBytes(word ^ 0x2020202020202020u) | zeroBytes(word ^ 0x0909090909090909u);
    if (found != 0) return at + static_cast<std::size_t>(lowestBit(found)) / 8;
  }
  while (at < count && bytes[at] != ' ' && bytes[at] != '\t') ++at;
  return at;
}

// The bytes of `word` that are zero, each as its high bit, every one of them.
inline std::uint64_t eachZeroByte(std::uint64_t word) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  return ~(((word & low7) + low7) | word | low7);
}

// The high bits of a word's eight bytes, gathered into its low eight bits in order.
inline std::uint64_t gatheredHighBits(std::uint64_t bits) {
  return ((bits >> 7) * 0x0102040810204080u) >> 56;
}

// Bit i set where byte i of the first `count`, 8 to 64 of them, is a blank or a tab:
// eight bytes a turn, the last turn the last eight, so that no byte past `count` is read.
inline std::uint64_t blankBits(const char* bytes, std::size_t count) {
  std::uint64_t found = 0;
  for (std::size_t at = 0; at < count; at += 8) {
    std::size_t from = at + 8 <= count ? at : count - 8;
    std::uint64_t word;
    std::memcpy(&word, bytes + from, 8);
    std::uint64_t blanks =
        eachZeroByte(word ^ 0x2020202020202020u) | eachZeroByte(word ^ 0x0909090909090909u);
    found |= gatheredHighBits(blanks) << from;
  }
  return found;
}

// The `count` bytes at `one` and at `other` are the same: those of 16 or fewer, most
// lines, without a call.
inline bool sameBytes(const char* one, const char* other, std::size_t count) {
  if (count > 16) return std::memcmp(one, other, count) == 0;
  if (count >= 8) {
    // The first eight and the last eight, which overlap below 16.
    std::uint64_t oneFirst, otherFirst, oneLast, otherLast;
    std::memcpy(&oneFirst, one, 8);
    std::memcpy(&otherFirst, other, 8);
    std::memcpy(&oneLast, one + count - 8, 8);
    std::memcpy(&otherLast, other + count - 8, 8);
    return ((oneFirst ^ otherFirst) | (oneLast ^ otherLast)) == 0;
  }
  for (std::size_t at = 0; at < count; ++at) {
    if (one[at] != other[at]) return false;
  }
  return true;
}

// The number of bytes before the first NUL among the first `count`, or `count`.
inline std::size_t lengthBeforeNul(const char* bytes, std::size_t count) {
  // Eight bytes at a time, the last eight overlapping the turn before, with no branch
  // but the loop's: a NUL is rare, and then found again.
  std::uint64_t nuls = 0;
  if (count >= 8) {
    std::uint64_t word;
    for (std::size_t at = 0; at + 8 < count; at += 8) {
      std::memcpy(&word, bytes + at, 8);
      nuls |= zeroBytes(word);
    }
    std::memcpy(&word, bytes + count - 8, 8);
    nuls |= zeroBytes(word);
  } else {
    for (std::size_t at = 0; at < count; ++at) nuls |= bytes[at] == '\0' ? 1 : 0;
  }
  if (nuls == 0) return count;
  return static_cast<std::size_t>(static_cast<const char*>(std::memchr(bytes, '\0', count)) -
                                  bytes);
}
