#include "byte_scan.h"

#include <cstring>
#include <initializer_list>

// The vector paths are built for x86-64 only. 32-bit x86 uses the portable one, and so
// does AVX2 on MinGW-w64: GCC there does not align the stack for 32-byte vectors.
#if defined(__SSE2__)
#include <emmintrin.h>  // a baseline of the target: counting uses it everywhere
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define QUIBRA_X86_VECTORS 1
#if !defined(__MINGW64__)
#define QUIBRA_AVX2 1
#endif
#endif

namespace {

// Records the windows of a batch that need a look, as the classifiers find them.
// Inlined into each classifier, so that it is built with that classifier's instructions.
class BatchRecorder {
 public:
  __attribute__((always_inline)) BatchRecorder(BatchScan& into, bool startsLine, bool pending)
      : into_(into), startsLine_(startsLine), pending_(pending) {}

  // Whether the next window's first byte starts a line.
  __attribute__((always_inline)) bool startsLine() const { return startsLine_; }
  // Whether the line open before the next window may be reported.
  __attribute__((always_inline)) bool pending() const { return pending_; }

  // A window with no candidate and no "@", after one that left nothing pending.
  __attribute__((always_inline)) void addQuiet(std::uint64_t lineFeeds) {
    startsLine_ = (lineFeeds >> 63) != 0;
    count(lineFeeds);
  }

  // `members` may hold any bits where no line starts; only line starts count.
  __attribute__((always_inline)) void add(std::uint64_t lineFeeds, std::uint64_t members,
                                          std::uint64_t markers) {
    std::uint64_t candidates = ((lineFeeds << 1) | (startsLine_ ? 1 : 0)) & members;
    std::uint64_t interesting = candidates | markers;
    startsLine_ = (lineFeeds >> 63) != 0;
    if (lineFeeds == 0) {
      pending_ = pending_ || interesting != 0;  // the open line goes on
    } else {
      // The bits up to the window's last LF: the lines that end in it.
      std::uint64_t closed = ~std::uint64_t{0} >> __builtin_clzll(lineFeeds);
      if (pending_ || (interesting & closed) != 0) {
        into_.visits[visitCount_++] =
            WindowVisit{lineFeeds, candidates, markers,  lastLineFeeds_,         lastIndex_,
                        index_,    lines_,     pending_, (markers & closed) != 0};
      }
      pending_ = interesting > closed;
    }
    count(lineFeeds);
  }

  __attribute__((always_inline)) ~BatchRecorder() {
    into_.visitCount = visitCount_;
    into_.lineFeeds = lines_;
    into_.lastLineFeeds = lastLineFeeds_;
    into_.lastIndex = lastIndex_;
    into_.pending = pending_;
  }

 private:
  // Counts the window's lines and moves on to the next window.
  __attribute__((always_inline)) void count(std::uint64_t lineFeeds) {
    lines_ += static_cast<std::uint32_t>(__builtin_popcountll(lineFeeds));
    if (lineFeeds != 0) {
      lastLineFeeds_ = lineFeeds;
      lastIndex_ = static_cast<std::int32_t>(index_);
    }
    ++index_;
  }

  BatchScan& into_;
  bool startsLine_;
  bool pending_;
  std::uint32_t index_ = 0;
  std::uint32_t visitCount_ = 0;
  std::uint32_t lines_ = 0;
  std::uint64_t lastLineFeeds_ = 0;
  std::int32_t lastIndex_ = -1;
};

template <bool withMarkers>
void classifyPortable(const char* bytes, std::size_t count, bool startsLine, bool pending,
                      const ByteSet& set, BatchScan& into) {
  BatchRecorder recorder(into, startsLine, pending);
  for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
    std::uint64_t lineFeeds = 0, members = 0, markers = 0;
    for (std::size_t index = 0; index < windowSize; ++index) {
      unsigned char byte = static_cast<unsigned char>(bytes[index]);
      std::uint64_t bit = std::uint64_t{1} << index;
      if (set.has[byte]) members |= bit;
      if (byte == '\n') lineFeeds |= bit;
      if (withMarkers && byte == '@') markers |= bit;
    }
    recorder.add(lineFeeds, members, markers);
  }
}

