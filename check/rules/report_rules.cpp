// Owns what an option character does to the rule switches.
#include "report_rules.h"

bool applyRuleCharacter(unsigned char character, ReportRules& rules) {
  int index = ruleIndex(character);
  if (index < 0) return false;
  rules.on[index] = true;
  if (ruleTable[index].partner != 0) {
    rules.on[ruleIndex(static_cast<unsigned char>(ruleTable[index].partner))] = false;
  }
  return true;
}
