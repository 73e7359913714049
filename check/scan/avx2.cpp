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
  __m256i lowRows, highRows;
  __m256i members[3];

  QUIBRA_AVX2_INLINE explicit SetProbe(const ByteSet& set) {
    below80 = bothLanes(set.lowBelow80);
    from80 = bothLanes(set.lowFrom80);
    highBit = bothLanes(set.highBit);
    lowRows = bothLanes(set.lowRows);
    highRows = bothLanes(set.highRows);
    for (int member = 0; member < 3; ++member) {
      members[member] = _mm256_set1_epi8(static_cast<char>(set.members[member]));
    }
  }

  // Non-zero in the bytes that are members.
  QUIBRA_AVX2_INLINE __m256i test(__m256i chunk) const {
    if (T == SetTest::none) return _mm256_setzero_si256();
    if (comparesMembers(T)) {
      __m256i found = _mm256_setzero_si256();
      for (int member = 0; member < comparedMembers(T); ++member) {
        found = _mm256_or_si256(found, _mm256_cmpeq_epi8(chunk, members[member]));
      }
      return found;
    }
    __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), _mm256_set1_epi8(0x0F));
    if (T == SetTest::twoTables) {
      __m256i lowNibbles = _mm256_and_si256(chunk, _mm256_set1_epi8(0x0F));
      return _mm256_and_si256(_mm256_shuffle_epi8(lowRows, lowNibbles),
                              _mm256_shuffle_epi8(highRows, highNibbles));
    }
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
    if (comparesMembers(T) || T == SetTest::none) return bits64(a, b);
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

// The LF flags of 32 bytes moved up by one byte, so that each stands under the byte
// after it; the first comes from the top byte of `before`.
// The 32 bytes just before `bytes`, whose first is `before`: a window's bytes moved up
// by one, for the first window of a batch, which may not read the byte before it.
QUIBRA_AVX2_INLINE __m256i movedUp(__m256i before, __m256i bytes) {
  return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(before, bytes, 0x21), 15);
}

// A quiet window, the common case, is found in vector registers alone: its start
// members are tested against the LF flags of the bytes one before them, and the LFs are
// tallied from those same flags. Only a loud window's masks are taken out.
template <SetTest S, SetTest A>
struct Avx2Kernel {
  struct Pass {
    SetProbe<S> starts;
    SetProbe<A> anywhere;
    __m256i lineFeed = _mm256_set1_epi8('\n');
    __m256i mark = _mm256_set1_epi8(0x1A);
    __m256i marksOn;  // all ones where a 0x1A ends the scan, else none
    // LFs among the bytes one before each window's: the byte before the batch counts
    // as an LF when it starts after one.
    __m256i tallies = _mm256_setzero_si256();
    std::uint32_t lineFeedBefore;
    MaskAssembler masks;

    QUIBRA_AVX2_INLINE Pass(const ScanSets& sets, BatchStart start, BatchMasks& into)
        : starts(sets.starts),
          anywhere(sets.anywhere),
          marksOn(_mm256_set1_epi8(sets.endsAtMark ? -1 : 0)),
          lineFeedBefore(start.afterLineFeed ? 1 : 0),
          masks(into, start) {}

    // The LFs in the batch before `bytes`, window `window` of it.
    QUIBRA_AVX2_INLINE std::uint32_t lineFeedsBefore(const char* bytes, std::uint32_t window) {
      std::uint32_t last = window > 0 ? bytes[-1] == '\n' : lineFeedBefore;
      return sumLanes(tallies) - lineFeedBefore + last;
    }