#ifdef QUIBRA_X86_VECTORS

std::uint64_t equalBits16(__m128i bytes, char wanted) {
  return static_cast<std::uint16_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(wanted))));
}

template <bool withMarkers>
void classifySse2(const char* bytes, std::size_t count, bool startsLine, bool pending,
                  const ByteSet& set, BatchScan& into) {
  BatchRecorder recorder(into, startsLine, pending);
  for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
    std::uint64_t lineFeeds = 0, markers = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      lineFeeds |= equalBits16(chunk, '\n') << (16 * part);
      if (withMarkers) markers |= equalBits16(chunk, '@') << (16 * part);
    }
    // No byte shuffle in SSE2: the set is looked up at each line start.
    std::uint64_t members = 0;
    for (std::uint64_t starts = (lineFeeds << 1) | (recorder.startsLine() ? 1 : 0); starts != 0;
         starts &= starts - 1) {
      int index = lowestBit(starts);
      if (set.has[static_cast<unsigned char>(bytes[index])]) members |= std::uint64_t{1} << index;
    }
    recorder.add(lineFeeds, members, markers);
  }
}

template <bool withMarkers>
__attribute__((target("ssse3,popcnt"))) void classifySsse3(const char* bytes, std::size_t count,
                                                           bool startsLine, bool pending,
                                                           const ByteSet& set, BatchScan& into) {
  const __m128i below80 = _mm_load_si128(reinterpret_cast<const __m128i*>(set.lowBelow80));
  const __m128i from80 = _mm_load_si128(reinterpret_cast<const __m128i*>(set.lowFrom80));
  const __m128i highBit = _mm_load_si128(reinterpret_cast<const __m128i*>(set.highBit));
  const __m128i lineFeed = _mm_set1_epi8('\n'), at = _mm_set1_epi8('@');
  const __m128i top = _mm_set1_epi8(static_cast<char>(0x80)), nibble = _mm_set1_epi8(0x0F);
  const __m128i zero = _mm_setzero_si128();
  BatchRecorder recorder(into, startsLine, pending);
  for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
    std::uint64_t lineFeeds = 0, members = 0, markers = 0;
    for (int part = 0; part < 4; ++part) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      // A shuffle index with its top bit set gives 0, so each table answers for one half.
      __m128i low = _mm_or_si128(_mm_shuffle_epi8(below80, chunk),
                                 _mm_shuffle_epi8(from80, _mm_xor_si128(chunk, top)));
      __m128i high = _mm_shuffle_epi8(highBit, _mm_and_si128(_mm_srli_epi16(chunk, 4), nibble));
      __m128i outside = _mm_cmpeq_epi8(_mm_and_si128(low, high), zero);
      int shift = 16 * part;
      members |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(~_mm_movemask_epi8(outside)))
                 << shift;
      lineFeeds |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(
                       _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed))))
                   << shift;
      if (withMarkers) {
        markers |= static_cast<std::uint64_t>(
                       static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, at))))
                   << shift;
      }
    }
    recorder.add(lineFeeds, members, markers);
  }
}

#endif  // QUIBRA_X86_VECTORS

#ifdef QUIBRA_AVX2

__attribute__((target("avx2,popcnt"))) inline std::uint64_t bits32(__m256i mask) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(mask));
}

// The set's nibble tables in both 16-byte lanes, since the shuffle works within each.
struct Avx2Tables {
  __m256i below80, from80, highBit;
};

