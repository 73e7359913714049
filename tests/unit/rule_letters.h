// The rule characters as the program's rule table has them, in its order: the tests
// take the letters from there, never from a list of their own.
#pragma once

#include <string>

#include "check/rules/report_rules.h"

// Every option character of a rule, the over-long rule's $ last; the count check of a
// dictionary has none.
inline std::string ruleCharacters() {
  std::string letters;
  for (const RuleRow& row : ruleTable) {
    if (row.letter != 0) letters += row.letter;
  }
  return letters;
}

// The same without $, which only makes a long line's pieces reported.
inline std::string ruleLetters() {
  std::string letters = ruleCharacters();
  letters.erase(letters.find('$'), 1);
  return letters;
}
