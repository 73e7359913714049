// Each kernel against a byte-by-byte model of its masks, on every path this processor
// runs, at every alignment, for batches of 1 to 64 windows and for each kind of set test.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/hunspell/entry_faults.h"
#include "check/scan/scan.h"
#include "check/text/byte_classes.h"

namespace {

// hunspell's codes of morphological fields, which a dictionary's fields must start with.
constexpr const char* fieldCodes[] = {"st", "ph", "al", "po", "ds", "is",
                                      "ts", "sp", "pa", "ip", "dp", "tp"};

// The masks as their definition says, one byte at a time, up to the first 0x1A.
BatchMasks plainMasks(const char* bytes, std::size_t count, BatchStart start,
                      const ScanSets& sets) {
  BatchMasks masks{};
  masks.endMark = noEndMark;
  bool lineStart = start.afterLineFeed;
  // A member, or the open start, with no LF after it yet.
  bool open = start.openLoud;
  std::uint64_t previous = start.afterLineFeed ? std::uint64_t{1} << 63 : 0;
  FlagRunState run = start.flagRun;
  for (std::size_t window = 0; window < count && masks.endMark == noEndMark; ++window) {
    WindowMasks found{0, 0, 0, previous, static_cast<std::uint32_t>(window), masks.lineFeedCount};
    bool loud = open;
    for (std::size_t at = 0; at < windowSize; ++at) {
      std::size_t place = window * windowSize + at;
      unsigned char byte = static_cast<unsigned char>(bytes[place]);
      if (byte == 0x1A && sets.endsAtMark) {
        masks.endMark = static_cast<std::uint32_t>(window * windowSize + at);
        break;
      }
      std::uint64_t bit = std::uint64_t{1} << at;
      bool member = false;
      if (lineStart && sets.starts.has[byte]) found.starts |= bit, member = true;
      if (sets.anywhere.has[byte]) found.anywhere |= bit, member = true;
      for (int pair = 0; pair < sets.pairCount; ++pair) {
        // Before the batch's first byte, a first one is taken to stand.
        bool after =
            place == 0 || sets.pairs[pair].first.has[static_cast<unsigned char>(bytes[place - 1])];
        if (after && sets.pairs[pair].second.has[byte]) found.anywhere |= bit, member = true;
      }
      // The bytes after this one; past the batch, 0.
      auto next = [&](std::size_t ahead) {
        std::size_t from = place + ahead;
        return from < count * windowSize ? static_cast<unsigned char>(bytes[from]) : 0;
      };
      auto isStop = [](unsigned char of) { return of == '\n' || of == '\t' || of == ' '; };
      auto isDigit = [](unsigned char of) { return of >= '0' && of <= '9'; };
      // Under FLAG num, in a run: a number that does not end within the batch after one
      // to five digits, or is not one of `numbers`; a comma not between two digits.
      auto isBadNumeral = [&](std::size_t at, bool afterDigit) {
        unsigned char here = static_cast<unsigned char>(bytes[at]);
        if (here == ',') return !afterDigit || !isDigit(next(1));
        if (!isDigit(here) || afterDigit) return false;
        std::uint32_t value = 0;
        std::size_t digits = 0;
        for (; at + digits < count * windowSize && isDigit(next(digits)); ++digits)
          value = value * 10 + (next(digits) - '0');
        bool ends = at + digits < count * windowSize;
        return !ends || digits > 5 || value > 65535 ||
               ((sets.numbers[value / 64] >> (value % 64)) & 1) == 0;
      };
      bool stop = isStop(byte);
      if (sets.flagRuns) {
        bool endsText = byte == '\r' && next(1) == '\n';
        bool beforeField = byte == ' ' && !isStop(next(1)) && !isStop(next(2)) && next(3) == ':';
        bool bad = (run.inRun && sets.outsideFlags.has[byte] && !endsText && !beforeField) ||
                   ((stop || endsText) && run.afterSlash);
        if (sets.numbers != nullptr && run.inRun) bad = bad || isBadNumeral(place, run.afterDigit);
        if (bad) found.anywhere |= bit, member = true;
        run.afterDigit = run.inRun && isDigit(byte);
        if (byte == '/' || stop) run.inRun = byte == '/';
        run.afterSlash = byte == '/';
      }
      if (sets.fieldStarts && (byte == ' ' || byte == '\t') && !isStop(next(1))) {
        bool known = false;
        for (const char* code : fieldCodes)
          known = known || (next(1) == code[0] && next(2) == code[1]);
        bool reachesPast = place + 4 >= count * windowSize;
        if (!known || next(3) != ':' || isStop(next(4)) || next(4) == '\r' || reachesPast)
          found.anywhere |= bit, member = true;
      }
      if (byte == '\n') found.lineFeeds |= bit, ++masks.lineFeedCount;
      loud = loud || member;
      open = (open || member) && byte != '\n';
      lineStart = byte == '\n';
    }
    if (loud) masks.loud[masks.loudCount++] = found;
    previous = found.lineFeeds;
  }
  masks.lastLineFeeds = previous;
  masks.flagRunAfter = run;
  return masks;
}

std::string difference(const BatchMasks& found, const BatchMasks& expected) {
  if (found.lineFeedCount != expected.lineFeedCount) return "LF count";
  if (found.lastLineFeeds != expected.lastLineFeeds) return "last window's LFs";
  if (found.endMark != expected.endMark) return "end mark";
  bool runEnds = found.flagRunAfter.inRun == expected.flagRunAfter.inRun &&
                 found.flagRunAfter.afterSlash == expected.flagRunAfter.afterSlash;
  if (expected.endMark == noEndMark && !runEnds) return "flag run after the batch";
  if (found.loudCount != expected.loudCount) return "number of loud windows";
  for (std::uint32_t loud = 0; loud < expected.loudCount; ++loud) {
    const WindowMasks& is = found.loud[loud];
    const WindowMasks& should = expected.loud[loud];
    std::string window = " of loud window " + std::to_string(should.index);
    if (is.index != should.index) return "place" + window;
    if (is.lineFeeds != should.lineFeeds) return "LFs" + window;
    if (is.starts != should.starts) return "starts" + window;
    if (is.anywhere != should.anywhere) return "anywhere" + window;
    if (is.previousLineFeeds != should.previousLineFeeds) return "LFs before" + window;
    if (is.lineFeedsBefore != should.lineFeedsBefore) return "LF count before" + window;
  }
  return "";
}

// The first path whose kernel's masks differ from the model's, and how; "" where none.
std::string pathThatDiffers(const char* from, std::size_t count, BatchStart start,
                            const ScanSets& sets) {
  BatchMasks expected = plainMasks(from, count, start, sets);
  for (ScanPath path : builtScanPaths()) {
    if (!runsScanPath(path)) continue;
    BatchMasks found;
    windowKernel(path, sets)(from, count, start, sets, found);
    std::string how = difference(found, expected);
    if (!how.empty()) return std::string(scanPathName(path)) + ": " + how;
  }
  return "";
}

ByteSet setOf(const std::vector<int>& members) {
  bool has[256] = {};
  for (int member : members) has[member] = true;
  return makeByteSet(has);
}

TEST(Kernels, MatchTheByteModelOnEveryPathAlignmentAndBatch) {
  std::mt19937 random(99);
  // Short lines, and long ones that leave whole windows without an LF; an end mark
  // now and then, and often in windows that are otherwise quiet.
  const std::string alphabets[] = {
      "\n\n\nabc @\t\x80\xC0\xFF\x01", std::string(60, 'x') + "\nabc @\t\x80\xC0\xFF\x01",
      std::string(2000, 'y') + "\n\n\x1A" + std::string(300, 'y') + "abc @\t\x80\xC0\xFF",
      std::string(200, 'y') + "\n\x1A" + "abc @\t\x80\xC0\xFF"};
  std::vector<int> many;
  for (int byte = 0x80; byte < 0x100; byte += 3) many.push_back(byte);
  many.push_back('a');
  // Sixteen different rows: three nibble tables.
  std::vector<int> diagonal;
  for (int high = 0; high < 16; ++high) diagonal.push_back(high << 4 | high);
  // A set anywhere with the end mark among its members, which then stands for it.
  std::vector<int> controls = {0x01, 0x1A, '\r'}, manyControls = many;
  manyControls.insert(manyControls.end(), controls.begin(), controls.end());
  // Each kind of test: empty, compared (one to three members), and by tables.
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> selections = {
      {{}, {}},
      {{' ', '\t'}, {}},
      {{'a'}, {'@'}},
      {many, {}},
      {many, {'@', 0x01, '\t'}},
      {{'\n', '\r', 'b'}, many},
      {{0xC0}, many},
      {{}, {'@', '\t'}},
      {diagonal, {}},
      {many, diagonal},
      {{}, controls},
      {{}, manyControls}};
  for (const std::string& alphabet : alphabets) {
    std::string bytes(batchWindows * windowSize + windowSize, '\0');
    for (char& byte : bytes) byte = alphabet[random() % alphabet.size()];
    // Pairs of an English letter and a high byte, both ways round, which the kernels of
    // mirrored pairs find by a coarser test first; and of a letter and a blank or an "@",
    // which must not take that test. A 0x1A is a byte like any other.
    std::vector<int> letters = {'a', 'b', 'c', 'x', 'y'}, high = {0x80, 0xC0, 0xFF};
    std::vector<int> low = {' ', '@'};
    struct Pairing {
      int count;
      const std::vector<int>* others;
      bool toldMirrored;  // told so or not, the kernels agree
    };
    const Pairing pairings[] = {
        {0, &high, false}, {1, &high, false}, {2, &high, true}, {2, &high, false}, {2, &low, true}};
    int choice = 0;
    for (const auto& [starts, anywhere] : selections) {
      for (const Pairing& pairing : pairings) {
        ScanSets sets;
        sets.starts = setOf(starts);
        sets.anywhere = setOf(anywhere);
        sets.pairCount = pairing.count;
        sets.pairs[0] = BytePair{setOf(letters), setOf(*pairing.others)};
        sets.pairs[1] = BytePair{setOf(*pairing.others), setOf(letters)};
        sets.mirroredPairs = pairing.toldMirrored;
        sets.pairsBesideHighBytes = arePairsBesideHighBytes(sets.pairs, sets.pairCount);
        sets.endsAtMark = choice++ % 4 != 3;
        for (std::size_t offset = 0; offset < windowSize; offset += 7) {
          for (std::size_t count :
               {std::size_t{1}, std::size_t{2}, std::size_t{17}, std::size_t{64}}) {
            for (BatchStart start : {BatchStart{false, false}, BatchStart{true, false},
                                     BatchStart{false, true}, BatchStart{true, true}}) {
              EXPECT_EQ(pathThatDiffers(bytes.data() + offset, count, start, sets), "")
                  << "offset " << offset << ", " << count << " windows, " << starts.size() << "/"
                  << anywhere.size() << " members, " << sets.pairCount << " pairs (mirrored "
                  << sets.mirroredPairs << ", beside high bytes " << sets.pairsBesideHighBytes
                  << "), ends at a mark " << sets.endsAtMark << ", start " << start.afterLineFeed
                  << start.openLoud;
            }
          }
        }
      }
    }
  }
}

// The coarser test of mirrored pairs stands only for pairs of a byte from 0x40 to 0x7F
// and one from 0x80 up.
TEST(Kernels, TakePairsForBytesBesideHighOnesOnlyWhereEachIs) {
  const std::vector<int> letters = {'A', 'z', 0x40, 0x7F}, high = {0x80, 0xA8, 0xFF};
  const struct {
    std::vector<int> first, second;
    bool beside;
  } cases[] = {
      {letters, high, true},      {high, letters, true},    {{}, high, true},
      {{0x3F, 'a'}, high, false}, {letters, {0x7F}, false}, {high, high, false},
      {{'a', 0x80}, high, false},
  };
  // Each case beside a pair that is, first and second.
  const BytePair good{setOf(letters), setOf(high)};
  for (const auto& one : cases) {
    const BytePair tested{setOf(one.first), setOf(one.second)};
    BytePair before[mostPairs] = {tested, good}, after[mostPairs] = {good, tested};
    EXPECT_EQ(arePairsBesideHighBytes(before, 2), one.beside)
        << one.first.size() << " firsts, " << one.second.size() << " seconds";
    EXPECT_EQ(arePairsBesideHighBytes(after, 2), one.beside)
        << one.first.size() << " firsts, " << one.second.size() << " seconds, second pair";
  }
  BytePair mixed[mostPairs] = {BytePair{setOf(letters), setOf(high)},
                               BytePair{setOf(high), setOf(letters)}};
  EXPECT_TRUE(arePairsBesideHighBytes(mixed, 2));
}

// A dictionary's flag runs and fields: "/", stops, flags and fields in short entries,
// and entries that cross windows and batches, with every way a batch can start in a run.
TEST(Kernels, FindTheFlagRunsAndFieldsOfTheByteModelOnEveryPath) {
  std::mt19937 random(7);
  // Single bytes, or the pieces of entries with fields, drawn at random.
  const std::vector<std::string> alphabets[] = {
      {"a", "b", "/", "/", "A", "B", " ", "\t", "\n", "\n", "A", "A", "B", "\r\n", "\r"},
      {std::string(300, 'A'), "/", "\n", " ", "\t", "b", "B", "/ "},
      {"A", "B", "/", "\n", "x", "\t", " ", "\r\n", "/\r\n"},
      {"A/B", " po:x", " st:", "\tsa:y", "\r\n", "ab:", " ph:", "\n", ":", " ds: ", "xy:z", " \t",
       "/", " po:x\r\n", "\tst:\r", " is:\n", "\tpo:y", "w"},
      {}};  // FLAG num's numerals
  bool outside[256];
  for (bool& byte : outside) byte = true;
  for (unsigned char flag : {'A', 'B', '/', '\n', '\t', ':', 'p', 'o'}) outside[flag] = false;
  std::vector<int> many;
  for (int byte = 0x80; byte < 0x100; byte += 5) many.push_back(byte);
  const std::vector<std::vector<int>> anywheres = {{}, {' ', '\t'}, many};
  const std::vector<std::vector<int>> starts = {{'\n', '\r', '\t'}, many};
  // FLAG num: 1, 7, 12, 80, 99, 123 and 65535 defined; the kernels with look-ups test
  // those of one and two digits by their tables, tens of 8 and 9 in the second.
  std::vector<std::uint64_t> numbers(65536 / 64, 0);
  for (std::uint32_t number : {1u, 7u, 12u, 80u, 99u, 123u, 65535u})
    numbers[number / 64] |= std::uint64_t{1} << (number % 64);
  bool outsideNumerals[256];
  for (int byte = 0; byte < 256; ++byte)
    outsideNumerals[byte] =
        !((byte >= '0' && byte <= '9') || byte == ',' || byte == '\n' || byte == '\t');
  const std::vector<std::string> numerals = {
      "w/",    "1",  "12", "123456", ",",     ",,", "/",    "\n",  "\t",
      " ",     "7",  "0",  "65535",  "99999", "a",  "\r\n", "123", "x/1,7\n",
      " po:x", "80", "8",  "89",     "99",    "9",  "07",   "01",  "90"};
  int alphabet = 0;
  for (const std::vector<std::string>& given : alphabets) {
    // The last alphabet is read a second time as FLAG num's.
    bool asNumbers = alphabet++ == 4;
    const std::vector<std::string>& pieces = asNumbers ? numerals : given;
    std::string bytes;
    while (bytes.size() < batchWindows * windowSize + windowSize)
      bytes += pieces[random() % pieces.size()];
    // A comma that ends every window: its next digit lies past the batch that the window
    // may end.
    for (std::size_t end = windowSize; asNumbers && end < bytes.size(); end += windowSize)
      bytes.replace(end - 3, 4, "/1,2");
    for (const auto& anywhere : anywheres) {
      for (const auto& start : starts) {
        ScanSets sets;
        sets.starts = setOf(start);
        sets.anywhere = setOf(anywhere);
        // The flag runs alone, the fields alone, and both.
        int kinds = 1 + static_cast<int>(random() % 3);
        sets.flagRuns = (kinds & 1) != 0;
        sets.outsideFlags = makeByteSet(asNumbers ? outsideNumerals : outside);
        sets.numbers = asNumbers ? numbers.data() : nullptr;
        if (asNumbers) sets.shortNumbers = makeShortNumbers(numbers.data());
        sets.fieldStarts = (kinds & 2) != 0;
        findFieldCodeClasses(sets.codeFirsts, sets.codeSeconds);
        for (std::size_t offset = 0; offset < windowSize; offset += 13) {
          for (std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            for (int way = 0; way < 16; ++way) {
              FlagRunState run{(way & 1) != 0, (way & 2) != 0, (way & 8) != 0};
              BatchStart begin{(way & 4) != 0, false, run};
              EXPECT_EQ(pathThatDiffers(bytes.data() + offset, count, begin, sets), "")
                  << "offset " << offset << ", " << count << " windows, start " << way << ", "
                  << anywhere.size() << " anywhere";
            }
          }
        }
      }
    }
  }
}

TEST(Kernels, TwoNibbleTablesServeSetsOfAtMostEightDifferentRows) {
  std::vector<int> eight, nine;
  for (int high = 0; high < 9; ++high) (high < 8 ? eight : nine).push_back(high << 4 | high);
  nine.insert(nine.end(), eight.begin(), eight.end());
  // Rows that repeat share a bit: the capitals of Windows-1251 and English.
  std::vector<int> capitals = {0xA8};
  for (int byte = 'A'; byte <= 'Z'; ++byte) capitals.push_back(byte);
  for (int byte = 0xC0; byte <= 0xDF; ++byte) capitals.push_back(byte);
  EXPECT_TRUE(setOf(eight).twoTablesSuffice);
  EXPECT_FALSE(setOf(nine).twoTablesSuffice);
  EXPECT_TRUE(setOf(capitals).twoTablesSuffice);
}

TEST(ByteScan, ReadsStopAtTheFirstEndMarkAndCountTheLineFeedsBefore) {
  std::string bytes;
  for (int index = 0; index < 70000; ++index) bytes += (index % 7 == 0) ? '\n' : 'a';
  for (std::size_t mark : {std::size_t{0}, std::size_t{15}, std::size_t{64}, std::size_t{8191},
                           std::size_t{40000}, bytes.size()}) {
    std::string read = bytes;
    if (mark < read.size()) read[mark] = 0x1A, read[read.size() - 1] = 0x1A;
    std::size_t lineFeeds = 0;
    for (std::size_t index = 0; index < mark && index < read.size(); ++index)
      lineFeeds += read[index] == '\n';
    for (ScanPath path : builtScanPaths()) {
      if (!runsScanPath(path)) continue;
      for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{33}}) {
        if (offset > mark) continue;
        std::size_t before = 0;
        for (std::size_t index = 0; index < offset; ++index) before += read[index] == '\n';
        ReadText text = readScanner(path)(read.data() + offset, read.size() - offset);
        EXPECT_EQ(text.length, (mark < read.size() ? mark : read.size()) - offset)
            << scanPathName(path) << ", mark " << mark << ", offset " << offset;
        EXPECT_EQ(text.lineFeeds, lineFeeds - before) << scanPathName(path) << ", mark " << mark;
      }
    }
  }
}

