// Owns the turning of the switched-on rules into tables, sets and the choice of walk.
#include "rule_plan.h"

#include <cstring>
#include <initializer_list>

#include "check/hunspell/entry_faults.h"
#include "check/text/utf8.h"
#include "predicates.h"

namespace {

// Whether a first-byte rule holds for a first character whose Windows-1251 code, or
// byte as it is, is `code`.
bool holdsForCode(const RuleRow& rule, unsigned char code) {
  return rule.byteClass(code) != rule.has(negated);
}

// Whether a letter rule holds for a first character decoded into `codePoint`.
bool holdsForCodePoint(const RuleRow& rule, std::uint32_t codePoint) {
  return rule.characterClass(codePoint) != rule.has(negated);
}

// Whether a negated rule holds for every chunk without a byte that its test needs: the
// test of the whole chunk, not of its line end or of the text's first or last bytes.
bool isQuietRule(const RuleRow& row) {
  return row.has(negated) && row.needsAByte() && !row.has(endsLine) && !row.has(firstChunkOnly) &&
         !row.has(lastBytesOnly);
}

// The switched-on first-byte rules that hold for a first byte `code`; those that read
// the code page get it through toWin1251, or decoded in a decoded encoding, or, with
// `letters` false, are left out.
RuleSet firstByteRulesFor(RuleSet switchedOn, unsigned char code, InputEncoding encoding,
                          bool letters, bool others) {
  RuleSet held = 0;
  for (int rule = 0; rule < ruleCount; ++rule) {
    const RuleRow& row = ruleTable[rule];
    if ((switchedOn & ruleBit(rule)) == 0 || !row.isFirstCharacterRule()) continue;
    bool readsPage = row.has(readsCodePage);
    if (readsPage ? !letters : !others) continue;
    bool holds = !readsPage            ? holdsForCode(row, code)
                 : isDecoded(encoding) ? holdsForCodePoint(row, codePointOfByte(code, encoding))
                                       : holdsForCode(row, toWin1251(code, encoding));
    if (holds) held |= ruleBit(rule);
  }
  return held;
}

}  // namespace

RulePlan::RulePlan(const CheckSettings& settings, ScanPath scanPath)
    : settings_(settings), scanPath_(scanPath), encoding_(settings.encoding) {
  RuleSet letters = 0;
  for (int rule = 0; rule < ruleCount; ++rule) {
    if (!settings.rules.on[rule]) continue;
    switchedOn_ |= ruleBit(rule);
    const RuleRow& row = ruleTable[rule];
    RuleSet bit = ruleBit(rule);
    if (row.has(readsCodePage) || row.has(judgesEncoding)) hintsAtEncoding_ = true;
    if (row.isLetterRule()) letters |= bit;
    if (row.judgesLines()) memoryRules_ |= bit;
    if (row.has(readsWord)) wordRules_ |= bit;
    if (row.has(judgesLineEnd)) lineEndRules_ |= bit;
    if (row.judgesLines() && row.needsAByte()) needing_ |= bit;
    if (row.isChunkRule() && rule != overLongRule) {
      chunkRules_ |= bit;
      bool quiet = isQuietRule(row);
      if ((!row.has(negated) || quiet) && addsCandidateTests(row)) pairing_ |= bit;
      if ((row.needsAByte() || (pairing_ & bit) != 0) && (!row.has(negated) || quiet))
        needing_ |= bit;
      if (quiet) quietRules_ |= bit;
      if (row.has(readsCut)) needsCutContext_ = true;
      if (row.has(firstChunkOnly)) firstChunkRules_ |= bit;
      if (row.has(lastBytesOnly)) lastBytesRules_ |= bit;
    }
  }
  letterRules_ = letters;
  // A UTF-8 character beyond ASCII is read whole for the letter rules.
  decodesFirstCharacter_ = encoding_ == InputEncoding::Utf8 && letters != 0;
  if (decodesFirstCharacter_) {
    for (std::uint32_t code = 0x80; code < 0x800; ++code)
      twoByteRules_[code - 0x80] = codePointRules(code);
  }
  // The class tests run once per byte value here, not once per chunk.
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char code = static_cast<unsigned char>(byte);
    bool whole = byte < 0x80 || !decodesFirstCharacter_;
    firstByteRules_[byte] = firstByteRulesFor(switchedOn_, code, encoding_, whole, true);
  }
  if (settings.dictionary) {
    // The count check is on. A comment, a line that starts with a tab, is read by no
    // rule: the walks pass it over where it starts, so that the piece of a long entry
    // that starts with a tab is still read as any piece is.
    switchedOn_ |= ruleBit(countRule);
  }
  std::uint64_t pairSeconds[32] = {};
  sets_.starts = findCandidates(pairSeconds);
  sets_.startPairs = makeStartPairs(pairSeconds);
  if (settings.dictionary) {
    // Comments and empty lines are no entries: the walk counts them where they start.
    bool starts[256];
    for (int byte = 0; byte < 256; ++byte) starts[byte] = sets_.starts.has[byte];
    for (unsigned char first : {'\t', '\n', '\r'}) starts[first] = true;
    sets_.starts = makeByteSet(starts);
  }
  takeEntryTests();
  sets_.anywhere = findNeededBytes();
  sets_.endsAtMark = endsTextAtMark(encoding_);
  kernel_ = windowKernel(scanPath, sets_);
}

