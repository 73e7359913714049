#include "rule_plan.h"

#include "byte_scan.h"
#include "predicates.h"

namespace {

// Whether a first-byte rule holds for a chunk that begins with `byte`.
bool holdsForFirstByte(const RuleRow& rule, unsigned char byte, InputEncoding encoding) {
  unsigned char tested = rule.translated ? toWin1251(byte, encoding) : byte;
  return rule.byteClass(tested) != rule.negated;
}

}  // namespace

RulePlan::RulePlan(const CheckSettings& settings, ScanPath scanPath) {
  for (int rule = 0; rule < ruleCount; ++rule) {
    if (!settings.rules.on[rule]) continue;
    switchedOn_ |= ruleBit(rule);
    const RuleRow& row = ruleTable[rule];
    if (row.chunkTest != nullptr && rule != overLongRule) {
      chunkRules_ |= ruleBit(rule);
      if (row.needsAt && !row.negated) needAt_ |= ruleBit(rule);
    }
  }
  // The class tests run once per byte value here, not once per chunk.
  for (int byte = 0; byte < 256; ++byte) {
    RuleSet held = 0;
    for (int rule = 0; rule < ruleCount; ++rule) {
      const RuleRow& row = ruleTable[rule];
      if ((switchedOn_ & ruleBit(rule)) != 0 && row.byteClass != nullptr &&
          holdsForFirstByte(row, static_cast<unsigned char>(byte), settings.encoding)) {
        held |= ruleBit(rule);
      }
    }
    firstByteRules_[byte] = held;
  }
  bool candidate[256];
  for (int byte = 0; byte < 256; ++byte) candidate[byte] = firstByteRules_[byte] != 0;
  // A line that is only CR LF starts with CR in the file but with LF as translated.
  if (candidate[0x0A]) candidate[0x0D] = true;
  candidates_ = makeByteSet(candidate);
  // An "@" matters to the walk only where a marker rule is on.
  classifier_ = windowClassifier(scanPath, chunkRules_ != 0);
}

RuleSet RulePlan::heldRules(const Chunk& chunk) const {
  return heldRules(chunk, chunkRules_ != 0 && hasCharMarker(chunk));
}

RuleSet RulePlan::chunkRulesHeld(const Chunk& chunk, bool holdsAt) const {
  RuleSet held = 0;
  for (RuleSet rules = chunkRules_; rules != 0; rules &= rules - 1) {
    int rule = lowestBit(rules);
    const RuleRow& row = ruleTable[rule];
    bool passes = (holdsAt || !row.needsAt) && row.chunkTest(chunk);
    if (passes != row.negated) held |= ruleBit(rule);
  }
  return held;
}
