// What a rule is: one row per option character, in the order in which the rules are
// tested and their labels printed. Everything else about the rules is derived from it.
//
// A new first-byte rule is one row here (a letter and its partner, both ways round)
// and one byte class in predicates.h; a rule of the whole chunk is a row and a test, and
// where the kernel can find its candidates, the vector test that names them.
#pragma once

#include <cstdint>

#include "check/core/chunk.h"
#include "check/core/types.h"
#include "check/text/input_code_pages.h"
#include "check/text/unicode.h"
#include "file_rule.h"
#include "predicates.h"

// What a row's test needs and how its result reads, as bits of RuleRow::flags.
enum RuleFlag : unsigned {
  negated = 1u << 0,         // holds when the test does not
  readsCodePage = 1u << 1,   // the characters are read in the input code page
  judgesEncoding = 1u << 2,  // judges the bytes against the encoding, as the hints about it do
  endsLine = 1u << 3,        // holds only for a chunk that ends its line, either way round
  readsCut = 1u << 4,        // reads the line's bytes around a cut and where the text opens
  firstChunkOnly = 1u << 5,  // can only hold for the chunk that opens the text
  lastBytesOnly = 1u << 6,   // can only hold for the text's last bytes, which no LF ends
  judgesLineEnd = 1u << 7,   // judges a line end against the file's first one
  readsWord = 1u << 8,       // in a hunspell dictionary, reads an entry's word alone
  judgesAtEnd = 1u << 9,     // a whole-file rule that judges no line, only the file's end
  findsItsLines = 1u << 10,  // a whole-file rule that finds the lines it may hold for
  // A dictionary's rule of flags: where they are one byte each or numbers, the kernel
  // finds the entries whose flags the .aff does not define, in place of the byte it needs.
  readsFlagRuns = 1u << 11,
  // A dictionary's rule of fields: where no AM table names them, the kernel finds the
  // entries with a word after a blank or a tab that is no field, in place of the byte.
  readsFieldStarts = 1u << 12,
  knowsItsLines = 1u << 13,  // a whole-file rule that knows its lines by number before the walk
};

using ByteClass = bool (*)(unsigned char byte);
// A class of Unicode characters, which a letter rule tests in decoded reading.
using CharacterClass = bool (*)(std::uint32_t codePoint);
// The bytes of which a line must hold one for a chunk rule to hold, in an encoding.
using CandidateBytes = void (*)(InputEncoding encoding, bool (&needed)[256]);
using ChunkTest = bool (*)(const Chunk& chunk, InputEncoding encoding);
// The vector tests of what a line must hold for a chunk rule to hold, in an encoding;
// false where the rule has none there.
using CandidateFinder = bool (*)(InputEncoding encoding, CandidateTests& tests);

