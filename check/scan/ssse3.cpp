// Owns the vector layer of SSSE3, whose byte shuffle looks a set up 16 bytes at a time: a
// window is four 16-byte registers.
#include "kernels.h"

#ifdef QUIBRA_X86_VECTORS

#include <immintrin.h>

QUIBRA_TARGET_REGION("ssse3,popcnt")
namespace ssse3 {

#include "sse2_layer.inc"

// SSE2's operations, and those of the byte shuffle and the rest that the look-ups need.
struct Layer : Sse2Layer {
  static constexpr bool looksUp = true;
  using Table = __m128i;

  static Table table(const std::uint8_t (&entries)[16]) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries));
  }
  static Bytes exclusive(const Bytes& a, const Bytes& b) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_xor_si128(a.part[i], b.part[i]);
    return made;
  }
  static Bytes flipTop(const Bytes& a) { return exclusive(a, splat(0x80)); }
  static Bytes highNibbles(const Bytes& a) {
    const __m128i low = _mm_set1_epi8(0x0F);
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_and_si128(_mm_srli_epi16(a.part[i], 4), low);
    return made;
  }
  static Bytes lowNibbles(const Bytes& a) { return both(a, splat(0x0F)); }
  // A shuffle index with its top bit set gives 0.
  static Bytes lookUp(const Table& table, const Bytes& a) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = _mm_shuffle_epi8(table, a.part[i]);
    return made;
  }
  static std::uint64_t nonZero(const Bytes& a) { return ~topBits(equal(a, zero())); }
};

#include "kernel.inc"

}  // namespace ssse3
QUIBRA_END_TARGET_REGION

#if QUIBRA_HOLDS_ROW
namespace ssse3 {

bool runsHere() {
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

}  // namespace ssse3

const ScanImplementation ssse3Scans = {
    ScanPath::ssse3,    "ssse3",         ssse3::runsHere,         ssse3::kernel,
    ssse3::countByte,   ssse3::scanRead, ssse3::holdsControlByte, ssse3::holdsLetterBesideHighByte,
    ssse3::findLastByte};
#endif

#endif  // QUIBRA_X86_VECTORS
