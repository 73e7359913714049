// Owns the kernels of SSE2, the baseline of every x86-64 processor.
#include "kernels.h"

#ifdef QUIBRA_X86_VECTORS

#include <emmintrin.h>

namespace {

std::uint64_t bits16(__m128i mask) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(mask));
}

// Bytes equal to one of the set's (at most three) members.
__m128i compareChain(__m128i chunk, const ByteSet& set) {
  __m128i found = _mm_setzero_si128();
  for (int member = 0; member < set.memberCount; ++member) {
    found = _mm_or_si128(
        found, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(set.members[member]))));
  }
  return found;
}

template <SetTest S, SetTest A>
struct Sse2Kernel {
  static void scan(const char* bytes, std::size_t count, BatchStart start, const ScanSets& sets,
                   BatchMasks& into) {
    MaskAssembler masks(into, start);
    const __m128i lineFeed = _mm_set1_epi8('\n'), mark = _mm_set1_epi8(0x1A);
    for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
      std::uint64_t lineFeeds = 0, anywhere = 0, marks = 0;
      for (int part = 0; part < 4; ++part) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        lineFeeds |= bits16(_mm_cmpeq_epi8(chunk, lineFeed)) << (16 * part);
        marks |= bits16(_mm_cmpeq_epi8(chunk, mark)) << (16 * part);
        if (comparesMembers(A))
          anywhere |= bits16(compareChain(chunk, sets.anywhere)) << (16 * part);
      }
      if (!sets.endsAtMark) marks = 0;
      if (A == SetTest::twoTables || A == SetTest::threeTables) {
        for (std::size_t index = 0; index < windowSize; ++index) {
          if (sets.anywhere.has[static_cast<unsigned char>(bytes[index])])
            anywhere |= std::uint64_t{1} << index;
        }
      }
      // No byte shuffle in SSE2: the set is looked up at each line start.
      std::uint64_t starts = 0;
      for (std::uint64_t at = (lineFeeds << 1) | (masks.afterLineFeed() ? 1 : 0); at != 0;
           at &= at - 1) {
        int index = lowestBit(at);
        if (sets.starts.has[static_cast<unsigned char>(bytes[index])])
          starts |= std::uint64_t{1} << index;
      }
      if (!masks.addNext(lineFeeds, starts, anywhere, marks, countBits(lineFeeds))) return;
    }
    masks.finish();
  }
};

// Byte-wide tallies of `wanted`, summed before they overflow.
struct Tally {
  __m128i counts = _mm_setzero_si128();
  int rounds = 0;
  std::size_t total = 0;
  void add(__m128i equal) {
    counts = _mm_sub_epi8(counts, equal);
    if (++rounds == 255) flush();
  }
  void flush() {
    __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    total += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    counts = _mm_setzero_si128();
    rounds = 0;
  }
};

std::size_t countSse2(const char* bytes, std::size_t count, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  Tally tally;
  std::size_t index = 0;
  for (; count - index >= 16; index += 16) {
    tally.add(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index)), wanted));
  }
  tally.flush();
  for (; index < count; ++index) tally.total += bytes[index] == byte;
  return tally.total;
}

ReadText scanReadSse2(const char* bytes, std::size_t count) {
  const __m128i lineFeed = _mm_set1_epi8('\n'), mark = _mm_set1_epi8(0x1A);
  Tally tally;
  std::size_t index = 0;
  for (; count - index >= 16; index += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, mark)) != 0) break;
    tally.add(_mm_cmpeq_epi8(chunk, lineFeed));
  }
  tally.flush();
  // The last bytes, or the 16 that hold the mark, one at a time.
  for (; index < count && bytes[index] != 0x1A; ++index) tally.total += bytes[index] == '\n';
  return ReadText{index, tally.total};
}

}  // namespace

WindowKernel sse2Kernel(SetTest starts, SetTest anywhere) {
  return kernelFor<Sse2Kernel>(starts, anywhere);
}

ByteCounter sse2Counter() {
  return countSse2;
}

ReadScanner sse2ReadScanner() {
  return scanReadSse2;
}

#endif  // QUIBRA_X86_VECTORS