bool RulePlan::addsCandidateTests(const RuleRow& row) {
  CandidateTests tests;
  if (row.candidates == nullptr || !row.candidates(encoding_, tests)) return false;
  if (sets_.pairCount + tests.count > mostPairs) return false;
  for (int pair = 0; pair < tests.count; ++pair) {
    sets_.pairs[sets_.pairCount++] =
        BytePair{makeByteSet(tests.first[pair]), makeByteSet(tests.second[pair])};
  }
  sets_.mirroredPairs = sets_.pairCount == 2 && areMirrored(sets_.pairs[0], sets_.pairs[1]);
  sets_.pairsBesideHighBytes = arePairsBesideHighBytes(sets_.pairs, sets_.pairCount);
  sets_.illFormedUtf8 = sets_.illFormedUtf8 || tests.illFormedUtf8;
  sets_.completeUtf8 = sets_.completeUtf8 || tests.completeUtf8;
  if (tests.changesLeadGroup) {
    sets_.changesLeadGroup = true;
    std::memcpy(sets_.leadGroups.belowD0, tests.leadGroups, 16);
    std::memcpy(sets_.leadGroups.fromD0, tests.leadGroups + 16, 16);
  }
  for (int byte = 0; byte < 256; ++byte) candidateBytes_[byte] |= tests.anywhere[byte];
  needsOnlyAt_ = false;
  return true;
}

void RulePlan::takeEntryTests() {
  const AffixFlags* affix = settings_.affix;
  // The kernel's tests of entries are a kind of their own.
  if (!settings_.dictionary || affix == nullptr || sets_.testsBeyondSets()) return;
  // They read flags as bytes or numbers, not AF numbers, and fields as written, not AM
  // numbers.
  FlagKind kind = settings_.flags;
  bool flagBytes =
      (kind == FlagKind::oneByte || kind == FlagKind::number) && !affix->hasFlagAliases;
  for (RuleSet rules = needing_; rules != 0; rules &= rules - 1) {
    const RuleRow& row = ruleTable[lowestBit(rules)];
    bool flags = row.has(readsFlagRuns) && flagBytes;
    bool fields = row.has(readsFieldStarts) && !affix->hasFieldAliases;
    if (!flags && !fields) continue;
    // Their candidates stand for the bytes that the rule needs.
    pairing_ |= rules & -rules;
    sets_.flagRuns = sets_.flagRuns || flags;
    sets_.fieldStarts = sets_.fieldStarts || fields;
  }
  if (sets_.flagRuns) {
    bool outside[256];
    findBytesOutsideFlags(*affix, kind, outside);
    sets_.outsideFlags = makeByteSet(outside);
    if (kind == FlagKind::number) {
      sets_.numbers = affix->below.data();
      sets_.shortNumbers = makeShortNumbers(sets_.numbers);
    }
  }
  if (sets_.fieldStarts) findFieldCodeClasses(sets_.codeFirsts, sets_.codeSeconds);
}

