// What a rule is: one row per option character, in the order in which the rules are
// tested and their labels printed. Everything else about the rules is derived from it.
//
// A new first-byte rule is one row here (a letter and its partner, both ways round)
// and one byte class in predicates.h.
#pragma once

#include "chunk_reader.h"
#include "predicates.h"

struct RuleRow {
  char letter;
  char partner;                           // the letter that this one switches off, or 0
  const char* label;                      // printed after " + " when the rule holds
  bool (*byteClass)(unsigned char byte);  // a first-byte rule: the class tested
  bool (*chunkTest)(const Chunk& chunk);  // a rule of the whole chunk: its test
  bool negated;                           // holds when the test does not
  bool translated;                        // the first byte is read in the input code page
  bool needsAt;                           // the test can only hold for a chunk with an "@"
};

inline constexpr RuleRow ruleTable[] = {
    {'C', 'c', "uppecase", isUpperLetter, nullptr, false, true, false},
    {'c', 'C', "lowercase", isLowerLetter, nullptr, false, true, false},
    {'E', 'e', "english letter", isEnglishLetter, nullptr, false, false, false},
    {'e', 'E', "non-english letter", isEnglishLetter, nullptr, true, false, false},
    {'R', 'r', "russian letter", isRussianLetter, nullptr, false, true, false},
    {'r', 'R', "non-russian letter", isRussianLetter, nullptr, true, true, false},
    {'L', 'l', "letter", isLetter, nullptr, false, true, false},
    {'l', 'L', "non letter", isLetter, nullptr, true, true, false},
    {'W', 'w', "whitespace", isBlank, nullptr, false, false, false},
    {'w', 'W', "non whitespace", isBlank, nullptr, true, false, false},
    {'A', 'a', "apostrophe", isApostrophe, nullptr, false, false, false},
    {'a', 'A', "non apostrophe", isApostrophe, nullptr, true, false, false},
    {'Q', 'q', "quotation", isQuotationSign, nullptr, false, false, false},
    {'q', 'Q', "non quotation", isQuotationSign, nullptr, true, false, false},
    {'H', 'h', "hyphen", isHyphen, nullptr, false, false, false},
    {'h', 'H', "non hyphen", isHyphen, nullptr, true, false, false},
    {'U', 'u', "underline", isUnderline, nullptr, false, false, false},
    {'u', 'U', "non underline", isUnderline, nullptr, true, false, false},
    {'M', 'm', "chr. marker", nullptr, hasCharMarker, false, false, true},
    {'m', 'M', "non chr. marker", nullptr, hasCharMarker, true, false, true},
    {'S', 's', "str. marker", nullptr, hasStringMarker, false, false, true},
    {'s', 'S', "non str. marker", nullptr, hasStringMarker, true, false, true},
    // Last, so that its label comes last: it is printed for every chunk that fills the
    // buffer, whether $ is on or not; $ only makes such a chunk reported.
    {'$', 0, "exceed size", nullptr, fillsBuffer, false, false, false},
};

constexpr int ruleCount = static_cast<int>(sizeof ruleTable / sizeof ruleTable[0]);
static_assert(ruleCount <= 32, "a rule is one bit of a 32-bit set");

// The row of a rule character, or -1 for a character that is none.
constexpr int ruleIndex(unsigned char character) {
  for (int index = 0; index < ruleCount; ++index) {
    if (static_cast<unsigned char>(ruleTable[index].letter) == character) return index;
  }
  return -1;
}

constexpr int overLongRule = ruleIndex('$');
static_assert(overLongRule == ruleCount - 1, "the over-long label is printed last");

// One switch per rule, all off at start; partners are never on together.
struct ReportRules {
  bool on[ruleCount];
};

// Applies one option character to the switches; false for a character that is no rule's.
bool applyRuleCharacter(unsigned char character, ReportRules& rules);
