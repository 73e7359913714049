// The whole-file rules of one file: an object for each that is switched on, built when
// the file begins, asked of its lines in order and at its end.
#pragma once

#include "file_memory.h"
#include "file_rule.h"
#include "report_rules.h"

class FileRules {
 public:
  // The rules of `switchedOn` that have a maker.
  FileRules(RuleSet switchedOn, const FileFacts& facts);
  ~FileRules();
  FileRules(const FileRules&) = delete;
  FileRules& operator=(const FileRules&) = delete;

  // The rules that hold for the line; `facts` gets what their entries carry.
  RuleSet judge(const JudgedLine& line, EntryFacts& facts) {
    RuleSet held = 0;
    for (int at = 0; at < lineRules_; ++at) {
      Verdict verdict = rules_[at]->judges(line, facts);
      if (verdict == Verdict::holds) held |= ruleBit(indices_[at]);
      if (verdict == Verdict::outOfMemory) outOfMemory_ = true;
    }
    return held;
  }
  // The rules that hold when the text has ended.
  RuleSet judgeEnd(const FileEnd& end, EntryFacts& facts);
  // True once a rule's memory ran out: the file's check ends.
  bool outOfMemory() const { return outOfMemory_; }
  // The first line numbered `number` or later that a rule knows it may hold for, or 0.
  std::int64_t knownLineFrom(std::int64_t number) const;
  // The first rule that judges lines, or null.
  FileRule* firstLineRule() const { return lineRules_ > 0 ? rules_[0] : nullptr; }
  // The table that the lines ahead are told to, or null.
  LinesAhead* linesAhead() const { return linesAhead_; }
  std::int64_t badFlagLine() const;

 private:
  static constexpr int mostRules = 8;
  FileRuleRoom rooms_[mostRules];
  FileRule* rules_[mostRules];
  int indices_[mostRules];
  int count_ = 0;
  int lineRules_ = 0;  // the first ones, which judge lines; the rest judge the end only
  LinesAhead* linesAhead_ = nullptr;
  bool outOfMemory_ = false;
};
