// The switched-on rules turned into what the check of every chunk needs.
#pragma once

#include <cstdint>

#include "check/hunspell/affix_file.h"
#include "check/read/chunk_reader.h"
#include "check/scan/scan.h"
#include "check/text/input_code_pages.h"
#include "predicates.h"
#include "report_rules.h"

// The program-wide settings of the check, filled once from the arguments: the rule
// switches, and how the files are read and reported.
struct CheckSettings {
  ReportRules rules{};
  InputEncoding encoding = InputEncoding::Classic1251;
  ReportFormat format = ReportFormat::report;
  bool encodingNamed = false;                // --encoding chose it, so no .aff may choose another
  bool encodingAuto = false;                 // --encoding=auto: each file's own lines choose it
  bool dictionary = false;                   // --dic: every file is a hunspell dictionary
  FlagKind flags = FlagKind::oneByte;        // how a dictionary's flags are written
  LineOrder order = LineOrder::bytes;        // the order that O compares lines in
  const AffixFlags* affix = nullptr;         // a dictionary's .aff, which G and P read
  bool affixFiles = false;                   // --aff: the .aff files are checked too
  const AffixFaults* affixFaults = nullptr;  // in the plan of one .aff: its own faults
};

class RulePlan {
 public:
  // `scanPath` chooses the instructions that classify windows of bytes; every path
  // gives the same report.
  explicit RulePlan(const CheckSettings& settings, ScanPath scanPath = chosenScanPath());
  // The plan of one dictionary, read in its own encoding with its own flags; with
  // `linesChoose`, --encoding=auto's lines still choose it.
  RulePlan forDictionary(InputEncoding encoding, FlagKind flags, bool linesChoose = false,
                         const AffixFlags* affix = nullptr) const;
  // The plan of one .aff: read in `encoding`, its own faults found by `faults`, and of the
  // rules given only those that read the line itself.
  RulePlan forAffix(InputEncoding encoding, const AffixFaults* faults) const;
  // True with --aff.
  bool checksAffixFiles() const { return settings_.affixFiles; }
  // The plan of one file read in the encoding that its lines chose.
  RulePlan forEncoding(InputEncoding encoding) const {
    return forDictionary(encoding, settings_.flags);
  }

  // True when no chunk can be reported, so that lines need only be counted.
  bool reportsNothing() const { return walk() == Walk::countOnly; }
  // The rules that hold for the chunk; the over-long rule whenever it fills the buffer.
  RuleSet heldRules(const Chunk& chunk) const {
    RuleSet held = firstCharacterRules(chunk);
    if (chunkRules_ != 0) held |= chunkRulesHeld(chunk);
    if (fillsBuffer(chunk)) held |= ruleBit(overLongRule);
    return held;
  }
  // The switched-on rules that judge a file whole, each an object made per file.
  RuleSet wholeFileRules() const;
  // True when the only rule on is a whole-file rule that finds its lines in the spans
  // of a text that is no dictionary: the walk then judges only the lines it names.
  bool oneRuleFindsItsLines() const;
  // True when every rule on knows by number the lines it may hold for.
  bool rulesKnowTheirLines() const;
  // True when a whole-file rule judges the lines: every chunk must then pass its test
  // in order, but where the rule holds only for a line with a byte of its class.
  bool remembersFile() const { return memoryRules_ != 0; }
  // The same for an entry of a dictionary, whose word rules read its word alone.
  RuleSet heldRulesOfEntry(const Chunk& line, const Chunk& word) const;
  // True when every file is a hunspell dictionary: line 1 its count, comments, words.
  bool readsDictionary() const { return settings_.dictionary; }
  FlagKind flags() const { return settings_.flags; }
  const AffixFlags* affixFlags() const { return settings_.affix; }
  const AffixFaults* affixFaults() const { return settings_.affixFaults; }
  LineOrder order() const { return settings_.order; }
  // The format that the run's report is printed in.
  ReportFormat format() const { return settings_.format; }
  // True when the encoding is the run's, not one that a file chose.
  bool encodingIsNamed() const { return settings_.encodingNamed; }
  // True with --encoding=auto, where each file is read in the encoding its lines choose.
  bool choosesEncoding() const { return settings_.encodingAuto; }
  // True when a chunk for which `held` holds gets a report entry.
  bool isReported(RuleSet held) const { return (held & switchedOn_) != 0; }
  // The rules switched on.
  RuleSet switchedOn() const { return switchedOn_; }
  // True when the rule of the option character is on.
  bool reportsRule(unsigned char character) const {
    return (switchedOn_ & ruleBit(ruleIndex(character))) != 0;
  }

