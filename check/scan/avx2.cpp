// Owns the vector layer of AVX2: a window is two 32-byte registers, and each look-up
// table sits in both 16-byte lanes, since the shuffle works within each.
#include "kernels.h"

#ifdef QUIBRA_AVX2

#include <immintrin.h>

// Code from here to the closing mark is built for AVX2 and popcnt whatever the build's own flags,
// so it may run only once runsHere has returned true. kernel.inc is included inside both the
// region and the namespace, so its functions are built over this Layer with these instructions.
QUIBRA_TARGET_REGION("avx2,popcnt")
namespace avx2 {

struct Layer {
  static constexpr bool looksUp = true;
  struct Bytes {
    __m256i low, high;
  };
  using Table = __m256i;

  static Table table(const std::uint8_t (&entries)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
  }
  // Reads 64 bytes from any address, aligned or not; all of them must be readable.
  static Bytes load(const char* at) {
    return Bytes{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32))};
  }
  static Bytes splat(std::uint8_t value) {
    __m256i all = _mm256_set1_epi8(static_cast<char>(value));
    return Bytes{all, all};
  }
  static Bytes zero() { return Bytes{_mm256_setzero_si256(), _mm256_setzero_si256()}; }
  static Bytes equal(const Bytes& a, const Bytes& b) {
    return Bytes{_mm256_cmpeq_epi8(a.low, b.low), _mm256_cmpeq_epi8(a.high, b.high)};
  }
  static Bytes either(const Bytes& a, const Bytes& b) {
    return Bytes{_mm256_or_si256(a.low, b.low), _mm256_or_si256(a.high, b.high)};
  }
  static Bytes both(const Bytes& a, const Bytes& b) {
    return Bytes{_mm256_and_si256(a.low, b.low), _mm256_and_si256(a.high, b.high)};
  }
  static Bytes exclusive(const Bytes& a, const Bytes& b) {
    return Bytes{_mm256_xor_si256(a.low, b.low), _mm256_xor_si256(a.high, b.high)};
  }
  // Bytes at or below the value become 0 instead of wrapping: less 0x80, 0x85 gives 5 and 0x41
  // gives 0.
  static Bytes subtractSaturated(const Bytes& a, std::uint8_t value) {
    const __m256i all = _mm256_set1_epi8(static_cast<char>(value));
    return Bytes{_mm256_subs_epu8(a.low, all), _mm256_subs_epu8(a.high, all)};
  }
  // Makes lookUp answer for high bytes alone: 0xC3 becomes 0x43 and picks entry 3, while 0x43
  // becomes 0xC3 and gives 0.
  static Bytes flipTop(const Bytes& a) {
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
    return Bytes{_mm256_xor_si256(a.low, top), _mm256_xor_si256(a.high, top)};
  }
  static Bytes highNibbles(const Bytes& a) {
    const __m256i low = _mm256_set1_epi8(0x0F);
    // AVX2 has no byte shift, so the 16-bit one drags in bits of the neighbour, which the mask
    // clears: bytes C3 A9 form 0xA9C3, shift to 0x0A9C and leave 0C 0A.
    return Bytes{_mm256_and_si256(_mm256_srli_epi16(a.low, 4), low),
                 _mm256_and_si256(_mm256_srli_epi16(a.high, 4), low)};
  }
  static Bytes lowNibbles(const Bytes& a) {
    const __m256i low = _mm256_set1_epi8(0x0F);
    return Bytes{_mm256_and_si256(a.low, low), _mm256_and_si256(a.high, low)};
  }
  // A shuffle index with its top bit set gives 0.
  static Bytes lookUp(const Table& table, const Bytes& a) {
    return Bytes{_mm256_shuffle_epi8(table, a.low), _mm256_shuffle_epi8(table, a.high)};
  }
  static std::uint64_t topBits(const Bytes& a) {
    // Byte i of the window sets bit i. Without the unsigned cast, a set bit 31 would extend its
    // sign over the high half.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a.low)) |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(a.high))} << 32;
  }
  static std::uint64_t nonZero(const Bytes& a) {
    const __m256i none = _mm256_setzero_si256();
    return ~topBits(Bytes{_mm256_cmpeq_epi8(a.low, none), _mm256_cmpeq_epi8(a.high, none)});
  }
  static bool anySet(const Bytes& a) {
    __m256i joined = _mm256_or_si256(a.low, a.high);
    return !_mm256_testz_si256(joined, joined);
  }
  static Bytes addOnes(const Bytes& tallies, const Bytes& flags) {
    // A set flag is 0xFF, or -1, so subtracting it adds one. A tally wraps past 255, so sum must
    // be taken before that.
    return Bytes{_mm256_sub_epi8(tallies.low, flags.low),
                 _mm256_sub_epi8(tallies.high, flags.high)};
  }
  static std::uint64_t sum(const Bytes& tallies) {
    const __m256i none = _mm256_setzero_si256();
    // Adds each eight bytes into a 64-bit lane, so full tallies cannot overflow: 64 times 255 is
    // 16320.
    __m256i sums =
        _mm256_add_epi64(_mm256_sad_epu8(tallies.low, none), _mm256_sad_epu8(tallies.high, none));
    __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves) +
                                      _mm_cvtsi128_si64(_mm_srli_si128(halves, 8)));
  }
};

#include "kernel.inc"

}  // namespace avx2
QUIBRA_END_TARGET_REGION

#if QUIBRA_HOLDS_ROW
namespace avx2 {

// Stands outside the target region, since it must run on processors without AVX2.
bool runsHere() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

}  // namespace avx2

const ScanImplementation avx2Scans = {
    ScanPath::avx2,    "avx2",         avx2::runsHere,         avx2::kernel,
    avx2::countByte,   avx2::scanRead, avx2::holdsControlByte, avx2::holdsLetterBesideHighByte,
    avx2::findLastByte};
#endif

#endif  // QUIBRA_AVX2