__attribute__((target("avx2,popcnt"), always_inline)) inline __m256i bothLanes(
    const std::uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// Non-zero bytes where the byte is in the set.
__attribute__((target("avx2,popcnt"), always_inline)) inline __m256i memberBytes(
    __m256i chunk, const Avx2Tables& tables) {
  __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), _mm256_set1_epi8(0x0F));
  // A shuffle index with its top bit set gives 0, so each table answers for one half.
  __m256i low = _mm256_or_si256(
      _mm256_shuffle_epi8(tables.below80, chunk),
      _mm256_shuffle_epi8(tables.from80,
                          _mm256_xor_si256(chunk, _mm256_set1_epi8(static_cast<char>(0x80)))));
  return _mm256_and_si256(low, _mm256_shuffle_epi8(tables.highBit, highNibbles));
}

template <bool withMarkers>
__attribute__((target("avx2,popcnt"))) void classifyAvx2(const char* bytes, std::size_t count,
                                                         bool startsLine, bool pending,
                                                         const ByteSet& set, BatchScan& into) {
  const Avx2Tables tables{bothLanes(set.lowBelow80), bothLanes(set.lowFrom80),
                          bothLanes(set.highBit)};
  const __m256i lineFeed = _mm256_set1_epi8('\n'), at = _mm256_set1_epi8('@');
  const __m256i zero = _mm256_setzero_si256();
  BatchRecorder recorder(into, startsLine, pending);
  for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    __m256i firstMembers = memberBytes(first, tables);
    __m256i secondMembers = memberBytes(second, tables);
    std::uint64_t lineFeeds = bits32(_mm256_cmpeq_epi8(first, lineFeed)) |
                              bits32(_mm256_cmpeq_epi8(second, lineFeed)) << 32;
    // Most windows hold no line that starts with a member and no "@": the bytes one
    // back tell the line starts, and one test finds them quiet.
    if (window > 0 && !recorder.pending()) {
      __m256i firstStarts = _mm256_cmpeq_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes - 1)), lineFeed);
      __m256i secondStarts = _mm256_cmpeq_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 31)), lineFeed);
      __m256i found = _mm256_or_si256(_mm256_and_si256(firstStarts, firstMembers),
                                      _mm256_and_si256(secondStarts, secondMembers));
      if (withMarkers) {
        found = _mm256_or_si256(
            found, _mm256_or_si256(_mm256_cmpeq_epi8(first, at), _mm256_cmpeq_epi8(second, at)));
      }
      if (_mm256_testz_si256(found, found)) {
        recorder.addQuiet(lineFeeds);
        continue;
      }
    }
    std::uint64_t memberBits = (~bits32(_mm256_cmpeq_epi8(firstMembers, zero)) & 0xFFFFFFFFu) |
                               (~bits32(_mm256_cmpeq_epi8(secondMembers, zero)) & 0xFFFFFFFFu)
                                   << 32;
    std::uint64_t markers = 0;
    if (withMarkers) {
      markers = bits32(_mm256_cmpeq_epi8(first, at)) | bits32(_mm256_cmpeq_epi8(second, at)) << 32;
    }
    recorder.add(lineFeeds, memberBits, markers);
  }
}

#endif  // QUIBRA_AVX2

}  // namespace

namespace {

// Counts 16 bytes at a time with the target's baseline SSE2, where it has it.
std::size_t countByteBaseline(const char* bytes, std::size_t count, char byte) {
  std::size_t found = 0;
  std::size_t index = 0;
#if defined(__SSE2__)
  // Byte-wide tallies overflow after 255 rounds, so they are summed up every 255 rounds.
  const __m128i wanted = _mm_set1_epi8(byte);
  const __m128i zero = _mm_setzero_si128();
  while (count - index >= 16) {
    std::size_t rounds = (count - index) / 16;
    if (rounds > 255) rounds = 255;
    __m128i tallies = zero;
    for (std::size_t round = 0; round < rounds; ++round, index += 16) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + index));
      tallies = _mm_sub_epi8(tallies, _mm_cmpeq_epi8(chunk, wanted));
    }
    __m128i sums = _mm_sad_epu8(tallies, zero);
    found += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; index < count; ++index) found += bytes[index] == byte;
  return found;
}

#ifdef QUIBRA_AVX2

