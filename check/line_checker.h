// The report rules, the byte classes they test, and the check of one file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunk_reader.h"
#include "input_code_pages.h"
#include "report_output.h"

// One switch per rule character, all off at start; partners are never on together.
struct ReportRules {
  bool C, c, E, e, R, r, L, l, W, w, A, a, Q, q, H, h, U, u, M, m, S, s;
  bool dollar;  // report chunks that fill the line buffer
};

// The program-wide switches, filled once from the option words.
struct CheckSettings {
  ReportRules rules{};
  InputEncoding encoding = InputEncoding::Win1251;
};

// Byte classes, each of a byte read as a Windows-1251 code.
bool isUpperLetter(unsigned char byte);
bool isLowerLetter(unsigned char byte);
bool isEnglishLetter(unsigned char byte);
bool isRussianLetter(unsigned char byte);
bool isLetter(unsigned char byte);
bool isBlank(unsigned char byte);
bool isApostrophe(unsigned char byte);
bool isQuotationSign(unsigned char byte);
bool isHyphen(unsigned char byte);
bool isUnderline(unsigned char byte);

// Chunk tests; they see every byte of the chunk, NUL bytes included.
bool hasCharMarker(const Chunk& chunk);
bool hasStringMarker(const Chunk& chunk);
// True for a chunk that is only part of its line: it filled the line buffer.
bool fillsBuffer(const Chunk& chunk);

// True for the 22 letters that switch a rule (not "$").
bool isRuleLetter(unsigned char character);
// Applies one option character to the rule switches; other characters change nothing.
void applyRuleCharacter(unsigned char character, ReportRules& rules);

// The rules turned into what the check of every chunk needs.
class RulePlan {
 public:
  explicit RulePlan(const CheckSettings& settings);
  // True when no chunk can be reported, so that lines need only be counted.
  bool reportsNothing() const { return !anyRule_; }
  // Bit n set: rule n of the table (0 = C ... 21 = s) holds for the chunk.
  std::uint32_t heldRules(const Chunk& chunk) const;
  // The same, for a chunk whose caller already knows whether it holds an "@".
  std::uint32_t heldRules(const Chunk& chunk, bool holdsAt) const;
  // The part of heldRules() that the first byte decides.
  std::uint32_t firstByteRules(unsigned char byte) const { return firstByteRules_[byte]; }
  // The part that the markers decide, for a chunk that holds an "@" or not.
  std::uint32_t markerRules(const Chunk& chunk, bool holdsAt) const;
  bool hasMarkerRules() const {
    return charMarker_ || noCharMarker_ || stringMarker_ || noStringMarker_;
  }
  bool reportsOverLong() const { return dollar_; }
  bool hasFirstByteRules() const { return hasFirstByteRules_; }
  // True when only M and S are on, so that a line without "@" is never reported.
  bool reportsOnlyLinesWithAt() const {
    return (charMarker_ || stringMarker_) && decidesByFirstByteAndAt() && !hasFirstByteRules_ &&
           !dollar_;
  }
  // True when a chunk that fits the buffer, holds no "@" and whose first byte makes no
  // rule hold cannot be reported: m and s are off.
  bool decidesByFirstByteAndAt() const { return !noCharMarker_ && !noStringMarker_; }

 private:
  std::uint32_t firstByteRules_[256];
  bool anyRule_;
  bool hasFirstByteRules_;
  bool dollar_;
  bool charMarker_, noCharMarker_, stringMarker_, noStringMarker_;
};

// Checks the text of one source and prints its entries; returns the line count.
LineCount checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out);

// Prints the name, then the report and the total of the file at `path`.
void checkFile(const char* name, const char* path, const RulePlan& plan, ReportOutput& out);
