#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/rules/rule_plan.h"

namespace {

// A one-line chunk of `line`, whose LF, if any, is its line end.
Chunk chunkOf(const std::string& line) {
  bool hasLineFeed = !line.empty() && line.back() == '\n';
  return Chunk{line.data(), line.size() - (hasLineFeed ? 1 : 0), hasLineFeed, true};
}

// The rules that hold for a one-line chunk, as their option letters in table order.
std::string heldLetters(const char* options, const std::string& line,
                        InputEncoding encoding = InputEncoding::Classic1251) {
  CheckSettings settings;
  settings.encoding = encoding;
  for (const char* option = options; *option != '\0'; ++option) {
    applyRuleCharacter(static_cast<unsigned char>(*option), settings.rules);
  }
  RulePlan plan(settings);
  RuleSet held = plan.heldRules(chunkOf(line));
  std::string result;
  for (int rule = 0; rule < ruleCount; ++rule) {
    if (held & ruleBit(rule)) result += ruleTable[rule].letter;
  }
  return result;
}

TEST(RulePlan, EachRuleHoldsForItsFirstByte) {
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
  settings.rules.on[ruleIndex('$')] = true;
  EXPECT_FALSE(RulePlan(settings).reportsNothing());
  CheckSettings markerOnly;
  markerOnly.rules.on[ruleIndex('s')] = true;
  EXPECT_FALSE(RulePlan(markerOnly).reportsNothing());
}

// In UTF-8 a letter rule reads the first character whole: each of two bytes, which the
// plan looks up, holds the rule exactly where the rule's class of characters says.
TEST(RulePlan, EachLetterRuleHoldsForEveryTwoByteCharacterAsItsClassSays) {
  for (int rule = 0; rule < ruleCount; ++rule) {
    const RuleRow& row = ruleTable[rule];
    if (row.characterClass == nullptr) continue;
    const char options[] = {row.letter, '\0'};
    for (std::uint32_t code = 0x80; code < 0x800; ++code) {
      std::string line{static_cast<char>(0xC0 | (code >> 6)),
                       static_cast<char>(0x80 | (code & 0x3F)), 'x', '\n'};
      bool holds = row.characterClass(code) != row.has(negated);
      ASSERT_EQ(heldLetters(options, line, InputEncoding::Utf8), holds ? options : "")
          << row.letter << " on U+" << std::hex << code;
    }
  }
}

}  // namespace