__attribute__((target("avx2"))) std::size_t countByteAvx2(const char* bytes, std::size_t count,
                                                          char byte) {
  std::size_t found = 0;
  std::size_t index = 0;
  const __m256i wanted = _mm256_set1_epi8(byte);
  const __m256i zero = _mm256_setzero_si256();
  while (count - index >= 64) {
    std::size_t rounds = (count - index) / 64;
    if (rounds > 255) rounds = 255;
    __m256i low = zero, high = zero;
    for (std::size_t round = 0; round < rounds; ++round, index += 64) {
      __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index));
      __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index + 32));
      low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(first, wanted));
      high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(second, wanted));
    }
    __m256i sums = _mm256_add_epi64(_mm256_sad_epu8(low, zero), _mm256_sad_epu8(high, zero));
    __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    found += static_cast<std::size_t>(_mm_cvtsi128_si64(halves)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_srli_si128(halves, 8)));
  }
  return found + countByteBaseline(bytes + index, count - index, byte);
}

#endif  // QUIBRA_AVX2

}  // namespace

const char* findLastByte(const char* bytes, std::size_t count, char byte) {
  // A read that holds no LF, part of a long line, is scanned whole: 16 bytes a step.
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  while (count >= 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count - 16));
    unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    if (found != 0) return bytes + count - 16 + (31 - __builtin_clz(found));
    count -= 16;
  }
#endif
  while (count > 0) {
    if (bytes[--count] == byte) return bytes + count;
  }
  return nullptr;
}

ByteCounter byteCounter(ScanPath path) {
#ifdef QUIBRA_AVX2
  if (path == ScanPath::avx2) return countByteAvx2;
#endif
  (void)path;
  return countByteBaseline;
}

std::size_t countByte(const char* bytes, std::size_t count, char byte) {
  static const ByteCounter counter = byteCounter(widestScanPath());
  return counter(bytes, count, byte);
}

ByteSet makeByteSet(const bool (&has)[256]) {
  ByteSet set{};
  for (int byte = 0; byte < 256; ++byte) {
    set.has[byte] = has[byte];
    if (!has[byte]) continue;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << ((byte >> 4) & 7));
    (byte < 0x80 ? set.lowBelow80 : set.lowFrom80)[byte & 0x0F] |= bit;
  }
  for (int high = 0; high < 16; ++high) {
    set.highBit[high] = static_cast<std::uint8_t>(1u << (high & 7));
  }
  return set;
}

bool runsScanPath(ScanPath path) {
  switch (path) {
    case ScanPath::portable:
      return true;
#ifdef QUIBRA_X86_VECTORS
    case ScanPath::sse2:
      return true;  // every x86-64 processor has it
    case ScanPath::ssse3:
      return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif
#ifdef QUIBRA_AVX2
    case ScanPath::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#endif
    default:
      return false;
  }
}

ScanPath widestScanPath() {
  static const ScanPath widest = [] {
    for (ScanPath path : {ScanPath::avx2, ScanPath::ssse3, ScanPath::sse2}) {
      if (runsScanPath(path)) return path;
    }
    return ScanPath::portable;
  }();
  return widest;
}

namespace {

template <bool withMarkers>
WindowClassifier classifierFor(ScanPath path) {
  switch (path) {
#ifdef QUIBRA_X86_VECTORS
    case ScanPath::sse2:
      return classifySse2<withMarkers>;
    case ScanPath::ssse3:
      return classifySsse3<withMarkers>;
#endif
#ifdef QUIBRA_AVX2
    case ScanPath::avx2:
      return classifyAvx2<withMarkers>;
#endif
    default:
      return classifyPortable<withMarkers>;
  }
}

}  // namespace

WindowClassifier windowClassifier(ScanPath path, bool withMarkers) {
  return withMarkers ? classifierFor<true>(path) : classifierFor<false>(path);
}

const char* scanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::portable:
      return "portable";
    case ScanPath::sse2:
      return "sse2";
    case ScanPath::ssse3:
      return "ssse3";
    case ScanPath::avx2:
      return "avx2";
  }
  return "?";
}