TEST(ByteScan, EveryPathCountsEveryOccurrenceAtAnyAlignment) {
  std::string bytes;
  for (int index = 0; index < 70000; ++index) bytes += (index % 7 == 0) ? '\n' : 'a';
  for (ScanPath path : builtScanPaths()) {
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

// Each path finds a control byte wherever it stands in a long range, in a window or in
// the bytes after the last one, and every byte value is one exactly as the class says.
TEST(ByteScan, EveryPathFindsAControlByteAtEveryPlace) {
  for (ScanPath path : builtScanPaths()) {
    if (!runsScanPath(path)) continue;
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t place : {0, 1, 31, 63, 64, 100, 127, 128, 150}) {
        // High bytes and blanks around it, which are no control bytes; a short end puts
        // the byte after the last whole window where it stands past 64.
        for (const std::string& end : {std::string(" \x80 ~"), std::string(70, ' ')}) {
          std::string bytes = std::string(place, '\xE0') + static_cast<char>(byte) + end;
          bool expected = isControlByte(static_cast<unsigned char>(byte));
          EXPECT_EQ(controlFinder(path)(bytes.data(), bytes.size()), expected)
              << scanPathName(path) << ", byte 0x" << std::hex << byte << " at " << std::dec
              << place << " of " << bytes.size();
          EXPECT_FALSE(controlFinder(path)(bytes.data(), place)) << scanPathName(path);
        }
      }
    }
  }
}

