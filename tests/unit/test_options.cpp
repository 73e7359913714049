/*
 * Checks how option words turn into rule switches and an input encoding, which words are refused,
 * and which ask for help. Sequences of words run through one helper that applies them to shared
 * settings and returns a snapshot, with the switches flattened to a string for comparison. Refused
 * words are tried on fresh settings instead, so a leftover switch would show.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

// The switches that are on, as their option characters in table order.
std::string switchesOn(const ReportRules& rules) {
  std::string on;
  for (int index = 0; index < ruleCount; ++index) {
    if (rules.on[index]) on += ruleTable[index].letter;
  }
  return on;
}

struct Applied {
  bool accepted;
  std::string on;
  InputEncoding encoding;
};

// The words share one settings object, so a later word can undo an earlier one: "-C" then "-c"
// leaves just "c". The first refused word ends the run, and the snapshot holds what was set up to
// then.
Applied applyAll(std::vector<const char*> words) {
  CheckSettings settings;
  for (const char* word : words) {
    if (!applyOptionWord(word, settings))
      return {false, switchesOn(settings.rules), settings.encoding};
  }
  return {true, switchesOn(settings.rules), settings.encoding};
}

TEST(OptionWords, SwitchRulesAndTheirPartners) {
  struct Case {
    std::vector<const char*> words;
    std::string on;
  };
  // Expected strings follow the table, not the typing: "-xyz-!" gives "zx", as y, the inner hyphen
  // and ! switch nothing on yet do not get the word refused.
  const std::vector<Case> cases = {
      {{"-C"}, "C"},
      {{"-Cc"}, "c"},
      {{"-C", "-c"}, "c"},
      {{"-cC"}, "C"},
      {{"-CE"}, "CE"},
      {{"-$", "-C"}, "C$"},
      {{"-$Cc$"}, "c$"},
      {{"-?"}, ""},
      {{"-yjo-!"}, ""},
      {{"-xyz-!"}, "zx"},
      {{"-VTtNnZzKk", "-XxB"}, "VtnzkxB"},
      {{"-AaQqHhUuMm"}, "aqhum"},
      {{"-SsWwLlRrEe"}, "erlws"},
      {{"-CERLWAQHUM", "-S"}, "CERLWAQHUMS"},
  };
  for (const Case& c : cases) {
    Applied applied = applyAll(c.words);
    EXPECT_TRUE(applied.accepted) << c.words[0];
    EXPECT_EQ(applied.on, c.on) << c.words[0];
  }
}

TEST(OptionWords, RejectMalformedWords) {
  // The length counts the hyphen: "-CcEeRrLlWwQ" has 12 characters and is refused, while
  // "-CERLWAQHUM" above has 11 and passes.
  const char* const malformed[] = {
      "-", "", "C", "?", "/?", "x-C", "-CcEeRrLlWwQ", "--------------"};
  for (const char* word : malformed) {
    CheckSettings settings;
    EXPECT_FALSE(applyOptionWord(word, settings)) << "[" << word << "]";
    EXPECT_EQ(switchesOn(settings.rules), "") << "nothing applied from [" << word << "]";
  }
  CheckSettings settings;
  EXPECT_TRUE(applyOptionWord("-CcEeRrLlW", settings));  // 11 characters
}

TEST(OptionWords, LastEncodingCharacterWins) {
  struct Case {
    std::vector<const char*> words;
    InputEncoding encoding;
  };
  // Each word starts again from Classic1251, so "-C" after "-@" drops Classic866. Within a word,
  // rule characters keep the encoding ("-@C"), but unknown ones reset it ("-@y").
  const std::vector<Case> cases = {
      {{"-@"}, InputEncoding::Classic866},         {{"-C@"}, InputEncoding::Classic866},
      {{"-@C"}, InputEncoding::Classic866},        {{"-#"}, InputEncoding::ClassicKoi8},
      {{"-#@"}, InputEncoding::Classic866},        {{"-@#"}, InputEncoding::ClassicKoi8},
      {{"-@", "-C"}, InputEncoding::Classic1251}, {{"-@y"}, InputEncoding::Classic1251},
      {{"-@?"}, InputEncoding::Classic1251},      {{"-@-R"}, InputEncoding::Classic1251},
      {{"-@$"}, InputEncoding::Classic866},        {{"-@\xC0"}, InputEncoding::Classic1251},
      {{"-#", "-R@"}, InputEncoding::Classic866},  {{"-8"}, InputEncoding::Utf8},
      {{"-C8"}, InputEncoding::Utf8},         {{"-8", "-C"}, InputEncoding::Classic1251},
      {{"-8x"}, InputEncoding::Utf8},         {{"-8V@"}, InputEncoding::Classic866},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(applyAll(c.words).encoding, c.encoding) << c.words.back();
  }
}

TEST(HelpWords, MatchByteForByte) {
  EXPECT_TRUE(isHelpWord("?"));
  EXPECT_TRUE(isHelpWord("/?"));
  EXPECT_TRUE(isHelpWord("-?"));
  // The whole word must match, so a trailing space or an extra letter is enough to fail.
  for (const char* other : {"??", "/? ", "-?C", "", "/", "\\?"}) {
    EXPECT_FALSE(isHelpWord(other)) << "[" << other << "]";
  }
}

}  // namespace
