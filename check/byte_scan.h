// Scans over large ranges of bytes, sixteen at a time where the processor allows.
// The build supports GCC and Clang, MinGW's GCC among them: their builtins and the
// SSE2 intrinsics they define for x86 are used directly.
#pragma once

#if !defined(__GNUC__)
#error "Quibra builds with GCC or Clang (MinGW-w64 on Windows)"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUIBRA_SSE2 1
#endif

inline int lowestBit(std::uint64_t mask) {
  return __builtin_ctzll(mask);
}
inline int highestBit(std::uint64_t mask) {
  return 63 - __builtin_clzll(mask);
}

// Number of `byte` in the range.
std::size_t countByte(const char* bytes, std::size_t count, char byte);

// The last `byte` in the range, or null.
inline const char* findLastByte(const char* bytes, std::size_t count, char byte) {
  while (count > 0) {
    if (bytes[--count] == byte) return bytes + count;
  }
  return nullptr;
}

// Bit i of the result is set when window[i] is an LF, for the first `count` (<= 64) bytes.
inline std::uint64_t lineFeedMask(const char* window, std::size_t count) {
  std::uint64_t mask = 0;
#ifdef QUIBRA_SSE2
  if (count == 64) {
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (int part = 0; part < 4; ++part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * part));
      std::uint32_t bits =
          static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
      mask |= static_cast<std::uint64_t>(bits) << (16 * part);
    }
    return mask;
  }
#endif
  for (std::size_t index = 0; index < count; ++index) {
    if (window[index] == '\n') mask |= std::uint64_t{1} << index;
  }
  return mask;
}

// Calls visit(window, mask) for each 64-byte window of [begin, end) that holds an LF
// (the last window may be shorter), with the window's lineFeedMask().
template <typename Visit>
void forEachLineFeedWindow(const char* begin, const char* end, Visit visit) {
  for (const char* window = begin; window < end; window += 64) {
    std::size_t count = end - window < 64 ? static_cast<std::size_t>(end - window) : 64;
    std::uint64_t mask = lineFeedMask(window, count);
    if (mask != 0) visit(window, mask);
  }
}
