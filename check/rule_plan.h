// The switched-on rules turned into what the check of every chunk needs.
#pragma once

#include <cstdint>

#include "byte_scan.h"
#include "chunk_reader.h"
#include "input_code_pages.h"
#include "machine_format.h"
#include "predicates.h"
#include "report_rules.h"

// The program-wide switches of the check, filled once from the option words.
struct CheckSettings {
  ReportRules rules{};
  InputEncoding encoding = InputEncoding::Win1251;
  ReportFormat format = ReportFormat::report;
};

class RulePlan {
 public:
  // `scanPath` chooses the instructions that classify windows of bytes; every path
  // gives the same report.
  explicit RulePlan(const CheckSettings& settings, ScanPath scanPath = widestScanPath());

  // True when no chunk can be reported, so that lines need only be counted.
  bool reportsNothing() const { return switchedOn_ == 0; }
  // The rules that hold for the chunk; the over-long rule whenever it fills the buffer.
  RuleSet heldRules(const Chunk& chunk) const;
  // The same, for a chunk whose caller already knows whether it holds an "@".
  RuleSet heldRules(const Chunk& chunk, bool holdsAt) const {
    RuleSet held = firstCharacterRules(chunk);
    if (chunkRules_ != 0) held |= chunkRulesHeld(chunk, holdsAt);
    if (fillsBuffer(chunk)) held |= ruleBit(overLongRule);
    return held;
  }
  // True when a chunk for which `held` holds gets a report entry.
  bool isReported(RuleSet held) const { return (held & switchedOn_) != 0; }

  // The part of heldRules() that the first character decides.
  RuleSet firstCharacterRules(const Chunk& chunk) const {
    unsigned char first = chunk.firstByte();
    if (first < 0x80 || !decodesFirstCharacter_) return firstByteRules_[first];
    return firstByteRules_[first] | decodedRules(chunk);
  }
  InputEncoding encoding() const { return encoding_; }
  ReportFormat format() const { return format_; }
  // True when a rule reads the text in a legacy code page, where UTF-8 text would
  // mislead it.
  bool hintsAtUtf8() const { return encoding_ != InputEncoding::Utf8 && readsCodePage_; }
  // True when a rule reads the bytes around a cut, or where the text opens: the checker
  // then fills them in.
  bool needsCutContext() const { return needsCutContext_; }
  // True when a rule looks at the file's first bytes, or the code page skips a mark there.
  bool readsOpening() const {
    return encoding_ == InputEncoding::Utf8 || (switchedOn_ & ruleBit(ruleIndex('B'))) != 0;
  }
  // The first bytes of the lines that a first-byte rule may report: a line that starts
  // with another byte can only be reported for a marker or for its length.
  const ByteSet& candidateFirstBytes() const { return candidates_; }
  WindowClassifier classifier() const { return classifier_; }
  // True when only lines with an "@" can be reported.
  bool reportsOnlyLinesWithAt() const {
    return chunkRules_ != 0 && chunkRules_ == switchedOn_ && decidesByFirstByteAndAt();
  }
  // True when a chunk that fits the buffer, holds no "@" and whose first byte makes no
  // rule hold cannot be reported: no negated marker rule is on.
  bool decidesByFirstByteAndAt() const { return (chunkRules_ & ~needAt_) == 0; }

 private:
  RuleSet chunkRulesHeld(const Chunk& chunk, bool holdsAt) const;
  // The letter rules of a first character that is more than one byte: UTF-8's.
  RuleSet decodedRules(const Chunk& chunk) const;
  // The first bytes of the lines that a first-character rule may report.
  ByteSet findCandidates() const;

  RuleSet firstByteRules_[256];  // the letter rules too, unless decodesFirstCharacter_
  RuleSet letterRules_[256];     // the letter rules by the Windows-1251 code of a character
  bool decodesFirstCharacter_ = false;
  bool needsCutContext_ = false;
  InputEncoding encoding_;
  ReportFormat format_;
  bool readsCodePage_ = false;
  ByteSet candidates_;
  WindowClassifier classifier_;
  RuleSet switchedOn_ = 0;
  RuleSet chunkRules_ = 0;  // switched-on rules of the whole chunk, the over-long one apart
  RuleSet needAt_ = 0;      // those among them that hold only for a chunk with an "@"
};
