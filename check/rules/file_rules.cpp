// Owns the making of one file's whole-file rules and the questions asked of them all.
#include "file_rules.h"

#include <initializer_list>

#include "count_line.h"
#include "duplicates.h"

FileRules::FileRules(RuleSet switchedOn, const FileFacts& facts) {
  // Those that judge lines first, so that a line asks them alone.
  for (bool linesPass : {true, false}) {
    for (int rule = 0; rule < ruleCount; ++rule) {
      const RuleRow& row = ruleTable[rule];
      if ((switchedOn & ruleBit(rule)) == 0 || !row.isWholeFileRule()) continue;
      if (row.judgesLines() != linesPass) continue;
      if (count_ == mostRules) break;  // the table has fewer such rows than rooms
      FileRule* made = row.makeFileRule(rooms_[count_], facts);
      if (linesAhead_ == nullptr) linesAhead_ = made->linesAhead();
      rules_[count_] = made;
      indices_[count_++] = rule;
    }
    if (linesPass) lineRules_ = count_;
  }
}

FileRules::~FileRules() {
  for (int at = 0; at < count_; ++at) rules_[at]->~FileRule();
}

RuleSet FileRules::judgeEnd(const FileEnd& end, EntryFacts& facts) {
  RuleSet held = 0;
  for (int at = 0; at < count_; ++at) {
    if (rules_[at]->holdsAtEnd(end, facts)) held |= ruleBit(indices_[at]);
  }
  return held;
}

std::int64_t FileRules::knownLineFrom(std::int64_t number) const {
  std::int64_t first = 0;
  for (int at = 0; at < lineRules_; ++at) {
    std::int64_t line = rules_[at]->knownLineFrom(number);
    if (line != 0 && (first == 0 || line < first)) first = line;
  }
  return first;
}

std::int64_t FileRules::badFlagLine() const {
  for (int at = 0; at < count_; ++at) {
    if (std::int64_t line = rules_[at]->badFlagLine()) return line;
  }
  return 0;
}
