// Owns the vector layer of NEON, which every arm64 processor has: a window is four
// 16-byte registers, and a table look-up gives 0 for an index from 16 up.
#include "kernels.h"

#ifdef QUIBRA_NEON

#include <arm_neon.h>

namespace neon {

struct Layer {
  static constexpr bool looksUp = true;
  struct Bytes {
    uint8x16_t part[4];
  };
  using Table = uint8x16_t;

  static Table table(const std::uint8_t (&entries)[16]) { return vld1q_u8(entries); }
  static Bytes load(const char* at) {
    Bytes loaded;
    for (int i = 0; i < 4; ++i)
      loaded.part[i] = vld1q_u8(reinterpret_cast<const std::uint8_t*>(at) + 16 * i);
    return loaded;
  }
  static Bytes splat(std::uint8_t value) {
    uint8x16_t all = vdupq_n_u8(value);
    return Bytes{{all, all, all, all}};
  }
  static Bytes zero() { return splat(0); }
  static Bytes equal(const Bytes& a, const Bytes& b) {
    Bytes flags;
    for (int i = 0; i < 4; ++i) flags.part[i] = vceqq_u8(a.part[i], b.part[i]);
    return flags;
  }
  static Bytes either(const Bytes& a, const Bytes& b) {
    Bytes joined;
    for (int i = 0; i < 4; ++i) joined.part[i] = vorrq_u8(a.part[i], b.part[i]);
    return joined;
  }
  static Bytes both(const Bytes& a, const Bytes& b) {
    Bytes met;
    for (int i = 0; i < 4; ++i) met.part[i] = vandq_u8(a.part[i], b.part[i]);
    return met;
  }
  static Bytes exclusive(const Bytes& a, const Bytes& b) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = veorq_u8(a.part[i], b.part[i]);
    return made;
  }
  static Bytes subtractSaturated(const Bytes& a, std::uint8_t value) {
    Bytes made;
    for (int i = 0; i < 4; ++i) made.part[i] = vqsubq_u8(a.part[i], vdupq_n_u8(value));
    return made;
  }
  static Bytes flipTop(const Bytes& a) {
    Bytes flipped;
    for (int i = 0; i < 4; ++i) flipped.part[i] = veorq_u8(a.part[i], vdupq_n_u8(0x80));
    return flipped;
  }
  static Bytes highNibbles(const Bytes& a) {
    Bytes high;
    for (int i = 0; i < 4; ++i) high.part[i] = vshrq_n_u8(a.part[i], 4);
    return high;
  }
  static Bytes lowNibbles(const Bytes& a) {
    Bytes low;
    for (int i = 0; i < 4; ++i) low.part[i] = vandq_u8(a.part[i], vdupq_n_u8(0x0F));
    return low;
  }
  // Keeping the top bit and the low nibble makes an index from 0x80 up give 0, as the
  // kernel expects, and one below it its low nibble's entry.
  static Bytes lookUp(const Table& table, const Bytes& a) {
    Bytes found;
    for (int i = 0; i < 4; ++i)
      found.part[i] = vqtbl1q_u8(table, vandq_u8(a.part[i], vdupq_n_u8(0x8F)));
    return found;
  }
  // Each byte keeps the bit of its place in eight, and three pairwise additions gather
  // eight bytes' bits into one.
  static std::uint64_t topBits(const Bytes& a) {
    static const std::uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weight = vld1q_u8(weights);
    uint8x16_t parts[4];
    for (int i = 0; i < 4; ++i)
      parts[i] =
          vandq_u8(vreinterpretq_u8_s8(vshrq_n_s8(vreinterpretq_s8_u8(a.part[i]), 7)), weight);
    uint8x16_t sums = vpaddq_u8(vpaddq_u8(parts[0], parts[1]), vpaddq_u8(parts[2], parts[3]));
    sums = vpaddq_u8(sums, sums);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
  }
  static std::uint64_t nonZero(const Bytes& a) {
    Bytes set;
    for (int i = 0; i < 4; ++i) set.part[i] = vtstq_u8(a.part[i], a.part[i]);
    return topBits(set);
  }
  static bool anySet(const Bytes& a) {
    uint8x16_t joined = vorrq_u8(vorrq_u8(a.part[0], a.part[1]), vorrq_u8(a.part[2], a.part[3]));
    return vmaxvq_u8(joined) != 0;
  }
  static Bytes addOnes(const Bytes& tallies, const Bytes& flags) {
    Bytes added;
    for (int i = 0; i < 4; ++i) added.part[i] = vsubq_u8(tallies.part[i], flags.part[i]);
    return added;
  }
  static std::uint64_t sum(const Bytes& tallies) {
    std::uint64_t total = 0;
    for (int i = 0; i < 4; ++i) total += vaddlvq_u8(tallies.part[i]);
    return total;
  }
};

#include "kernel.inc"

}  // namespace neon

#if QUIBRA_HOLDS_ROW
namespace neon {

bool runsHere() {
  return true;  // every arm64 processor has it
}

}  // namespace neon

const ScanImplementation neonScans = {
    ScanPath::neon,    "neon",         neon::runsHere,         neon::kernel,
    neon::countByte,   neon::scanRead, neon::holdsControlByte, neon::holdsLetterBesideHighByte,
    neon::findLastByte};
#endif

#endif  // QUIBRA_NEON