ByteSet RulePlan::findNeededBytes() {
  bool needed[256];
  for (int byte = 0; byte < 256; ++byte) needed[byte] = byte != '\n' && candidateBytes_[byte];
  for (RuleSet rules = needing_; rules != 0; rules &= rules - 1) {
    const RuleRow& row = ruleTable[lowestBit(rules)];
    bool candidates[256];
    bool paired = (pairing_ & (rules & -rules)) != 0;
    if (paired) {
      continue;  // its candidate tests gave its bytes
    } else if (isDecoded(encoding_) && row.decodedNeeds != nullptr) {
      row.decodedNeeds(encoding_, candidates);
    } else {
      for (int byte = 0; byte < 256; ++byte)
        candidates[byte] = row.needs(static_cast<unsigned char>(byte));
    }
    // An LF ends a line and stands in no chunk's text.
    for (int byte = 0; byte < 256; ++byte) {
      bool member = byte != '\n' && candidates[byte];
      needed[byte] = needed[byte] || member;
      if (member && byte != '@') needsOnlyAt_ = false;
    }
  }
  return makeByteSet(needed);
}

RulePlan::Walk RulePlan::walk() const {
  if (switchedOn_ == 0) return Walk::countOnly;
  // A rule that remembers the file must see every line, in order, but where it needs a
  // byte; so must a chunk rule that may hold without one.
  if (fileRulesOnEveryLine() != 0 || chunkRulesOnAnyLine() != 0) return Walk::everyLine;
  // A dictionary's comments and empty lines are counted where they start.
  if (readsDictionary()) return Walk::windows;
  if (holdsOnlyWithAt()) return Walk::linesWithAt;
  return Walk::windows;
}

ByteSet RulePlan::findCandidates(std::uint64_t (&pairSeconds)[32]) const {
  bool candidate[256];
  // A line without a byte that the quiet rules need holds them, whatever it starts with.
  for (int byte = 0; byte < 256; ++byte)
    candidate[byte] = firstByteRules_[byte] != 0 || quietRules_ != 0;
  if (decodesFirstCharacter_) {
    // A byte that leads no well-formed sequence is read as U+FFFD, which makes every such
    // byte a candidate when a letter rule holds for it; longer leads always are.
    bool illFormed = codePointRules(0xFFFD) != 0;
    for (int byte = 0x80; byte < 256; ++byte) {
      bool leads = byte >= 0xC2 && byte <= 0xF4;
      if (candidate[byte] || !leads || byte >= 0xE0 || illFormed) {
        candidate[byte] = candidate[byte] || leads || illFormed;
        continue;
      }
      // A lead of two bytes is one when a letter rule holds for all of its characters;
      // for some, the pair of it and the second bytes that make them is.
      std::uint64_t seconds = secondBytesHeld(static_cast<unsigned char>(byte));
      candidate[byte] = seconds == ~std::uint64_t{0};
      if (!candidate[byte]) pairSeconds[byte - 0xC0] = seconds;
    }
  }
  // A line that is only CR LF starts with CR in the file but with LF as translated.
  if (candidate[0x0A]) candidate[0x0D] = true;
  return makeByteSet(candidate);
}

std::uint64_t RulePlan::secondBytesHeld(unsigned char lead) const {
  std::uint64_t seconds = 0;
  for (std::uint32_t low = 0; low < 64; ++low) {
    if (codePointRules(static_cast<std::uint32_t>(lead & 0x1F) << 6 | low) != 0)
      seconds |= std::uint64_t{1} << low;
  }
  return seconds;
}

