/*
 * Holds the fast scanning routines against simple byte-by-byte loops. For the batch scan,
 * plainScan builds the expected BatchScan and difference names the first field that departs from
 * it; the counting and last-byte tests work out their answers inline. The classifier and counter
 * tests try each scan path that runsScanPath accepts. Random input comes from a fixed seed, so a
 * failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/byte_scan.h"

namespace {

// What a batch holds, byte by byte: a window is visited when a line that ends in it
// starts with a set member or holds an "@", or when the line open before it does.
BatchScan plainScan(const std::string& bytes, bool startsLine, bool pending, bool withMarkers,
                    const bool (&has)[256]) {
  BatchScan scan{};
  // -1 means that no window with a line feed has been seen yet; the first such window carries it
  // as its earlierIndex.
  scan.lastIndex = -1;
  bool start = startsLine;
  bool open = pending;  // the open line has a candidate start or an "@"
  for (std::size_t window = 0; window * windowSize < bytes.size(); ++window) {
    WindowVisit visit{};
    // The earlier fields describe the last window that held a line feed, which need not be the one
    // directly before: windows without one leave them unchanged.
    visit.earlierLineFeeds = scan.lastLineFeeds;
    visit.earlierIndex = scan.lastIndex;
    visit.index = static_cast<std::uint32_t>(window);
    visit.linesBefore = scan.lineFeeds;
    bool visited = false;
    visit.firstLineOpen = open;  // the line open before the window ends in it, if any does
    for (std::size_t at = 0; at < windowSize; ++at) {
      unsigned char byte = static_cast<unsigned char>(bytes[window * windowSize + at]);
      std::uint64_t bit = std::uint64_t{1} << at;
      // The comma keeps both assignments under the if. `open` then stays set, across windows if
      // need be, until a line feed closes the line.
      if (start && has[byte]) visit.candidates |= bit, open = true;
      if (withMarkers && byte == '@') visit.markers |= bit, open = true;
      if (byte == '\n') {
        visit.lineFeeds |= bit;
        // A line is judged at its line feed. A candidate behind the window's last line feed does
        // not make this window visited; it only leaves `open` set for a later one.
        visited = visited || open;
        open = false;
      }
      start = byte == '\n';
    }
    // No line ends here, so there is no visit, and what was found lives on only in `open`. This
    // also keeps zero from __builtin_clzll, whose result is undefined for it.
    if (visit.lineFeeds == 0) continue;
    // Ones from bit 0 up to the last line feed. With line feeds at bits 3 and 10, 53 zeros lead,
    // and the shift leaves bits 0 to 10.
    std::uint64_t closed = ~std::uint64_t{0} >> __builtin_clzll(visit.lineFeeds);
    visit.markersInLines = (visit.markers & closed) != 0;
    // Only the visit is conditional. The totals below advance for unvisited windows too, so a
    // later visit's linesBefore and earlierIndex take them into account.
    if (visited) scan.visits[scan.visitCount++] = visit;
    scan.lineFeeds += static_cast<std::uint32_t>(__builtin_popcountll(visit.lineFeeds));
    scan.lastLineFeeds = visit.lineFeeds;
    scan.lastIndex = static_cast<std::int32_t>(window);
  }
  scan.pending = open;
  return scan;
}

// Where two scans differ, or "".
std::string difference(const BatchScan& found, const BatchScan& expected) {
  // Compared first, so the loop below reads only entries that both scans have filled.
  if (found.visitCount != expected.visitCount) {
    return "visits: " + std::to_string(found.visitCount) + " for " +
           std::to_string(expected.visitCount);
  }
  for (std::uint32_t index = 0; index < found.visitCount; ++index) {
    const WindowVisit& left = found.visits[index];
    const WindowVisit& right = expected.visits[index];
    if (left.lineFeeds != right.lineFeeds || left.candidates != right.candidates ||
        left.markers != right.markers || left.earlierLineFeeds != right.earlierLineFeeds ||
        left.earlierIndex != right.earlierIndex || left.index != right.index ||
        left.linesBefore != right.linesBefore || left.firstLineOpen != right.firstLineOpen ||
        left.markersInLines != right.markersInLines) {
      return "visit " + std::to_string(index) + " of window " + std::to_string(right.index);
    }
  }
  if (found.lineFeeds != expected.lineFeeds) return "line feeds";
  if (found.lastLineFeeds != expected.lastLineFeeds || found.lastIndex != expected.lastIndex) {
    return "last line feeds";
  }
  if (found.pending != expected.pending) return "pending";
  return "";
}

TEST(ByteScan, EveryPathScansBatchesAsDefined) {
  std::mt19937 random(99);
  std::vector<ScanPath> paths;
  for (ScanPath path : {ScanPath::portable, ScanPath::sse2, ScanPath::ssse3, ScanPath::avx2}) {
    if (runsScanPath(path)) paths.push_back(path);
  }
  EXPECT_TRUE(runsScanPath(widestScanPath()));
  for (int round = 0; round < 400; ++round) {
    // Sets of every shape: none, one byte, a few, most bytes, all of them.
    bool has[256] = {};
    // The five shapes and the flags below, which repeat every 12 rounds, share no common period:
    // 60 rounds pair each shape with all eight flag combinations.
    unsigned shape = round % 5;
    for (int byte = 0; byte < 256; ++byte) {
      has[byte] = shape == 4 || (shape == 3 && random() % 8 != 0) ||
                  (shape == 2 && random() % 16 == 0) || (shape == 1 && byte == round % 256);
    }
    ByteSet set = makeByteSet(has);
    std::size_t count = 1 + round % batchWindows;
    // Lines of all lengths, some longer than a window, LFs and "@" now and then.
    std::string bytes(64 * (count + 1), '\0');
    // From 2 to 61. At 2 the text is nothing but line feeds and "@"; at 61 many windows have no
    // line feed at all.
    unsigned lineFeedOdds = 2 + random() % 60;
    for (char& byte : bytes) {
      unsigned pick = random() % lineFeedOdds;
      byte = pick == 0 ? '\n' : pick == 1 ? '@' : static_cast<char>(random() % 256);
    }
    std::size_t offset = round % 64;  // unaligned starts as well
    std::string windows = bytes.substr(offset, 64 * count);
    bool startsLine = round % 2 == 0, pending = round % 3 == 0, withMarkers = round % 4 < 2;
    BatchScan expected = plainScan(windows, startsLine, pending, withMarkers, has);
    for (ScanPath path : paths) {
      BatchScan found;
      windowClassifier(path, withMarkers)(windows.data(), count, startsLine, pending, set, found);
      EXPECT_EQ(difference(found, expected), "") << scanPathName(path) << ", round " << round;
    }
  }
}

TEST(ByteScan, EveryPathCountsEveryOccurrenceAtAnyAlignment) {
  std::string bytes;
  // A line feed every 7 bytes: 7 shares no factor with 16 or 64, so they fall on every position of
  // a block in turn. 70000 / 7 gives the 10000 expected at the end.
  for (int index = 0; index < 70000; ++index) bytes += (index % 7 == 0) ? '\n' : 'a';
  for (ScanPath path : {ScanPath::portable, ScanPath::sse2, ScanPath::ssse3, ScanPath::avx2}) {
    if (!runsScanPath(path)) continue;
    for (std::size_t offset = 0; offset < 70; ++offset) {
      // Lengths around the 255-round tallies of 16 and of 64 bytes, and short ones.
      for (std::size_t length :
           {std::size_t{0}, std::size_t{15}, std::size_t{63}, std::size_t{4080}, std::size_t{16320},
            std::size_t{16385}, bytes.size() - offset}) {
        std::size_t expected = 0;
        for (std::size_t index = offset; index < offset + length; ++index) {
          expected += bytes[index] == '\n';
        }
        EXPECT_EQ(byteCounter(path)(bytes.data() + offset, length, '\n'), expected)
            << scanPathName(path) << ", offset " << offset << ", length " << length;
      }
    }
  }
  EXPECT_EQ(countByte(bytes.data(), bytes.size(), '\n'), 10000u);
}

TEST(ByteScan, FindsTheLastByteAtAnyAlignmentAndLength) {
  std::string bytes(300, 'a');
  // 15 and 16 lie on either side of a 16-byte step from the string's start, and the long gap up to
  // 100 gives stretches without a match.
  for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{100}}) {
    bytes[at] = '\n';
  }
  for (std::size_t offset = 0; offset < 20; ++offset) {
    for (std::size_t length = 0; offset + length <= bytes.size(); ++length) {
      const char* expected = nullptr;
      // Walks forward and overwrites, so the last match remains. From offset 17, lengths up to 83
      // find nothing and expect null; length 84 reaches the line feed at 100.
      for (std::size_t index = offset; index < offset + length; ++index) {
        if (bytes[index] == '\n') expected = bytes.data() + index;
      }
      EXPECT_EQ(findLastByte(bytes.data() + offset, length, '\n'), expected)
          << "offset " << offset << ", length " << length;
    }
  }
}

}  // namespace
