// Owns the dispatch table of the scan paths, the choice among them, made once when the
// program starts, and the scans over ranges that the reader and the walk call.
#include <cstring>

#include "kernels.h"

namespace {

// The built paths, narrowest first, each with what it needs of the processor.
const ScanImplementation* const implementations[] = {
    &portableScans,
#ifdef QUIBRA_X86_VECTORS
    &sse2Scans,     &ssse3Scans,
#endif
#ifdef QUIBRA_AVX2
    &avx2Scans,
#endif
#ifdef QUIBRA_NEON
    &neonScans,
#endif
};
constexpr std::size_t implementationCount = sizeof implementations / sizeof implementations[0];

struct PathList {
  ScanPath paths[implementationCount];
  char names[128];
};

const PathList& pathList() {
  static const PathList list = [] {
    PathList made{};
    for (std::size_t row = 0; row < implementationCount; ++row) {
      made.paths[row] = implementations[row]->path;
      if (!implementations[row]->runsHere()) continue;
      if (made.names[0] != '\0') std::strcat(made.names, ", ");
      std::strcat(made.names, implementations[row]->name);
    }
    return made;
  }();
  return list;
}

// The row of a built path; the portable one for a path that is not built.
const ScanImplementation& implementationOf(ScanPath path) {
  for (const ScanImplementation* row : implementations) {
    if (row->path == path) return *row;
  }
  return portableScans;
}

bool isBuilt(ScanPath path) {
  for (const ScanImplementation* row : implementations) {
    if (row->path == path) return true;
  }
  return false;
}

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

// Set at most once, before the first scan, by chooseScanPath.
ScanPath& chosen() {
  static ScanPath path = widestScanPath();
  return path;
}

const ScanImplementation& chosenImplementation() {
  static const ScanImplementation& row = implementationOf(chosenScanPath());
  return row;
}

}  // namespace

ScanPaths builtScanPaths() {
  return ScanPaths{pathList().paths, implementationCount};
}

const char* scanPathNames() {
  return pathList().names;
}

bool runsScanPath(ScanPath path) {
  return isBuilt(path) && implementationOf(path).runsHere();
}

ScanPath widestScanPath() {
  static const ScanPath widest = [] {
    ScanPath found = ScanPath::portable;
    for (const ScanImplementation* row : implementations) {
      if (row->runsHere()) found = row->path;
    }
    return found;
  }();
  return widest;
}

ScanPath chosenScanPath() {
  return chosen();
}

bool chooseScanPath(const char* name) {
  for (const ScanImplementation* row : implementations) {
    if (std::strcmp(name, row->name) == 0 && row->runsHere()) {
      chosen() = row->path;
      return true;
    }
  }
  return false;
}

const char* scanPathName(ScanPath path) {
  return implementationOf(path).name;
}

namespace {

// The candidate tests that a kernel needs: none, the one kind asked for, or all.
Candidates candidatesOf(const ScanSets& sets) {
  // The plan asks for the tests of entries only with no other test beyond the sets.
  if (sets.flagRuns || sets.fieldStarts) return Candidates::entries;
  int kinds = (sets.startPairs.any ? 1 : 0) + (sets.pairCount > 0 ? 1 : 0) +
              (sets.illFormedUtf8 ? 1 : 0) + (sets.completeUtf8 ? 1 : 0) +
              (sets.changesLeadGroup ? 1 : 0);
  if (kinds == 0) return Candidates::none;
  // The kernels that take their pairs as masks pass over the windows without a byte
  // beside a high one.
  bool pairsAsMasks = sets.mirroredPairs && sets.pairsBesideHighBytes;
  if (kinds == 2 && sets.changesLeadGroup && sets.pairCount > 0 && pairsAsMasks)
    return Candidates::scriptChanges;
  if (kinds > 1 || sets.changesLeadGroup) return Candidates::all;
  if (sets.startPairs.any) return Candidates::startPairs;
  if (sets.pairCount > 0) return pairsAsMasks ? Candidates::mirroredPairs : Candidates::pairs;
  if (sets.completeUtf8) return Candidates::completeUtf8;
  return Candidates::utf8;
}

}  // namespace

WindowKernel windowKernel(ScanPath path, const ScanSets& sets) {
  return implementationOf(path).kernel(testFor(sets.starts), testFor(sets.anywhere),
                                       candidatesOf(sets));
}

ByteCounter byteCounter(ScanPath path) {
  return implementationOf(path).counter;
}

ReadScanner readScanner(ScanPath path) {
  return implementationOf(path).reader;
}

ControlFinder controlFinder(ScanPath path) {
  return implementationOf(path).controls;
}

PairFinder letterPairFinder(ScanPath path) {
  return implementationOf(path).letterPairs;
}

LastByteFinder lastByteFinder(ScanPath path) {
  return implementationOf(path).lastByte;
}

