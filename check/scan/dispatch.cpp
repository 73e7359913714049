// Owns the choice of instruction set, made once when the program starts, and the scans
// over ranges that the reader and the walk call.
#include <cstring>
#include <initializer_list>

#include "kernels.h"

namespace {

// A set's test by its size: none for an empty set, compares for up to three members.
SetTest testFor(const ByteSet& set) {
  switch (set.memberCount) {
    case 0:
      return SetTest::none;
    case 1:
      return SetTest::compareOne;
    case 2:
      return SetTest::compareTwo;
    case 3:
      return SetTest::compareThree;
  }
  return set.twoTablesSuffice ? SetTest::twoTables : SetTest::threeTables;
}

struct WidestPath {
  ByteCounter counter;
  ReadScanner reader;
};

// Set at most once, before the first scan, by chooseScanPath.
ScanPath& chosen() {
  static ScanPath path = widestScanPath();
  return path;
}

const WidestPath& widest() {
  static const WidestPath path{byteCounter(chosenScanPath()), readScanner(chosenScanPath())};
  return path;
}

}  // namespace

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

ScanPath chosenScanPath() {
  return chosen();
}

bool chooseScanPath(const char* name) {
  for (ScanPath path : {ScanPath::portable, ScanPath::sse2, ScanPath::ssse3, ScanPath::avx2}) {
    if (std::strcmp(name, scanPathName(path)) == 0 && runsScanPath(path)) {
      chosen() = path;
      return true;
    }
  }
  return false;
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

WindowKernel windowKernel(ScanPath path, const ScanSets& sets) {
  SetTest starts = testFor(sets.starts), anywhere = testFor(sets.anywhere);
  switch (path) {
#ifdef QUIBRA_X86_VECTORS
    case ScanPath::sse2:
      return sse2Kernel(starts, anywhere);
    case ScanPath::ssse3:
      return ssse3Kernel(starts, anywhere);
#endif
#ifdef QUIBRA_AVX2
    case ScanPath::avx2:
      return avx2Kernel(starts, anywhere);
#endif
    default:
      return portableKernel(starts, anywhere);
  }
}

ByteCounter byteCounter(ScanPath path) {
  switch (path) {
#ifdef QUIBRA_AVX2
    case ScanPath::avx2:
      return avx2Counter();
#endif
#ifdef QUIBRA_X86_VECTORS
    case ScanPath::sse2:
    case ScanPath::ssse3:
      return sse2Counter();
#endif
    default:
      return portableCounter();
  }
}

ReadScanner readScanner(ScanPath path) {
  switch (path) {
#ifdef QUIBRA_AVX2
    case ScanPath::avx2:
      return avx2ReadScanner();
#endif
#ifdef QUIBRA_X86_VECTORS
    case ScanPath::sse2:
    case ScanPath::ssse3:
      return sse2ReadScanner();
#endif
    default:
      return portableReadScanner();
  }
}

std::size_t countByte(const char* bytes, std::size_t count, char byte) {
  return widest().counter(bytes, count, byte);
}

ReadText scanRead(const char* bytes, std::size_t count) {
  return widest().reader(bytes, count);
}

const char* findLastByte(const char* bytes, std::size_t count, char byte) {
  // The last LF of a read is mostly among its last bytes: eight at a time from the end.
  while (count >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + count - 8, 8);
    std::uint64_t equal = word ^ (0x0101010101010101u * static_cast<unsigned char>(byte));
    std::uint64_t zero = (equal - 0x0101010101010101u) & ~equal & 0x8080808080808080u;
    if (zero != 0) {
      // A word that holds the byte shows it in its high bits; its bytes then tell where.
      for (std::size_t at = count; at > count - 8; --at) {
        if (bytes[at - 1] == byte) return bytes + at - 1;
      }
    }
    count -= 8;
  }
  while (count > 0) {
    if (bytes[--count] == byte) return bytes + count;
  }
  return nullptr;
}

namespace {

// Gives each different row of the set a bit of its own, while eight are enough.
void findRows(ByteSet& set) {
  std::uint16_t rows[16] = {};
  for (int byte = 0; byte < 256; ++byte) {
    if (set.has[byte])
      rows[byte >> 4] = static_cast<std::uint16_t>(rows[byte >> 4] | 1u << (byte & 15));
  }
  std::uint16_t distinct[8];
  int found = 0;
  set.twoTablesSuffice = true;
  for (int high = 0; high < 16 && set.twoTablesSuffice; ++high) {
    if (rows[high] == 0) continue;
    int bit = 0;
    while (bit < found && distinct[bit] != rows[high]) ++bit;
    if (bit == found) {
      if (found == 8) {
        set.twoTablesSuffice = false;
        break;
      }
      distinct[found++] = rows[high];
    }
    set.highRows[high] = static_cast<std::uint8_t>(1u << bit);
    for (int low = 0; low < 16; ++low) {
      if ((rows[high] >> low) & 1)
        set.lowRows[low] = static_cast<std::uint8_t>(set.lowRows[low] | 1u << bit);
    }
  }
}

}  // namespace

ByteSet makeByteSet(const bool (&has)[256]) {
  ByteSet set{};
  for (int byte = 0; byte < 256; ++byte) {
    set.has[byte] = has[byte];
    if (!has[byte]) continue;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << ((byte >> 4) & 7));
    (byte < 0x80 ? set.lowBelow80 : set.lowFrom80)[byte & 0x0F] |= bit;
    if (set.memberCount < 3) set.members[set.memberCount] = static_cast<std::uint8_t>(byte);
    if (set.memberCount < 4) ++set.memberCount;
  }
  for (int high = 0; high < 16; ++high) {
    set.highBit[high] = static_cast<std::uint8_t>(1u << (high & 7));
  }
  findRows(set);
  return set;
}
