// Owns the rules of an .aff's own faults, which its read found line by line.
#include "affix_rules.h"

#include "report_rules.h"

// A line longer than the buffer arrives as several chunks, and only its first can hold, so one
// fault gives one entry. The flag must be updated before any return: a chunk that does not
// complete its line makes the next one a continuation, which passes. Chunks must therefore come in
// file order, none left out.
Verdict AffixCheck::judges(const JudgedLine& line, EntryFacts&) {
  bool starts = startsLine_;
  startsLine_ = line.chunk.completesLine;
  if (!starts || faults_ == nullptr) return Verdict::passes;
  return faults_->holds(line.number, fault_) ? Verdict::holds : Verdict::passes;
}

// Asks for this rule's own fault only; the answer is 0 where the file has no fault list.
std::int64_t AffixCheck::knownLineFrom(std::int64_t number) {
  return faults_ != nullptr ? faults_->nextLine(number, fault_) : 0;
}

namespace {

// Fixes the fault at compile time, so that each rule can be built from the file's facts alone, as
// the factories below do. The judging stays in AffixCheck.
template <AffixFault fault>
class OneAffixCheck : public AffixCheck {
 public:
  explicit OneAffixCheck(const FileFacts& facts) : AffixCheck(facts, fault) {}
};

}  // namespace

FileRule* makeWrongAffixCount(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::wrongAffixCount>>(room, facts);
}
FileRule* makeFlagDefinedTwice(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::flagDefinedTwice>>(room, facts);
}
FileRule* makeBadCondition(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::badCondition>>(room, facts);
}
FileRule* makeBadAffixFlag(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::badAffixFlag>>(room, facts);
}
FileRule* makeWrongTableCount(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::wrongTableCount>>(room, facts);
}
FileRule* makeBadValue(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::badValue>>(room, facts);
}
FileRule* makeNulByte(FileRuleRoom& room, const FileFacts& facts) {
  return buildFileRule<OneAffixCheck<AffixFault::nulByte>>(room, facts);
}