std::size_t countByte(const char* bytes, std::size_t count, char byte) {
  return chosenImplementation().counter(bytes, count, byte);
}

ReadText scanRead(const char* bytes, std::size_t count) {
  return chosenImplementation().reader(bytes, count);
}

bool holdsControlByte(const char* bytes, std::size_t count) {
  return chosenImplementation().controls(bytes, count);
}

bool holdsLetterBesideHighByte(const char* bytes, std::size_t count) {
  return chosenImplementation().letterPairs(bytes, count);
}

const char* findLastByte(const char* bytes, std::size_t count, char byte) {
  // Most ranges are a line's few bytes, where a window would not fit.
  if (count < windowSize) return findLastByteByWords(bytes, count, byte);
  return chosenImplementation().lastByte(bytes, count, byte);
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
  // The first member stands in the places that fewer have, so that three compares
  // test a set of one or two as well.
  for (int place = set.memberCount; place > 0 && place < 3; ++place)
    set.members[place] = set.members[0];
  findRows(set);
  return set;
}

namespace {

// Merges the two classes whose union adds the fewest second bytes, until at most eight
// remain; each lead keeps the class that holds its own.
void mergeToEight(std::uint64_t (&classes)[32], int& count, int (&classOf)[32]) {
  while (count > 8) {
    int keep = 0, drop = 1, least = 65;
    for (int one = 0; one < count; ++one) {
      for (int other = one + 1; other < count; ++other) {
        std::uint64_t joined = classes[one] | classes[other];
        int added = countBits(joined) - countBits(classes[one]) + countBits(joined) -
                    countBits(classes[other]);
        if (added < least) keep = one, drop = other, least = added;
      }
    }
    classes[keep] |= classes[drop];
    classes[drop] = classes[--count];
    for (int& given : classOf) {
      if (given == drop)
        given = keep;
      else if (given == count)
        given = drop;
    }
  }
}

// True when every member of the set lies from `low` to `high`.
bool liesWithin(const ByteSet& set, int low, int high) {
  for (int byte = 0; byte < 256; ++byte) {
    if (set.has[byte] && (byte < low || byte > high)) return false;
  }
  return true;
}

}  // namespace

bool areMirrored(const BytePair& one, const BytePair& other) {
  return std::memcmp(one.first.has, other.second.has, sizeof one.first.has) == 0 &&
         std::memcmp(one.second.has, other.first.has, sizeof one.second.has) == 0;
}

bool arePairsBesideHighBytes(const BytePair* pairs, int count) {
  for (int pair = 0; pair < count; ++pair) {
    const BytePair& two = pairs[pair];
    bool lowFirst = liesWithin(two.first, 0x40, 0x7F) && liesWithin(two.second, 0x80, 0xFF);
    bool highFirst = liesWithin(two.first, 0x80, 0xFF) && liesWithin(two.second, 0x40, 0x7F);
    if (!lowFirst && !highFirst) return false;
  }
  return true;
}

ShortNumbers makeShortNumbers(const std::uint64_t* numbers) {
  ShortNumbers tables;
  for (std::uint32_t tens = 0; tens < 10; ++tens) {
    int row = tens < 8 ? 0 : 1;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << (tens % 8));
    if (holdsNumber(numbers, tens)) tables.ones[tens] = 0xFF;
    tables.tensBits[row][tens] = bit;
    for (std::uint32_t units = 0; units < 10; ++units) {
      if (holdsNumber(numbers, tens * 10 + units)) tables.unitRows[row][units] |= bit;
    }
  }
  return tables;
}

StartPairs makeStartPairs(const std::uint64_t (&seconds)[32]) {
  StartPairs pairs;
  std::uint64_t classes[32] = {};
  int classOf[32], count = 0;
  for (int lead = 0; lead < 32; ++lead) {
    pairs.seconds[lead] = seconds[lead];
    classOf[lead] = -1;
    if (seconds[lead] == 0) continue;
    pairs.any = true;
    for (int known = 0; known < count && classOf[lead] < 0; ++known) {
      if (classes[known] == seconds[lead]) classOf[lead] = known;
    }
    if (classOf[lead] < 0) classes[count] = seconds[lead], classOf[lead] = count++;
  }
  mergeToEight(classes, count, classOf);
  for (int lead = 0; lead < 32; ++lead) {
    if (classOf[lead] < 0) continue;
    std::uint8_t bit = static_cast<std::uint8_t>(1u << classOf[lead]);
    (lead < 16 ? pairs.leadsBelowD0 : pairs.leadsFromD0)[lead & 15] = bit;
  }
  for (int kind = 0; kind < count; ++kind) {
    for (int second = 0; second < 64; ++second) {
      if (((classes[kind] >> second) & 1) == 0) continue;
      pairs.secondRows[second >> 4][second & 15] |= static_cast<std::uint8_t>(1u << kind);
    }
  }
  return pairs;
}
