// Owns the vector layer that any processor runs: a window is 64 bytes in memory, and
// each operation a loop over them.
#include <cstring>

#include "kernels.h"

namespace portable {

// Gives the shared kernel code its window operations in plain C++, with no vector instructions.
// Comparisons yield flag bytes of 0xFF or 0, which the bitwise operations combine and which are
// then packed into a 64-bit mask or added to per-byte tallies.
struct Layer {
  static constexpr bool looksUp = false;
  struct Bytes {
    std::uint8_t byte[windowSize];
  };
  // Copies a whole window, so 64 bytes must be readable from `at`, which needs no alignment.
  static Bytes load(const char* at) {
    Bytes loaded;
    std::memcpy(loaded.byte, at, windowSize);
    return loaded;
  }
  static Bytes splat(std::uint8_t value) {
    Bytes all;
    std::memset(all.byte, value, windowSize);
    return all;
  }
  static Bytes zero() { return splat(0); }
  static Bytes equal(const Bytes& a, const Bytes& b) {
    Bytes flags;
    for (std::size_t i = 0; i < windowSize; ++i) flags.byte[i] = a.byte[i] == b.byte[i] ? 0xFF : 0;
    return flags;
  }
  static Bytes either(const Bytes& a, const Bytes& b) {
    Bytes joined;
    for (std::size_t i = 0; i < windowSize; ++i) joined.byte[i] = a.byte[i] | b.byte[i];
    return joined;
  }
  static Bytes both(const Bytes& a, const Bytes& b) {
    Bytes met;
    for (std::size_t i = 0; i < windowSize; ++i) met.byte[i] = a.byte[i] & b.byte[i];
    return met;
  }
  // Bit i comes from the top bit of byte i: 0xFF in byte 3 alone gives 8. The cast must come
  // before the shift, since i reaches 63.
  static std::uint64_t topBits(const Bytes& a) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < windowSize; ++i)
      bits |= static_cast<std::uint64_t>(a.byte[i] >> 7) << i;
    return bits;
  }
  // Unlike topBits, this counts a bit at any position, so a byte of 0x01 is enough.
  static bool anySet(const Bytes& a) {
    std::uint8_t joined = 0;
    for (std::size_t i = 0; i < windowSize; ++i) joined |= a.byte[i];
    return joined != 0;
  }
  // Stops at 0 instead of wrapping: 5 less 7 gives 0, and 9 less 7 gives 2.
  static Bytes subtractSaturated(const Bytes& a, std::uint8_t value) {
    Bytes made;
    for (std::size_t i = 0; i < windowSize; ++i)
      made.byte[i] = static_cast<std::uint8_t>(a.byte[i] > value ? a.byte[i] - value : 0);
    return made;
  }
  // A flag of 0xFF adds 1. A tally wraps after 255, so sum() must collect the tallies before a
  // 256th addition.
  static Bytes addOnes(const Bytes& tallies, const Bytes& flags) {
    Bytes added;
    for (std::size_t i = 0; i < windowSize; ++i) {
      added.byte[i] = static_cast<std::uint8_t>(tallies.byte[i] + (flags.byte[i] & 1));
    }
    return added;
  }
  static std::uint64_t sum(const Bytes& tallies) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < windowSize; ++i) total += tallies.byte[i];
    return total;
  }
};

#include "kernel.inc"

}  // namespace portable

#if QUIBRA_HOLDS_ROW
namespace portable {

bool runsHere() {
  return true;
}

}  // namespace portable

const ScanImplementation portableScans = {
    ScanPath::portable,         "portable",
    portable::runsHere,         portable::kernel,
    portable::countByte,        portable::scanRead,
    portable::holdsControlByte, portable::holdsLetterBesideHighByte,
    portable::findLastByte};
#endif