  // The negated rules that hold for every line with none of the bytes that their tests
  // need: the window walk takes each line without such a byte as one they hold for.
  RuleSet quietRules() const { return quietRules_; }
  // The part of heldRules() that the first character decides.
  RuleSet firstCharacterRules(const Chunk& chunk) const {
    unsigned char first = chunk.firstByte();
    if (first < 0x80 || !decodesFirstCharacter_) return firstByteRules_[first];
    return firstByteRules_[first] | decodedRules(chunk);
  }
  InputEncoding encoding() const { return encoding_; }
  // True when a rule reads the text's letters or judges its encoding, which the wrong
  // encoding would mislead: the hints about the encoding look at the text's first lines.
  bool hintsAtEncoding() const { return hintsAtEncoding_; }
  // True when a rule reads the bytes around a cut, or where the text opens: the checker
  // then fills them in.
  bool needsCutContext() const { return needsCutContext_; }
  // True when $ is on: a piece of a long line is reported for its length alone.
  bool reportsOverLong() const { return (switchedOn_ & ruleBit(overLongRule)) != 0; }
  // True when a rule holds only for the chunk that opens the text: the walk checks it.
  bool checksFirstLineWhole() const { return firstChunkRules_ != 0 || readsDictionary(); }
  // True when a rule looks at the file's first bytes, or the code page skips a mark there.
  bool readsByteOrderMark() const {
    return encoding_ == InputEncoding::Utf8 || (switchedOn_ & ruleBit(ruleIndex('B'))) != 0;
  }
  // How the lines of a text are walked, chosen here alone.
  enum class Walk {
    countOnly,    // no chunk can be reported
    linesWithAt,  // only lines with an "@" can be: from one to the next
    everyLine,    // a rule of the whole chunk may hold for any line
    windows,      // over the kernel's masks: only a line that starts with a candidate
                  // byte or holds a byte that a rule needs can be reported, or a long
                  // line's piece, or the first line
  };
  Walk walk() const;
  // The walk of a file once its first line end is known.
  Walk walk(bool firstEndIsCrLf) const {
    return firstEndIsCrLf && judgesLineEnds() ? Walk::everyLine : walk();
  }
  // True when a rule judges line ends against the file's first one: the walk of each
  // file then waits for that end.
  bool judgesLineEnds() const { return lineEndRules_ != 0; }
  // True when the window walk has nothing to look for but the first line, and only
  // counts the others.
  bool looksOnlyAtFirstLine() const {
    return sets_.starts.memberCount == 0 && sets_.anywhere.memberCount == 0 &&
           !sets_.testsBeyondSets() && !reportsOverLong();
  }
  // True when every span of lines after the text's first is only counted, whatever the
  // file's line ends: the reader may count their LFs in the pass that looks for a 0x1A.
  bool countsPastFirstLine() const {
    return walk() == Walk::windows && !judgesLineEnds() && looksOnlyAtFirstLine();
  }
  // What the reader needs to know of the 0x1A: whether it ends the text in the plan's
  // reading, and whether the walk's kernel scans every byte of the spans of lines (not
  // when a file's walk may become another).
  MarkReading markReading() const {
    return MarkReading{sets_.endsAtMark,
                       walk() == Walk::windows && !looksOnlyAtFirstLine() && !judgesLineEnds()};
  }
  // What the window walk's kernel looks for: the first bytes of the lines that a
  // first-character rule may report, and the bytes that a chunk rule needs, anywhere.
  const ScanSets& scanSets() const { return sets_; }
  WindowKernel kernel() const { return kernel_; }