// Each path finds an English letter beside a byte above 0x7F, either way round, at
// every place across the windows and the bytes after them, and no pair where a blank
// stands between; the letters' bounds (@, [, `, {) are no letters.
TEST(ByteScan, EveryPathFindsALetterBesideAHighByteAtEveryPlace) {
  const std::string pairs[] = {"a\x80", "\xFFz", "A\xC0", "\xE0Z"};
  const std::string apart[] = {"a \x80", "@\x80", "\xFF[", "`\xC0", "\xE0{", "\x7Fz", "z\x7F"};
  for (ScanPath path : builtScanPaths()) {
    if (!runsScanPath(path)) continue;
    for (std::size_t place = 0; place < 140; ++place) {
      for (std::size_t after : {std::size_t{3}, std::size_t{70}}) {
        auto around = [&](const std::string& middle) {
          return std::string(place, '5') + middle + std::string(after, ' ');
        };
        for (const std::string& pair : pairs) {
          std::string bytes = around(pair);
          EXPECT_TRUE(letterPairFinder(path)(bytes.data(), bytes.size()))
              << scanPathName(path) << " at " << place << " of " << bytes.size();
        }
        for (const std::string& none : apart) {
          std::string bytes = around(none);
          EXPECT_FALSE(letterPairFinder(path)(bytes.data(), bytes.size()))
              << scanPathName(path) << " at " << place << " of " << bytes.size();
        }
      }
    }
  }
}

TEST(ByteScan, FindsTheLastByteAtAnyAlignmentAndLength) {
  std::string bytes(300, 'a');
  for (std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{100}}) {
    bytes[at] = '\n';
  }
  for (std::size_t offset = 0; offset < 20; ++offset) {
    for (std::size_t length = 0; offset + length <= bytes.size(); ++length) {
      const char* expected = nullptr;
      for (std::size_t index = offset; index < offset + length; ++index) {
        if (bytes[index] == '\n') expected = bytes.data() + index;
      }
      for (ScanPath path : builtScanPaths()) {
        if (!runsScanPath(path)) continue;
        EXPECT_EQ(lastByteFinder(path)(bytes.data() + offset, length, '\n'), expected)
            << scanPathName(path) << ", offset " << offset << ", length " << length;
      }
      EXPECT_EQ(findLastByte(bytes.data() + offset, length, '\n'), expected);
    }
  }
}

}  // namespace
