// What a rule is: one row per option character, in the order in which the rules are
// tested and their labels printed. Everything else about the rules is derived from it.
//
// A new first-byte rule is one row here (a letter and its partner, both ways round)
// and one byte class in predicates.h; a rule of the whole chunk is a row and a test, and
// where the kernel can find its candidates, the vector test that names them.
#pragma once

#include <cstdint>

#include "chunk.h"
#include "file_memory.h"
#include "input_code_pages.h"
#include "predicates.h"
#include "unicode.h"

// What a row's test needs and how its result reads, as bits of RuleRow::flags.
enum RuleFlag : unsigned {
  negated = 1u << 0,        // holds when the test does not
  readsCodePage = 1u << 1,  // the characters are read in the input code page
  endsLine = 1u << 3,       // holds only for a chunk that ends its line, either way round
  readsCut = 1u << 4,       // reads the line's bytes around a cut and where the text opens
  opensTextOnly = 1u << 5,  // can only hold for the chunk that opens the text
  closesTextOnly = 1u << 6, // can only hold for the text's last bytes, which no LF ends
  judgesLineEnd = 1u << 7,  // judges a line end against the file's first one
  readsWord = 1u << 8,      // in a hunspell dictionary, reads an entry's word alone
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
// A rule that judges the chunk of line `line` against the file's chunks before it.
using MemoryTest = bool (*)(const Chunk& chunk, std::int64_t line, FileMemory& memory);

struct RuleRow {
  char letter;
  char partner;         // the letter that this one switches off, or 0
  const char* label;    // printed after " + " when the rule holds
  ByteClass byteClass;  // a first-byte rule: the class tested
  ChunkTest chunkTest;  // a rule of the whole chunk: its test
  ByteClass needs;      // a chunk rule that holds only for a line with a byte of this class
  unsigned flags;       // RuleFlag bits
  const char* finds;    // what --help says it reports
  MemoryTest memoryTest = nullptr;  // a rule of the chunk against the file: its test
  // A first-character rule that reads the code page: the class it tests in decoded
  // reading (UTF-8 and --encoding), instead of byteClass on a Windows-1251 code.
  CharacterClass characterClass = nullptr;
  // A chunk rule that reads the code page: what it needs in decoded reading instead.
  CandidateBytes decodedNeeds = nullptr;
  // A chunk rule's vector tests of its candidates, besides the bytes that it needs;
  // where it has them, only the lines they find are read.
  CandidateFinder candidates = nullptr;
};

inline constexpr RuleRow ruleTable[] = {
    {'C', 'c', "uppecase", isUpperLetter, nullptr, nullptr, readsCodePage | readsWord,
     "the first character is upper-case", nullptr, isUpperCharacter},
    {'c', 'C', "lowercase", isLowerLetter, nullptr, nullptr, readsCodePage | readsWord,
     "the first character is lower-case", nullptr, isLowerCharacter},
    {'E', 'e', "english letter", isEnglishLetter, nullptr, nullptr, readsWord,
     "the first character is an English letter"},
    {'e', 'E', "non-english letter", isEnglishLetter, nullptr, nullptr, negated | readsWord,
     "the first character is not an English letter"},
    {'R', 'r', "russian letter", isRussianLetter, nullptr, nullptr, readsCodePage | readsWord,
     "the first character is a Russian letter", nullptr, isRussianCharacter},
    {'r', 'R', "non-russian letter", isRussianLetter, nullptr, nullptr, negated | readsCodePage | readsWord,
     "the first character is not a Russian letter", nullptr, isRussianCharacter},
    {'L', 'l', "letter", isLetter, nullptr, nullptr, readsCodePage | readsWord,
     "the first character is a letter (English or Russian in a classic code page)", nullptr,
     isLetterCharacter},
    {'l', 'L', "non letter", isLetter, nullptr, nullptr, negated | readsCodePage | readsWord,
     "the first character is not a letter", nullptr, isLetterCharacter},
    {'W', 'w', "whitespace", isBlank, nullptr, nullptr, 0,
     "the first character is a blank or a tab"},
    {'w', 'W', "non whitespace", isBlank, nullptr, nullptr, negated,
     "the first character is not a blank or a tab"},
    {'A', 'a', "apostrophe", isApostrophe, nullptr, nullptr, readsWord,
     "the first character is an apostrophe"},
    {'a', 'A', "non apostrophe", isApostrophe, nullptr, nullptr, negated | readsWord,
     "the first character is not an apostrophe"},
    {'Q', 'q', "quotation", isQuotationSign, nullptr, nullptr, readsWord,
     "the first character is a quotation sign"},
    {'q', 'Q', "non quotation", isQuotationSign, nullptr, nullptr, negated | readsWord,
     "the first character is not a quotation sign"},
    {'H', 'h', "hyphen", isHyphen, nullptr, nullptr, readsWord, "the first character is a hyphen"},
    {'h', 'H', "non hyphen", isHyphen, nullptr, nullptr, negated | readsWord,
     "the first character is not a hyphen"},
    {'U', 'u', "underline", isUnderline, nullptr, nullptr, readsWord,
     "the first character is an underline"},
    {'u', 'U', "non underline", isUnderline, nullptr, nullptr, negated | readsWord,
     "the first character is not an underline"},
    {'M', 'm', "chr. marker", nullptr, hasCharMarker, isAtSign, readsWord, "the line holds an '@' marker"},
    {'m', 'M', "non chr. marker", nullptr, hasCharMarker, isAtSign, negated | readsWord,
     "the line holds no '@' marker"},
    {'S', 's', "str. marker", nullptr, hasStringMarker, isAtSign, readsWord,
     "the line holds an '@#$' marker"},
    {'s', 'S', "non str. marker", nullptr, hasStringMarker, isAtSign, negated | readsWord,
     "the line holds no '@#$' marker"},
    {'V', 0, "wrong encoding", nullptr, hasWrongEncoding, nullptr, readsCut,
     "the bytes do not fit the code page", nullptr, nullptr, nullptr,
     findWrongEncodingCandidates},
    {'T', 't', "trailing blank", nullptr, endsWithBlank, isBlank, endsLine,
     "the last character before the line end is a blank or a tab"},
    {'t', 'T', "non trailing blank", nullptr, endsWithBlank, nullptr, negated | endsLine,
     "the last character before the line end is not a blank or a tab"},
    {'N', 'n', "cr lf end", nullptr, endsWithCrLf, isCarriageReturn, endsLine,
     "the line ends with CR LF"},
    {'n', 'N', "non cr lf end", nullptr, endsWithCrLf, nullptr, negated | endsLine,
     "the line does not end with CR LF"},
    {'Z', 'z', "empty line", isLineFeed, nullptr, nullptr, 0, "the line is empty"},
    {'z', 'Z', "non empty line", isLineFeed, nullptr, nullptr, negated, "the line is not empty"},
    {'K', 'k', "control char", nullptr, hasControlByte, isControlByte, 0,
     "the line holds a control byte"},
    {'k', 'K', "non control char", nullptr, hasControlByte, isControlByte, negated,
     "the line holds no control byte"},
    {'X', 'x', "mixed script", nullptr, mixesScripts, isEnglishLetter, readsCodePage | readsWord,
     "a word mixes English and Russian letters, or scripts when decoded", nullptr, nullptr,
     findMixCandidates, findMixPairs},
    {'x', 'X', "non mixed script", nullptr, mixesScripts, nullptr, negated | readsCodePage | readsWord,
     "no word mixes English and Russian letters"},
    {'B', 0, "byte order mark", nullptr, followsByteOrderMark, nullptr, readsCut | opensTextOnly,
     "line 1, when the file starts with a byte order mark"},
    {'D', 0, "duplicate", nullptr, nullptr, nullptr, 0,
     "the line repeats the text of an earlier line", repeatsEarlierLine},
    {'F', 0, "no final line end", nullptr, lacksFinalLineEnd, nullptr, closesTextOnly,
     "the file's last line has no line end"},
    // In an LF file only a line with a CR can hold it; a CR LF file's lines are all read.
    {'I', 0, "mixed line end", nullptr, nullptr, isCarriageReturn, judgesLineEnd,
     "the line end differs from the file's first one", changesLineEnd},
    // No letter: --dic switches it on. Line 1 of a dictionary whose count is no number,
    // or not the number of its entries.
    {0, 0, "wrong count", nullptr, nullptr, nullptr, 0,
     "line 1 of a dictionary holds no count, or not the number of its entries"},
    // Last, so that its label comes last: it is printed for every chunk that fills the
    // buffer, whether $ is on or not; $ only makes such a chunk reported.
    {'$', 0, "exceed size", nullptr, fillsBuffer, nullptr, 0,
     "the line is longer than the 64 KB line buffer"},
};

constexpr int ruleCount = static_cast<int>(sizeof ruleTable / sizeof ruleTable[0]);
static_assert(ruleCount <= 64, "a rule is one bit of a 64-bit set");

// A set of rules: bit n is row n of the rule table.
using RuleSet = std::uint64_t;
constexpr RuleSet ruleBit(int index) {
  return RuleSet{1} << index;
}

// The row of a rule character, or -1 for a character that is none.
constexpr int ruleIndex(unsigned char character) {
  for (int index = 0; index < ruleCount; ++index) {
    if (static_cast<unsigned char>(ruleTable[index].letter) == character) return index;
  }
  return -1;
}

constexpr int overLongRule = ruleIndex('$');
constexpr int countRule = ruleIndex(0);
static_assert(overLongRule == ruleCount - 1, "the over-long label is printed last");

// One switch per rule, all off at start; partners are never on together.
struct ReportRules {
  bool on[ruleCount];
};

// Applies one option character to the switches; false for a character that is no rule's.
bool applyRuleCharacter(unsigned char character, ReportRules& rules);
