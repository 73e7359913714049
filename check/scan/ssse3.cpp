// Owns the vector layer of SSSE3, whose byte shuffle looks a set up 16 bytes at a time: a
// window is four 16-byte registers.
#include "kernels.h"

#ifdef QUIBRA_X86_VECTORS

#include <immintrin.h>

QUIBRA_TARGET_REGION("ssse3,popcnt")
namespace ssse3 {

struct Layer {
  static constexpr bool looksUp = true;
  struct Bytes {
    __m128i part[4];
  };
  using Table = __m128i;

  static Table table(const std::uint8_t (&entries)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
  }
  static Bytes load(const char* at) {
    Bytes made;
    for (int i = 0; i < 4; ++i)
      made.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i));
    return made;
  }
  static Bytes splat(std::uint8_t value) {
    __m128i all = _mm_set1_epi8(static_cast<char>(value));
    return Bytes{{all, all, all, all}};
  }
  static Bytes zero() { return splat(0); }
  static Bytes equal(const Bytes& a, const Bytes& b) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_cmpeq_epi8(a.part[i], b.part[i]);
    return made;
  }
  static Bytes either(const Bytes& a, const Bytes& b) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_or_si128(a.part[i], b.part[i]);
    return made;
  }
  static Bytes both(const Bytes& a, const Bytes& b) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_and_si128(a.part[i], b.part[i]);
    return made;
  }
  static Bytes exclusive(const Bytes& a, const Bytes& b) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_xor_si128(a.part[i], b.part[i]);
    return made;
  }
  static Bytes subtractSaturated(const Bytes& a, std::uint8_t value) {
    const __m128i all = _mm_set1_epi8(static_cast<char>(value));
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_subs_epu8(a.part[i], all);
    return made;
  }
  static Bytes flipTop(const Bytes& a) {
    const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_xor_si128(a.part[i], top);
    return made;
  }
  static Bytes highNibbles(const Bytes& a) {
    const __m128i low = _mm_set1_epi8(0x0F);
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_and_si128(_mm_srli_epi16(a.part[i], 4), low);
    return made;
  }
  static Bytes lowNibbles(const Bytes& a) {
    const __m128i low = _mm_set1_epi8(0x0F);
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_and_si128(a.part[i], low);
    return made;
  }
  // A shuffle index with its top bit set gives 0.
  static Bytes lookUp(const Table& table, const Bytes& a) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_shuffle_epi8(table, a.part[i]);
    return made;
  }
  static std::uint64_t topBits(const Bytes& a) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(a.part[i]))} << (16 * i);
    }
    return bits;
  }
  static std::uint64_t nonZero(const Bytes& a) {
    Bytes zeros;
    for (int i = 0; i < 4; ++i) zeros.part[i] = _mm_cmpeq_epi8(a.part[i], _mm_setzero_si128());
    return ~topBits(zeros);
  }
  static bool anySet(const Bytes& a) {
    __m128i joined =
        _mm_or_si128(_mm_or_si128(a.part[0], a.part[1]), _mm_or_si128(a.part[2], a.part[3]));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(joined, _mm_setzero_si128())) != 0xFFFF;
  }
  static Bytes addOnes(const Bytes& tallies, const Bytes& flags) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_sub_epi8(tallies.part[i], flags.part[i]);
    return made;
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

}  // namespace ssse3
QUIBRA_END_TARGET_REGION

namespace ssse3 {

bool runsHere() {
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

}  // namespace ssse3

const ScanImplementation ssse3Scans = {ScanPath::ssse3, "ssse3",          ssse3::runsHere,
                                       ssse3::kernel,   ssse3::countByte, ssse3::scanRead};

#endif  // QUIBRA_X86_VECTORS
