/*
 * Checks the byte predicates over all 256 values, the chunk predicates on small hand-made chunks,
 * and the rule plan on single lines. Byte classes are given as ranges and expanded to sets, so a
 * byte wrongly accepted fails just like one wrongly refused. The plan tests go from option letters
 * through applyRuleCharacter to a RulePlan, whose bit mask heldLetters turns back into letters to
 * compare.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "check/line_checker.h"

namespace {

// Both ends belong to the range, so a single byte is written twice, as in {0xA8, 0xA8}.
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
    // The counter is an int: an unsigned char would wrap from 255 to 0 and never reach 256.
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(c.predicate(static_cast<unsigned char>(byte)), c.members.count(byte) == 1)
          << c.name << "(0x" << std::hex << byte << ")";
    }
  }
}

// Hands the chunk a pointer into `bytes`, so the string must outlive the chunk. The size includes
// the line feed.
Chunk chunkOf(const std::string& bytes, bool completesLine = true) {
  bool endsWithLineFeed = !bytes.empty() && bytes.back() == '\n';
  return Chunk{bytes.data(), bytes.size(), completesLine, endsWithLineFeed};
}

TEST(ChunkPredicates, FindMarkersAnywhereInTheChunk) {
  struct Case {
    std::string bytes;
    bool charMarker, stringMarker;
  };
  // The string marker needs its three bytes adjacent and in order. In "@@#$" the match fails at
  // the first @ and must still be found from the second.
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
  // All three chunks are chunkCapacity bytes long, so size alone cannot decide: only the one that
  // leaves its line incomplete fills the buffer.
  std::string full(chunkCapacity, 'x');
  EXPECT_TRUE(fillsBuffer(chunkOf(full, false)));
  EXPECT_FALSE(fillsBuffer(chunkOf(full, true)));
  EXPECT_FALSE(fillsBuffer(chunkOf(std::string(chunkCapacity - 1, 'x') + "\n")));
}

// The rules that hold for a one-line chunk, as their option letters in table order.
std::string heldLetters(const char* options, const std::string& line,
                        InputEncoding encoding = InputEncoding::Win1251) {
  CheckSettings settings;
  settings.encoding = encoding;
  // Options apply in the order given, so "CcRr" ends with c and r on; neither holds for a Cyrillic
  // capital.
  for (const char* option = options; *option != '\0'; ++option) {
    applyRuleCharacter(static_cast<unsigned char>(*option), settings.rules);
  }
  RulePlan plan(settings);
  std::uint32_t held = plan.heldRules(chunkOf(line));
  // The position of a letter is its rule's bit in the mask: bit 4 is R, bit 5 its partner r. Bits
  // from 22 up are not looked at.
  static const char letters[] = "CcEeRrLlWwAaQqHhUuMmSs";
  std::string result;
  for (int rule = 0; rule < 22; ++rule) {
    if (held & (1u << rule)) result += letters[rule];
  }
  return result;
}

TEST(RulePlan, EachRuleHoldsForItsFirstByte) {
  // Holds both E, e and A, a; the later of each pair wins, so e and a are the ones in force.
  const char* const all = "CEeRLWAaQHUMS";
  struct Case {
    const char* options;
    std::string line;
    std::string held;
  };
  const std::vector<Case> cases = {
      {"CEL", "Abc\n", "CEL"},
      {"cEL", "abc\n", "cEL"},
      {"CR", "\xC0\n", "CR"},     // Cyrillic capital A
      {"CcRr", "\xC0\n", ""},     // the later partner wins
      {"cR", "\xB8\n", "cR"},     // small yo
      {"erlC", "\xAA\n", "erl"},  // other Windows-1251 letters are no letters
      {"erlwaqhumsC", "\n", "erlwaqhums"},
      {"W", " x\n", "W"},
      {"Ww", " x\n", ""},
      {"W", "\tx\n", "W"},
      {"w", "\rx\n", "w"},
      {"AQHU", "'\n", "A"},
      {"AQHU", "\"\n", "Q"},
      {"AQHU", "-\n", "H"},
      {"AQHU", "_\n", "U"},
      {"MS", "x@#$\n", "MS"},
      {"ms", "x@\n", "s"},
      {all, "plain\n", "La"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heldLetters(c.options, c.line), c.held) << c.options << " on " << c.line;
  }
}

TEST(RulePlan, ReportsNothingOnlyWithNoSwitchOn) {
  CheckSettings settings;
  EXPECT_TRUE(RulePlan(settings).reportsNothing());
  settings.rules.dollar = true;
  EXPECT_FALSE(RulePlan(settings).reportsNothing());
  // Fresh settings, since `settings` still has dollar on and would hide the effect of s.
  CheckSettings markerOnly;
  markerOnly.rules.s = true;
  EXPECT_FALSE(RulePlan(markerOnly).reportsNothing());
}

}  // namespace
