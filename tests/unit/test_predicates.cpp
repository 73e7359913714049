#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "check/core/bytes.h"
#include "check/rules/predicates.h"

namespace {

struct Range {
  int first, last;
};

// The byte values in the ranges, as the class table lists them.
std::set<int> valuesOf(std::vector<Range> ranges) {
  std::set<int> values;
  for (const Range& range : ranges) {
    for (int value = range.first; value <= range.last; ++value) values.insert(value);
  }
  return values;
}

TEST(ByteClasses, HoldExactlyForTheListedRanges) {
  struct Case {
    const char* name;
    bool (*predicate)(unsigned char);
    std::set<int> members;
  };
  const std::vector<Case> cases = {
      {"isUpperLetter", isUpperLetter, valuesOf({{0x41, 0x5A}, {0xC0, 0xDF}, {0xA8, 0xA8}})},
      {"isLowerLetter", isLowerLetter, valuesOf({{0x61, 0x7A}, {0xE0, 0xFF}, {0xB8, 0xB8}})},
      {"isEnglishLetter", isEnglishLetter, valuesOf({{0x41, 0x5A}, {0x61, 0x7A}})},
      {"isRussianLetter", isRussianLetter, valuesOf({{0xC0, 0xFF}, {0xA8, 0xA8}, {0xB8, 0xB8}})},
      {"isLetter", isLetter,
       valuesOf({{0x41, 0x5A}, {0x61, 0x7A}, {0xC0, 0xFF}, {0xA8, 0xA8}, {0xB8, 0xB8}})},
      {"isBlank", isBlank, {0x20, 0x09}},
      {"isApostrophe", isApostrophe, {0x27}},
      {"isQuotationSign", isQuotationSign, {0x22}},
      {"isHyphen", isHyphen, {0x2D}},
      {"isUnderline", isUnderline, {0x5F}},
  };
  for (const Case& c : cases) {
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(c.predicate(static_cast<unsigned char>(byte)), c.members.count(byte) == 1)
          << c.name << "(0x" << std::hex << byte << ")";
    }
  }
}

// A chunk of `bytes` as translated: an LF at its end is its line end.
Chunk chunkOf(const std::string& bytes, bool completesLine = true) {
  bool hasLineFeed = !bytes.empty() && bytes.back() == '\n';
  return Chunk{bytes.data(), bytes.size() - (hasLineFeed ? 1 : 0), hasLineFeed, completesLine};
}

TEST(ChunkPredicates, FindMarkersAnywhereInTheChunk) {
  struct Case {
    std::string bytes;
    bool charMarker, stringMarker;
  };
  const std::vector<Case> cases = {
      {"word\n", false, false},
      {"@\n", true, false},
      {"a@#$b\n", true, true},
      {"@@#$\n", true, true},
      {"@#\n", true, false},
      {"@# $\n", true, false},
      {"$#@\n", true, false},
      {"ends in @#$", true, true},
      {std::string("a\0@#$\n", 6), true, true},  // markers behind a NUL count too
      {std::string("@\0#$\n", 5), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasCharMarker(chunkOf(c.bytes)), c.charMarker) << c.bytes;
    EXPECT_EQ(hasStringMarker(chunkOf(c.bytes)), c.stringMarker) << c.bytes;
  }
}

TEST(ChunkPredicates, FillsBufferOnlyForAPartOfALine) {
  std::string full(chunkCapacity, 'x');
  EXPECT_TRUE(fillsBuffer(chunkOf(full, false)));
  EXPECT_FALSE(fillsBuffer(chunkOf(full, true)));
  EXPECT_FALSE(fillsBuffer(chunkOf(std::string(chunkCapacity - 1, 'x') + "\n")));
}

