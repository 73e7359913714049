// Owns the kernels of AVX2: two 32-byte halves a window, LFs tallied in vectors.
#include "kernels.h"

#ifdef QUIBRA_AVX2

#include <immintrin.h>

#define QUIBRA_AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

namespace {

QUIBRA_AVX2_INLINE std::uint64_t bits64(__m256i first, __m256i second) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(first)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(second))) << 32;
}

QUIBRA_AVX2_INLINE __m256i bothLanes(const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// A set's test, 32 bytes at a time: its nibble tables in both lanes, since the shuffle
// works within each, or its members compared.
template <SetTest T>
struct SetProbe {
  __m256i below80, from80, highBit;
  __m256i members[3];
  int memberCount;

  QUIBRA_AVX2_INLINE explicit SetProbe(const ByteSet& set) {
    below80 = bothLanes(set.lowBelow80);
    from80 = bothLanes(set.lowFrom80);
    highBit = bothLanes(set.highBit);
    memberCount = set.memberCount > 3 ? 0 : set.memberCount;
    for (int member = 0; member < 3; ++member) {
      members[member] = _mm256_set1_epi8(static_cast<char>(set.members[member]));
    }
  }

  // Non-zero in the bytes that are members.
  QUIBRA_AVX2_INLINE __m256i test(__m256i chunk) const {
    if (T == SetTest::compare) {
      __m256i found = _mm256_setzero_si256();
      for (int member = 0; member < memberCount; ++member) {
        found = _mm256_or_si256(found, _mm256_cmpeq_epi8(chunk, members[member]));
      }
      return found;
    }
    __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), _mm256_set1_epi8(0x0F));
    // A shuffle index with its top bit set gives 0, so each table answers for one half.
    __m256i low = _mm256_or_si256(
        _mm256_shuffle_epi8(below80, chunk),
        _mm256_shuffle_epi8(from80,
                            _mm256_xor_si256(chunk, _mm256_set1_epi8(static_cast<char>(0x80)))));
    return _mm256_and_si256(low, _mm256_shuffle_epi8(highBit, highNibbles));
  }

  // The members as a mask of the window's 64 bytes.
  QUIBRA_AVX2_INLINE std::uint64_t mask(__m256i first, __m256i second) const {
    __m256i a = test(first), b = test(second);
    if (T == SetTest::compare) return bits64(a, b);
    const __m256i zero = _mm256_setzero_si256();
    return ~bits64(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero));
  }
};

// Adds up the batch's LFs in byte lanes, summed once at its end: each lane gains at most
// two a window, so 64 windows stay below 256.
QUIBRA_AVX2_INLINE std::uint32_t sumLanes(__m256i tallies) {
  __m256i sums = _mm256_sad_epu8(tallies, _mm256_setzero_si256());
  __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si64(halves) +
                                    _mm_cvtsi128_si64(_mm_srli_si128(halves, 8)));
}

template <SetTest S, SetTest A>
struct Avx2Kernel {
  __attribute__((target("avx2,popcnt"))) static void scan(const char* bytes, std::size_t count,
                                                          bool afterLineFeed, const ScanSets& sets,
                                                          BatchMasks& into) {
    const SetProbe<S> starts(sets.starts);
    const SetProbe<A> anywhere(sets.anywhere);
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    __m256i tallies = _mm256_setzero_si256();
    MaskAssembler masks(into, afterLineFeed);
    for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
      __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
      __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
      __m256i firstFeeds = _mm256_cmpeq_epi8(first, lineFeed);
      __m256i secondFeeds = _mm256_cmpeq_epi8(second, lineFeed);
      tallies = _mm256_sub_epi8(_mm256_sub_epi8(tallies, firstFeeds), secondFeeds);
      std::uint64_t found = A != SetTest::none ? anywhere.mask(first, second) : 0;
      masks.add(bits64(firstFeeds, secondFeeds), starts.mask(first, second), found);
    }
    into.lineFeedCount = sumLanes(tallies);
    masks.countBefore<true>();
  }
};

__attribute__((target("avx2"))) std::size_t countAvx2(const char* bytes, std::size_t count,
                                                      char byte) {
  std::size_t found = 0;
  std::size_t index = 0;
  const __m256i wanted = _mm256_set1_epi8(byte);
  while (count - index >= 64) {
    std::size_t rounds = (count - index) / 64;
    if (rounds > 127) rounds = 127;
    __m256i tallies = _mm256_setzero_si256();
    for (std::size_t round = 0; round < rounds; ++round, index += 64) {
      __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index));
      __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index + 32));
      tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(first, wanted));
      tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(second, wanted));
    }
    found += sumLanes(tallies);
  }
  for (; index < count; ++index) found += bytes[index] == byte;
  return found;
}

// One pass: the 0x1A compare and the LF tally side by side, 64 bytes a step.
__attribute__((target("avx2"))) ReadText scanReadAvx2(const char* bytes, std::size_t count) {
  const __m256i lineFeed = _mm256_set1_epi8('\n'), mark = _mm256_set1_epi8(0x1A);
  std::size_t lineFeeds = 0;
  std::size_t index = 0;
  bool marked = false;
  while (!marked && count - index >= 64) {
    std::size_t rounds = (count - index) / 64;
    if (rounds > 127) rounds = 127;
    __m256i tallies = _mm256_setzero_si256();
    for (; rounds > 0; --rounds, index += 64) {
      __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index));
      __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index + 32));
      __m256i marks =
          _mm256_or_si256(_mm256_cmpeq_epi8(first, mark), _mm256_cmpeq_epi8(second, mark));
      if (!_mm256_testz_si256(marks, marks)) {
        marked = true;
        break;
      }
      tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(first, lineFeed));
      tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(second, lineFeed));
    }
    lineFeeds += sumLanes(tallies);
  }
  // The last bytes, or the 64 that hold the mark, one at a time.
  for (; index < count && bytes[index] != 0x1A; ++index) lineFeeds += bytes[index] == '\n';
  return ReadText{index, lineFeeds};
}

}  // namespace

WindowKernel avx2Kernel(SetTest starts, SetTest anywhere) {
  return kernelFor<Avx2Kernel>(starts, anywhere);
}

ByteCounter avx2Counter() {
  return countAvx2;
}

ReadScanner avx2ReadScanner() {
  return scanReadAvx2;
}

#endif  // QUIBRA_AVX2
