// Owns the kernels of SSSE3, whose byte shuffle looks a set up 16 bytes at a time.
#include "kernels.h"

#ifdef QUIBRA_X86_VECTORS

#include <immintrin.h>

#define QUIBRA_SSSE3 __attribute__((target("ssse3,popcnt"), always_inline)) inline

namespace {

QUIBRA_SSSE3 std::uint64_t bits16(__m128i mask) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(mask));
}

// A set's test, 16 bytes at a time: its nibble tables, or its members compared.
template <SetTest T>
struct SetProbe {
  __m128i below80, from80, highBit;
  __m128i lowRows, highRows;
  __m128i members[3];

  QUIBRA_SSSE3 explicit SetProbe(const ByteSet& set) {
    below80 = _mm_load_si128(reinterpret_cast<const __m128i*>(set.lowBelow80));
    from80 = _mm_load_si128(reinterpret_cast<const __m128i*>(set.lowFrom80));
    highBit = _mm_load_si128(reinterpret_cast<const __m128i*>(set.highBit));
    lowRows = _mm_load_si128(reinterpret_cast<const __m128i*>(set.lowRows));
    highRows = _mm_load_si128(reinterpret_cast<const __m128i*>(set.highRows));
    for (int member = 0; member < 3; ++member) {
      members[member] = _mm_set1_epi8(static_cast<char>(set.members[member]));
    }
  }

  // All ones in the bytes that are members.
  QUIBRA_SSSE3 __m128i test(__m128i chunk) const {
    if (T == SetTest::none) return _mm_setzero_si128();
    if (comparesMembers(T)) {
      __m128i found = _mm_setzero_si128();
      for (int member = 0; member < comparedMembers(T); ++member) {
        found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, members[member]));
      }
      return found;
    }
    __m128i highNibbles = _mm_and_si128(_mm_srli_epi16(chunk, 4), _mm_set1_epi8(0x0F));
    __m128i low, high;
    if (T == SetTest::twoTables) {
      low = _mm_shuffle_epi8(lowRows, _mm_and_si128(chunk, _mm_set1_epi8(0x0F)));
      high = _mm_shuffle_epi8(highRows, highNibbles);
    } else {
      // A shuffle index with its top bit set gives 0, so each table answers for one half.
      low = _mm_or_si128(
          _mm_shuffle_epi8(below80, chunk),
          _mm_shuffle_epi8(from80, _mm_xor_si128(chunk, _mm_set1_epi8(static_cast<char>(0x80)))));
      high = _mm_shuffle_epi8(highBit, highNibbles);
    }
    __m128i outside = _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
    return _mm_xor_si128(outside, _mm_set1_epi8(-1));
  }
};

template <SetTest S, SetTest A>
struct Ssse3Kernel {
  __attribute__((target("ssse3,popcnt"))) static void scan(const char* bytes, std::size_t count,
                                                           BatchStart start, const ScanSets& sets,
                                                           BatchMasks& into) {
    const SetProbe<S> starts(sets.starts);
    const SetProbe<A> anywhere(sets.anywhere);
    const __m128i lineFeed = _mm_set1_epi8('\n');
    MaskAssembler masks(into, start);
    for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
      std::uint64_t lineFeeds = 0, members = 0, found = 0, marks = 0;
      for (int part = 0; part < 4; ++part) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        int shift = 16 * part;
        lineFeeds |= bits16(_mm_cmpeq_epi8(chunk, lineFeed)) << shift;
        marks |= bits16(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(0x1A))) << shift;
        members |= bits16(starts.test(chunk)) << shift;
        if (A != SetTest::none) found |= bits16(anywhere.test(chunk)) << shift;
      }
      if (!sets.endsAtMark) marks = 0;
      if (!masks.addNext(lineFeeds, members, found, marks, __builtin_popcountll(lineFeeds))) return;
    }
    masks.finish();
  }
};

}  // namespace

WindowKernel ssse3Kernel(SetTest starts, SetTest anywhere) {
  return kernelFor<Ssse3Kernel>(starts, anywhere);
}

#endif  // QUIBRA_X86_VECTORS