    QUIBRA_AVX2_INLINE std::uint64_t lineFeedsAt(const char* bytes) const {
      return bits64(
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), lineFeed),
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32)),
                            lineFeed));
    }

    // Steps over one window; false when a 0x1A in it ended the batch.
    QUIBRA_AVX2_INLINE bool step(const char* bytes, std::uint32_t window, __m256i first,
                                 __m256i second, __m256i beforeFirst, __m256i beforeSecond) {
      __m256i firstAfter = _mm256_cmpeq_epi8(beforeFirst, lineFeed);
      __m256i secondAfter = _mm256_cmpeq_epi8(beforeSecond, lineFeed);
      __m256i firstMarks = _mm256_and_si256(_mm256_cmpeq_epi8(first, mark), marksOn);
      __m256i secondMarks = _mm256_and_si256(_mm256_cmpeq_epi8(second, mark), marksOn);
      __m256i found = _mm256_or_si256(_mm256_and_si256(starts.test(first), firstAfter),
                                      _mm256_and_si256(starts.test(second), secondAfter));
      found = _mm256_or_si256(found, _mm256_or_si256(firstMarks, secondMarks));
      if (A != SetTest::none) {
        found =
            _mm256_or_si256(found, _mm256_or_si256(anywhere.test(first), anywhere.test(second)));
      }
      if (masks.isOpen() || !_mm256_testz_si256(found, found)) {
        std::uint64_t previous =
            window > 0 ? lineFeedsAt(bytes - windowSize) : std::uint64_t{lineFeedBefore} << 63;
        std::uint64_t lineFeeds = lineFeedsAt(bytes);
        std::uint64_t startMembers = starts.mask(first, second);
        std::uint64_t members = A != SetTest::none ? anywhere.mask(first, second) : 0;
        std::uint32_t before = lineFeedsBefore(bytes, window);
        std::uint64_t marks = bits64(firstMarks, secondMarks);
        if (marks != 0) {
          masks.addLast(window, lineFeeds, startMembers, members, previous, before, marks);
          return false;
        }
        masks.add(window, lineFeeds, startMembers, members, previous, before);
      }
      tallies = _mm256_sub_epi8(_mm256_sub_epi8(tallies, firstAfter), secondAfter);
      return true;
    }
  };

  __attribute__((target("avx2,popcnt"))) static void scan(const char* bytes, std::size_t count,
                                                          BatchStart start, const ScanSets& sets,
                                                          BatchMasks& into) {
    Pass pass(sets, start, into);
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    __m256i before = _mm256_set1_epi8(start.afterLineFeed ? '\n' : 0);
    if (!pass.step(bytes, 0, first, second, movedUp(before, first), movedUp(first, second))) {
      return;
    }
    for (std::uint32_t window = 1; window < count; ++window) {
      const char* at = bytes + window * windowSize;
      if (!pass.step(at, window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 31)))) {
        return;
      }
    }
    const char* last = bytes + (count - 1) * windowSize;
    into.lastLineFeeds = pass.lineFeedsAt(last);
    into.lineFeedCount = pass.lineFeedsBefore(last + windowSize, static_cast<std::uint32_t>(count));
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

// Whether 64 bytes hold a 0x1A; if not, their LFs are added to the tallies.
QUIBRA_AVX2_INLINE bool tallyUnmarked(const char* bytes, __m256i& tallies) {
  const __m256i lineFeed = _mm256_set1_epi8('\n'), mark = _mm256_set1_epi8(0x1A);
  __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  __m256i marks = _mm256_or_si256(_mm256_cmpeq_epi8(first, mark), _mm256_cmpeq_epi8(second, mark));
  if (!_mm256_testz_si256(marks, marks)) return false;
  tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(first, lineFeed));
  tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(second, lineFeed));
  return true;
}

// One pass: the 0x1A compare and the LF tally side by side, 128 bytes a step, with one
// test for a mark among them.
__attribute__((target("avx2"))) ReadText scanReadAvx2(const char* bytes, std::size_t count) {
  const __m256i lineFeed = _mm256_set1_epi8('\n'), mark = _mm256_set1_epi8(0x1A);
  std::size_t lineFeeds = 0;
  std::size_t index = 0;
  bool marked = false;
  while (!marked && count - index >= 128) {
    // Each lane gains at most four a step.
    std::size_t rounds = (count - index) / 128;
    if (rounds > 63) rounds = 63;
    __m256i tallies = _mm256_setzero_si256();
    for (; rounds > 0; --rounds, index += 128) {
      __m256i parts[4];
      __m256i marks = _mm256_setzero_si256();
      for (int part = 0; part < 4; ++part) {
        parts[part] =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index + 32 * part));
        marks = _mm256_or_si256(marks, _mm256_cmpeq_epi8(parts[part], mark));
      }
      if (!_mm256_testz_si256(marks, marks)) {
        marked = true;
        break;
      }
      for (int part = 0; part < 4; ++part) {
        tallies = _mm256_sub_epi8(tallies, _mm256_cmpeq_epi8(parts[part], lineFeed));
      }
    }
    lineFeeds += sumLanes(tallies);
  }
  if (count - index >= 64) {
    __m256i tallies = _mm256_setzero_si256();
    if (tallyUnmarked(bytes + index, tallies)) index += 64;
    lineFeeds += sumLanes(tallies);
  }
  // The last bytes, or the 128 that hold the mark, one at a time.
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