// The makers of the whole-file rules, each defined beside its rule's object.
FileRule* makeDuplicates(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeMixedLineEnds(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeCountLine(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeOutOfOrder(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeBadFlag(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeBadField(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeWrongAffixCount(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeFlagDefinedTwice(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeBadCondition(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeBadAffixFlag(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeWrongTableCount(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeBadValue(FileRuleRoom& room, const FileFacts& facts);
FileRule* makeNulByte(FileRuleRoom& room, const FileFacts& facts);

// One rule: its option character, its label and its help, and the one kind of test it
// is made of. Rows are written with rule() and the builders below, which name each field.
struct RuleRow {
  char letter = 0;
  char partner = 0;        // the letter that this one switches off, or 0
  const char* label = "";  // printed after " + " when the rule holds
  const char* finds = "";  // what --help says it reports
  unsigned flags = 0;      // RuleFlag bits
  // A first-character rule: the class of the first byte, read as a Windows-1251 code;
  // one that reads the code page tests characterClass instead in decoded reading.
  ByteClass byteClass = nullptr;
  CharacterClass characterClass = nullptr;
  // A rule of the whole chunk: its test; it holds only for a line with a byte of
  // `needs` (in decoded reading, of decodedNeeds), where the row names one; and where
  // the kernel's vector tests find its candidates, only the lines they find are read.
  ChunkTest chunkTest = nullptr;
  ByteClass needs = nullptr;
  CandidateBytes decodedNeeds = nullptr;
  CandidateFinder candidates = nullptr;
  // A rule of the line against the rest of its file: the maker of its object.
  FileRuleMaker makeFileRule = nullptr;

  constexpr RuleRow switchesOff(char other) const {
    RuleRow row = *this;
    row.partner = other;
    return row;
  }
  constexpr RuleRow with(unsigned more) const {
    RuleRow row = *this;
    row.flags |= more;
    return row;
  }
  constexpr RuleRow firstByte(ByteClass test) const {
    RuleRow row = *this;
    row.byteClass = test;
    return row;
  }
  constexpr RuleRow firstCharacter(CharacterClass test) const {
    RuleRow row = *this;
    row.characterClass = test;
    return row;
  }
  constexpr RuleRow wholeChunk(ChunkTest test) const {
    RuleRow row = *this;
    row.chunkTest = test;
    return row;
  }
  constexpr RuleRow needing(ByteClass bytes) const {
    RuleRow row = *this;
    row.needs = bytes;
    return row;
  }
  constexpr RuleRow needingDecoded(CandidateBytes bytes) const {
    RuleRow row = *this;
    row.decodedNeeds = bytes;
    return row;
  }
  constexpr RuleRow findingCandidates(CandidateFinder finder) const {
    RuleRow row = *this;
    row.candidates = finder;
    return row;
  }
  constexpr RuleRow wholeFile(FileRuleMaker maker) const {
    RuleRow row = *this;
    row.makeFileRule = maker;
    return row;
  }

  // What the plan derives from a row.
  constexpr bool has(RuleFlag flag) const { return (flags & flag) != 0; }
  constexpr bool isFirstCharacterRule() const { return byteClass != nullptr; }
  // A first-character rule that reads letters in the code page.
  constexpr bool isLetterRule() const { return byteClass != nullptr && has(readsCodePage); }
  constexpr bool isChunkRule() const { return chunkTest != nullptr; }
  constexpr bool isWholeFileRule() const { return makeFileRule != nullptr; }
  // A whole-file rule that judges the lines, not only the file's end.
  constexpr bool judgesLines() const { return isWholeFileRule() && !has(judgesAtEnd); }
  // A rule that can hold only for a line with a byte of its class.
  constexpr bool needsAByte() const { return needs != nullptr; }
};

// A row: the rule's option character, its label and what --help says it reports.
constexpr RuleRow rule(char letter, const char* label, const char* finds) {
  RuleRow row;
  row.letter = letter;
  row.label = label;
  row.finds = finds;
  return row;
}

inline constexpr RuleRow ruleTable[] = {
    rule('C', "uppecase", "the first character is upper-case")
        .switchesOff('c')
        .firstByte(isUpperLetter)
        .firstCharacter(isUpperCharacter)
        .with(readsCodePage | readsWord),
    rule('c', "lowercase", "the first character is lower-case")
        .switchesOff('C')
        .firstByte(isLowerLetter)
        .firstCharacter(isLowerCharacter)
        .with(readsCodePage | readsWord),
    rule('E', "english letter", "the first character is an English letter")
        .switchesOff('e')
        .firstByte(isEnglishLetter)
        .with(readsWord),
    rule('e', "non-english letter", "the first character is not an English letter")
        .switchesOff('E')
        .firstByte(isEnglishLetter)
        .with(negated | readsWord),
    rule('R', "russian letter", "the first character is a Russian letter")
        .switchesOff('r')
        .firstByte(isRussianLetter)
        .firstCharacter(isRussianCharacter)
        .with(readsCodePage | readsWord),
    rule('r', "non-russian letter", "the first character is not a Russian letter")
        .switchesOff('R')
        .firstByte(isRussianLetter)
        .firstCharacter(isRussianCharacter)
        .with(negated | readsCodePage | readsWord),
    rule('L', "letter",
         "the first character is a letter (English or Russian in a classic code page)")
        .switchesOff('l')
        .firstByte(isLetter)
        .firstCharacter(isLetterCharacter)
        .with(readsCodePage | readsWord),
    rule('l', "non letter", "the first character is not a letter")
        .switchesOff('L')
        .firstByte(isLetter)
        .firstCharacter(isLetterCharacter)
        .with(negated | readsCodePage | readsWord),
    rule('W', "whitespace", "the first character is a blank or a tab")
        .switchesOff('w')
        .firstByte(isBlank),
    rule('w', "non whitespace", "the first character is not a blank or a tab")
        .switchesOff('W')
        .firstByte(isBlank)
        .with(negated),
    rule('A', "apostrophe", "the first character is an apostrophe")
        .switchesOff('a')
        .firstByte(isApostrophe)
        .with(readsWord),
    rule('a', "non apostrophe", "the first character is not an apostrophe")
        .switchesOff('A')
        .firstByte(isApostrophe)
        .with(negated | readsWord),
    rule('Q', "quotation", "the first character is a quotation sign")
        .switchesOff('q')
        .firstByte(isQuotationSign)
        .with(readsWord),
    rule('q', "non quotation", "the first character is not a quotation sign")
        .switchesOff('Q')
        .firstByte(isQuotationSign)
        .with(negated | readsWord),
    rule('H', "hyphen", "the first character is a hyphen")
        .switchesOff('h')
        .firstByte(isHyphen)
        .with(readsWord),
    rule('h', "non hyphen", "the first character is not a hyphen")
        .switchesOff('H')
        .firstByte(isHyphen)
        .with(negated | readsWord),
    rule('U', "underline", "the first character is an underline")
        .switchesOff('u')
        .firstByte(isUnderline)
        .with(readsWord),
    rule('u', "non underline", "the first character is not an underline")
        .switchesOff('U')
        .firstByte(isUnderline)
        .with(negated | readsWord),
    rule('M', "chr. marker", "the line holds an '@' marker")
        .switchesOff('m')
        .wholeChunk(hasCharMarker)
        .needing(isAtSign)
        .with(readsWord),
    rule('m', "non chr. marker", "the line holds no '@' marker")
        .switchesOff('M')
        .wholeChunk(hasCharMarker)
        .needing(isAtSign)
        .with(negated | readsWord),
    rule('S', "str. marker", "the line holds an '@#$' marker")
        .switchesOff('s')
        .wholeChunk(hasStringMarker)
        .needing(isAtSign)
        .with(readsWord),
    rule('s', "non str. marker", "the line holds no '@#$' marker")
        .switchesOff('S')
        .wholeChunk(hasStringMarker)
        .needing(isAtSign)
        .with(negated | readsWord),
    rule('V', "wrong encoding", "the bytes do not fit the code page")
        .wholeChunk(hasWrongEncoding)
        .findingCandidates(findWrongEncodingCandidates)
        .with(readsCut | judgesEncoding),
    rule('T', "trailing blank", "the last character before the line end is a blank or a tab")
        .switchesOff('t')
        .wholeChunk(endsWithBlank)
        .needing(isBlank)
        .with(endsLine),
    rule('t', "non trailing blank",
         "the last character before the line end is not a blank or a tab")
        .switchesOff('T')
        .wholeChunk(endsWithBlank)
        .with(negated | endsLine),
    rule('N', "cr lf end", "the line ends with CR LF")
        .switchesOff('n')
        .wholeChunk(endsWithCrLf)
        .needing(isCarriageReturn)
        .with(endsLine),
    rule('n', "non cr lf end", "the line does not end with CR LF")
        .switchesOff('N')
        .wholeChunk(endsWithCrLf)
        .with(negated | endsLine),
    rule('Z', "empty line", "the line is empty").switchesOff('z').firstByte(isLineFeed),
    rule('z', "non empty line", "the line is not empty")
        .switchesOff('Z')
        .firstByte(isLineFeed)
        .with(negated),
    rule('K', "control char", "the line holds a control byte")
        .switchesOff('k')
        .wholeChunk(hasControlByte)
        .needing(isControlByte),
    rule('k', "non control char", "the line holds no control byte")
        .switchesOff('K')
        .wholeChunk(hasControlByte)
        .needing(isControlByte)
        .with(negated),
    rule('X', "mixed script", "a word mixes English and Russian letters, or scripts when decoded")
        .switchesOff('x')
        .wholeChunk(mixesScripts)
        .needing(isEnglishLetter)
        .needingDecoded(findMixCandidates)
        .findingCandidates(findMixPairs)
        .with(readsCodePage | readsWord),
    rule('x', "non mixed script", "no word mixes English and Russian letters")
        .switchesOff('X')
        .wholeChunk(mixesScripts)
        .needing(isEnglishLetter)
        .needingDecoded(findMixCandidates)
        .findingCandidates(findMixPairs)
        .with(negated | readsCodePage | readsWord),
    rule('B', "byte order mark", "line 1, when the file starts with a byte order mark")
        .wholeChunk(followsByteOrderMark)
        .with(readsCut | firstChunkOnly),
    rule('D', "duplicate", "the line repeats the text of an earlier line")
        .wholeFile(makeDuplicates),
    rule('F', "no final line end", "the file's last line has no line end")
        .wholeChunk(lacksFinalLineEnd)
        .with(lastBytesOnly),
    // In an LF file only a line with a CR can hold it; a CR LF file's lines are all read.
    rule('I', "mixed line end", "the line end differs from the file's first one")
        .wholeFile(makeMixedLineEnds)
        .needing(isCarriageReturn)
        .with(judgesLineEnd),
    // With --dic: an entry against its .aff.
    // Flags follow a slash, so only a line with one can hold them.
    rule('G', "bad flag", "with --dic, an entry's flag is malformed or not in its .aff")
        .wholeFile(makeBadFlag)
        .needing(isSlash)
        .with(readsFlagRuns),
    // Fields follow a tab or a blank, so only a line with one can hold them.
    rule('P', "bad field", "with --dic, an entry's morphological field is malformed or empty")
        .wholeFile(makeBadField)
        .needing(isBlank)
        .with(readsFieldStarts),
    rule('O', "out of order", "the line sorts before the entry above it, in --order's order")
        .wholeFile(makeOutOfOrder)
        .with(findsItsLines),
    // No letter: --dic switches it on. Line 1 of a dictionary whose count is no number,
    // or not the number of its entries.
    rule(0, "wrong count",
         "line 1 of a dictionary holds no count, or not the number of its entries")
        .wholeFile(makeCountLine)
        .with(judgesAtEnd),
    // No letters either: --aff switches them on, for the faults of an .aff itself.
    rule(0, "wrong affix count", "an SFX or PFX header's count is not its rule lines'")
        .wholeFile(makeWrongAffixCount)
        .with(knowsItsLines),
    rule(0, "flag defined twice", "a second header for an affix class")
        .wholeFile(makeFlagDefinedTwice)
        .with(knowsItsLines),
    rule(0, "bad condition", "a condition that does not parse, or that its strip cannot meet")
        .wholeFile(makeBadCondition)
        .with(knowsItsLines),
    rule(0, "bad affix flag", "a malformed flag, or a continuation class defined nowhere")
        .wholeFile(makeBadAffixFlag)
        .with(knowsItsLines),
    rule(0, "wrong table count", "a table's header count is not its lines'")
        .wholeFile(makeWrongTableCount)
        .with(knowsItsLines),
    rule(0, "bad value", "a value that is no number, or no SET or FLAG known")
        .wholeFile(makeBadValue)
        .with(knowsItsLines),
    rule(0, "nul byte", "the line holds a NUL byte").wholeFile(makeNulByte).with(knowsItsLines),
    // Last, so that its label comes last: it is printed for every chunk that fills the
    // buffer, whether $ is on or not; $ only makes such a chunk reported.
    rule('$', "exceed size", "the line is longer than the 64 KB line buffer")
        .wholeChunk(fillsBuffer),
};

constexpr int ruleCount = static_cast<int>(sizeof ruleTable / sizeof ruleTable[0]);
static_assert(ruleCount <= 64, "a rule is one bit of a 64-bit set");

// The row of a rule character, or -1 for a character that is none.
constexpr int ruleIndex(unsigned char character) {
  for (int index = 0; index < ruleCount; ++index) {
    if (static_cast<unsigned char>(ruleTable[index].letter) == character) return index;
  }
  return -1;
}

constexpr int overLongRule = ruleIndex('$');
constexpr int countRule = ruleIndex(0);
// The checks of an .aff itself follow the count check, in the order of AffixFault.
constexpr int firstAffixRule = countRule + 1;
constexpr int affixRuleCount = 7;
static_assert(overLongRule == ruleCount - 1, "the over-long label is printed last");

// One switch per rule, all off at start; partners are never on together.
struct ReportRules {
  bool on[ruleCount];
};

// Applies one option character to the switches; false for a character that is no rule's.
bool applyRuleCharacter(unsigned char character, ReportRules& rules);