RuleSet RulePlan::decodedRules(const Chunk& chunk) const {
  const unsigned char* text = reinterpret_cast<const unsigned char*>(chunk.text);
  if (chunk.textLength >= 2 && text[0] >= 0xC2 && text[0] <= 0xDF && (text[1] & 0xC0) == 0x80)
    return twoByteRules_[((text[0] & 0x1Fu) << 6 | (text[1] & 0x3Fu)) - 0x80];
  int length;
  return codePointRules(characterAt(chunk.text, chunk.textLength, length));
}

RuleSet RulePlan::codePointRules(std::uint32_t codePoint) const {
  RuleSet held = 0;
  for (RuleSet rules = letterRules_; rules != 0; rules &= rules - 1) {
    int rule = lowestBit(rules);
    if (holdsForCodePoint(ruleTable[rule], codePoint)) held |= ruleBit(rule);
  }
  return held;
}

RulePlan RulePlan::forAffix(InputEncoding encoding, const AffixFaults* faults) const {
  CheckSettings settings = settings_;
  settings.encoding = encoding;
  settings.dictionary = false;
  settings.encodingAuto = false;
  settings.affix = nullptr;
  settings.affixFaults = faults;
  // An .aff line is no word-list entry: only the rules of the line's own bytes read it.
  static constexpr char lineRules[] = "TtNnZzKkBIFV$";
  for (int rule = 0; rule < ruleCount; ++rule) {
    bool ownLine =
        ruleTable[rule].letter != 0 && std::strchr(lineRules, ruleTable[rule].letter) != nullptr;
    settings.rules.on[rule] = settings.rules.on[rule] && ownLine;
  }
  for (int rule = firstAffixRule; rule < firstAffixRule + affixRuleCount; ++rule)
    settings.rules.on[rule] = true;
  return RulePlan(settings, scanPath_);
}

RulePlan RulePlan::forDictionary(InputEncoding encoding, FlagKind flags, bool linesChoose,
                                 const AffixFlags* affix) const {
  CheckSettings settings = settings_;
  settings.affix = affix;
  settings.encoding = encoding;
  settings.flags = flags;
  settings.encodingAuto = settings_.encodingAuto && linesChoose;
  return RulePlan(settings, scanPath_);
}

RuleSet RulePlan::heldRulesOfEntry(const Chunk& line, const Chunk& word) const {
  RuleSet held = firstCharacterRules(line);
  // An empty word has no first character of the line's.
  if (word.textLength == 0 && line.textLength != 0)
    held = (held & ~wordRules_) | (firstCharacterRules(word) & wordRules_);
  if (chunkRules_ != 0) held |= chunkRulesHeld(line, word);
  if (fillsBuffer(line)) held |= ruleBit(overLongRule);
  return held;
}

RuleSet RulePlan::chunkRulesHeld(const Chunk& line, const Chunk& word) const {
  RuleSet held = 0;
  for (RuleSet rules = chunkRules_; rules != 0; rules &= rules - 1) {
    int rule = lowestBit(rules);
    const RuleRow& row = ruleTable[rule];
    const Chunk& chunk = row.has(readsWord) ? word : line;
    if (row.has(endsLine) && !chunk.completesLine) continue;
    bool passes = row.chunkTest(chunk, encoding_);
    if (passes != row.has(negated)) held |= ruleBit(rule);
  }
  return held;
}

bool RulePlan::oneRuleFindsItsLines() const {
  if (readsDictionary() || switchedOn_ == 0 || (switchedOn_ & (switchedOn_ - 1)) != 0) return false;
  return ruleTable[lowestBit(switchedOn_)].has(findsItsLines);
}

bool RulePlan::rulesKnowTheirLines() const {
  if (switchedOn_ == 0) return false;
  for (RuleSet rules = switchedOn_; rules != 0; rules &= rules - 1) {
    if (!ruleTable[lowestBit(rules)].has(knowsItsLines)) return false;
  }
  return true;
}

RuleSet RulePlan::wholeFileRules() const {
  RuleSet rules = 0;
  for (int rule = 0; rule < ruleCount; ++rule) {
    if (ruleTable[rule].isWholeFileRule()) rules |= ruleBit(rule);
  }
  return rules & switchedOn_;
}