// X's exact test in a code page finds a word of both scripts wherever it stands in its
// line, across every eight-byte word of it, and nothing in words of one script.
TEST(ChunkPredicates, MixOfScriptsInACodePageIsFoundAtEveryPlace) {
  struct Case {
    std::string word;
    bool mixes;
  };
  const Case cases[] = {
      {"\xE1"
       "a",
       true},
      {"a"
       "\xE1",
       true},
      {"\xE1\xE2"
       "bc"
       "\xEF",
       true},
      {"\xE1\xE2\xEF", false},
      {"abc", false},
      {"\xE1"
       "-a",
       false},
      {"\xE1"
       "1a",
       false},
      {"\xE1"
       "@",
       false},
      {"a"
       "\x98",
       false},
  };
  for (const Case& c : cases) {
    for (std::size_t place = 0; place < 20; ++place) {
      std::string line = std::string(place, '.') + c.word + " ab \xE6\xF1";
      EXPECT_EQ(mixesScripts(chunkOf(line), InputEncoding::Classic1251), c.mixes)
          << ::testing::PrintToString(c.word) << " at " << place;
    }
  }
}

// K's test finds a control byte wherever it stands in a long line, and every byte value
// is a control byte exactly as the class says.
TEST(ChunkPredicates, ControlByteIsFoundAtEveryPlace) {
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t place : {0, 1, 7, 8, 15, 16, 17, 31, 40}) {
      std::string line =
          std::string(place, 'a') + static_cast<char>(byte) + std::string(20, '\xE0');
      EXPECT_EQ(hasControlByte(chunkOf(line, true), InputEncoding::Classic1251),
                isControlByte(static_cast<unsigned char>(byte)))
          << "byte 0x" << std::hex << byte << " at " << std::dec << place;
    }
  }
}

// The eight-bytes-a-turn search for a word's end stops at the first blank or tab at
// every place, whatever byte value stands before it, and never reads past the count.
TEST(ChunkPredicates, BlankIsFoundAtEveryPlace) {
  for (int byte = 0; byte < 256; ++byte) {
    bool ends = byte == ' ' || byte == '\t';
    for (std::size_t place = 0; place < 20; ++place) {
      std::string text = std::string(place, 'a') + static_cast<char>(byte) + "b c";
      std::size_t expected = ends ? place : place + 2;
      EXPECT_EQ(findBlank(text.data(), text.size(), 0), expected)
          << "byte 0x" << std::hex << byte << " at " << std::dec << place;
      // Cut before the byte, the text has no blank: the search ends at the count.
      EXPECT_EQ(findBlank(text.data(), place, 0), place);
      EXPECT_EQ(findBlank(text.data(), text.size(), place + 1), place + 2);
    }
  }
}

// Every byte at every place of texts of 8 to 64 bytes, beside blanks, tabs and bytes
// that differ from them by one bit; the bytes past the count are blanks, which must
// not show.
TEST(ChunkPredicates, BlankBitsMarkEachBlankAndTabWithinTheCount) {
  const char neighbours[] = {' ', '\t', '!', '\x08', '\x0A', '\xA0', '\x89', '\0'};
  for (std::size_t count = 8; count <= 64; ++count) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text(count + 8, ' ');
      for (std::size_t at = 0; at < count; ++at) text[at] = neighbours[(at * 7 + byte) % 8];
      text[(static_cast<std::size_t>(byte) * 13) % count] = static_cast<char>(byte);
      std::uint64_t expected = 0;
      for (std::size_t at = 0; at < count; ++at) {
        if (text[at] == ' ' || text[at] == '\t') expected |= std::uint64_t{1} << at;
      }
      EXPECT_EQ(blankBits(text.data(), count), expected)
          << "count " << count << ", byte 0x" << std::hex << byte;
    }
  }
}

// A NUL at every place of texts of every length up to 70, and none; the bytes past the
// count hold NULs, which must not count.
TEST(ChunkPredicates, LengthBeforeNulStopsAtTheFirstNulWithinTheCount) {
  for (std::size_t count = 0; count <= 70; ++count) {
    for (std::size_t nul = 0; nul <= count; ++nul) {
      std::string text(count + 8, '\0');
      for (std::size_t at = 0; at < count; ++at) text[at] = static_cast<char>(0x80 + at % 3);
      if (nul < count) text[nul] = '\0';
      // A byte of 0x01 just above the NUL: a borrow must not make it a second one.
      if (nul + 1 < count) text[nul + 1] = '\x01';
      EXPECT_EQ(lengthBeforeNul(text.data(), count), nul)
          << "count " << count << ", NUL at " << nul;
    }
  }
}

}  // namespace