 private:
  // The whole-file rules that judge every line, not only those with a byte they need.
  RuleSet fileRulesOnEveryLine() const { return memoryRules_ & ~needing_; }
  // The chunk rules that may hold for any line, a byte of their class or not: those
  // whose test needs no byte (a rule of the line end, such as t), and not only for the
  // text's first chunk, which the window walk checks, or its last bytes, which never
  // come as lines.
  RuleSet chunkRulesOnAnyLine() const {
    return chunkRules_ & ~needing_ & ~firstChunkRules_ & ~lastBytesRules_;
  }
  // True when every switched-on rule is a chunk rule that holds only for a line with
  // an "@", but those of the text's last bytes, which hold for no line that an LF ends,
  // and one such rule is on.
  bool holdsOnlyWithAt() const {
    return (chunkRules_ & ~lastBytesRules_) != 0 && chunkRules_ == switchedOn_ &&
           firstChunkRules_ == 0 && needsOnlyAt_ && quietRules_ == 0;
  }
  RuleSet chunkRulesHeld(const Chunk& chunk) const { return chunkRulesHeld(chunk, chunk); }
  // With the word rules reading `word`, the others `line`.
  RuleSet chunkRulesHeld(const Chunk& line, const Chunk& word) const;
  // The letter rules of a first character that is more than one byte: UTF-8's.
  RuleSet decodedRules(const Chunk& chunk) const;
  // The switched-on letter rules that hold for a decoded first character.
  RuleSet codePointRules(std::uint32_t codePoint) const;
  // The first bytes of the lines that a first-character rule may report; and the leads
  // of two bytes that may, with the second bytes that make them one, bit n for 0x80 + n.
  ByteSet findCandidates(std::uint64_t (&pairSeconds)[32]) const;
  // The second bytes after `lead` that make a character for which a letter rule holds.
  std::uint64_t secondBytesHeld(unsigned char lead) const;
  // The bytes that the switched-on chunk rules need somewhere in a line.
  ByteSet findNeededBytes();
  // Where the kernel's tests of entries can find the candidates of the dictionary's
  // rules of flags and fields, asks for them: those rules then need no byte, and count
  // among the pairing ones.
  void takeEntryTests();
  // Adds the rule's vector tests of its candidates to the scan; false where it has none
  // here, or no room is left for them.
  bool addsCandidateTests(const RuleRow& row);

  CheckSettings settings_;
  ScanPath scanPath_;
  RuleSet firstByteRules_[256];  // the letter rules too, unless decodesFirstCharacter_
  // With decodesFirstCharacter_, the letter rules of each character of two bytes, U+0080
  // to U+07FF: most first characters beyond ASCII in real lists, looked up, not judged.
  RuleSet twoByteRules_[0x800 - 0x80] = {};
  RuleSet letterRules_ = 0;  // the switched-on rules that read the first character
  bool decodesFirstCharacter_ = false;
  bool needsCutContext_ = false;
  RuleSet firstChunkRules_ = 0;  // switched-on rules that hold only for the first chunk
  RuleSet lastBytesRules_ = 0;   // and those that hold only for the text's last bytes
  RuleSet memoryRules_ = 0;      // switched-on whole-file rules that judge the lines
  RuleSet lineEndRules_ = 0;     // those among them that judge its line end
  InputEncoding encoding_;
  bool hintsAtEncoding_ = false;  // a letter rule, X, x or V
  ScanSets sets_;
  WindowKernel kernel_;
  RuleSet switchedOn_ = 0;
  RuleSet chunkRules_ = 0;         // switched-on rules of the whole chunk, the over-long one apart
  RuleSet wordRules_ = 0;          // switched-on rules that read a dictionary entry's word
  RuleSet pairing_ = 0;            // those among them whose candidates the kernel's tests find
  bool candidateBytes_[256] = {};  // and the bytes that those tests add
  RuleSet needing_ = 0;            // those among them whose test passes only for a chunk with a
                                   // byte of their class: a line without one holds none of them
                                   // but the negated ones, which all hold for it
  RuleSet quietRules_ = 0;         // those negated ones
  bool needsOnlyAt_ = true;        // and that class is "@" alone
};
