// Owns the vector layer of SSE2, the baseline of every x86-64 processor: a window is four
// 16-byte registers. It has no byte shuffle, so sets are read by table.
#include "kernels.h"

#ifdef QUIBRA_X86_VECTORS

#include <emmintrin.h>

namespace sse2 {

struct Layer {
  static constexpr bool looksUp = false;
  struct Bytes {
    __m128i part[4];
  };

  static Bytes load(const char* at) {
    Bytes loaded;
    for (int i = 0; i < 4; ++i) {
      loaded.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    }
    return loaded;
  }
  static Bytes splat(std::uint8_t value) {
    __m128i all = _mm_set1_epi8(static_cast<char>(value));
    return Bytes{{all, all, all, all}};
  }
  static Bytes zero() { return splat(0); }
  static Bytes equal(const Bytes& a, const Bytes& b) {
    Bytes flags;
    for (int i = 0; i < 4; ++i) flags.part[i] = _mm_cmpeq_epi8(a.part[i], b.part[i]);
    return flags;
  }
  static Bytes either(const Bytes& a, const Bytes& b) {
    Bytes joined;
    for (int i = 0; i < 4; ++i) joined.part[i] = _mm_or_si128(a.part[i], b.part[i]);
    return joined;
  }
  static Bytes both(const Bytes& a, const Bytes& b) {
    Bytes met;
    for (int i = 0; i < 4; ++i) met.part[i] = _mm_and_si128(a.part[i], b.part[i]);
    return met;
  }
  static std::uint64_t topBits(const Bytes& a) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(a.part[i]))} << (16 * i);
    }
    return bits;
  }
  static bool anySet(const Bytes& a) {
    __m128i joined =
        _mm_or_si128(_mm_or_si128(a.part[0], a.part[1]), _mm_or_si128(a.part[2], a.part[3]));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(joined, _mm_setzero_si128())) != 0xFFFF;
  }
  static Bytes addOnes(const Bytes& tallies, const Bytes& flags) {
    Bytes added;
    for (int i = 0; i < 4; ++i) added.part[i] = _mm_sub_epi8(tallies.part[i], flags.part[i]);
    return added;
  }
  static std::uint64_t sum(const Bytes& tallies) {
    std::uint64_t total = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i sums = _mm_sad_epu8(tallies.part[i], _mm_setzero_si128());
      total += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    return total;
  }
};

#include "kernel.inc"

bool runsHere() {
  return true;  // every x86-64 processor has it
}

}  // namespace sse2

const ScanImplementation sse2Scans = {ScanPath::sse2, "sse2",          sse2::runsHere,
                                      sse2::kernel,   sse2::countByte, sse2::scanRead};

#endif  // QUIBRA_X86_VECTORS
