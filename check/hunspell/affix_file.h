// What a hunspell dictionary's .aff tells the checker of its .dic: the encoding that its
// SET line names and how its FLAG line says flags are written. Read as hunspell reads
// it: lines whose first word is SET or FLAG, the first of each; anything else is left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "check/core/types.h"
#include "check/read/chunk_reader.h"
#include "check/text/input_code_pages.h"

// The flags that a .aff defines, as units of its FLAG kind (a byte, two bytes as one
// number, a decimal number, a code point): its affix classes, the values of its flag
// keywords and the flags of its COMPOUNDRULE patterns; and the sizes of its alias
// tables, AF for flags and AM for morphological fields.
struct AffixFlags {
  std::vector<std::uint32_t> defined;  // sorted once the .aff is read
  std::vector<std::uint64_t> below;    // the same as bits, for the units under 0x10000
  bool hasFlagAliases = false;
  std::int64_t flagAliases = 0;  // AF lines after the table's header
  bool hasFieldAliases = false;
  std::int64_t fieldAliases = 0;
  bool defines(std::uint32_t unit) const {
    if (unit < 0x10000 && !below.empty()) return (below[unit / 64] >> (unit % 64) & 1) != 0;
    return std::binary_search(defined.begin(), defined.end(), unit);
  }
};

struct AffixFacts {
  static constexpr std::size_t longestName = 64;
  // More than any affix file holds: a device or an endless stream, read no further.
  static constexpr long long largestSize = 64LL << 20;
  bool opened = false;                 // the .aff was there and could be read
  bool holdsNul = false;               // it holds a NUL byte, so it is no text; read no further
  bool tooLarge = false;               // it holds more than largestSize bytes
  bool hasSet = false;                 // it has a SET line
  char setName[longestName + 1] = "";  // that line's name, cut to longestName bytes
  bool setNameCut = false;             // the name was longer
  FlagKind flags = FlagKind::oneByte;
  int readError = 0;  // the error number of an open or a read that failed, or 0
  AffixFlags defined;
};

// A keyword of an .aff with its length, so that a word is told apart by its length and
// first byte before its bytes are compared.
struct AffixKeyword {
  template <std::size_t size>
  constexpr AffixKeyword(const char (&literal)[size]) : text(literal), length(size - 1) {}
  bool isWord(const char* word, std::size_t wordLength) const {
    return wordLength == length && word[0] == text[0] && std::memcmp(word, text, length) == 0;
  }
  const char* text;
  std::size_t length;
};

// A keyword whose value is a flag that entries may carry (COMPOUNDFLAG, KEEPCASE...).
bool isFlagKeyword(const char* text, std::size_t length);
// All of the text is decimal digits, one at least.
bool isDecimal(const char* text, std::size_t length);
// The text is a decimal number from 1 to `largest`, as flags and alias numbers are.
bool isNumberUpTo(const char* text, std::size_t length, std::int64_t largest);

// The unit of the first flag of `text` in its kind, as an entry's flags are compared;
// false when the text spells none.
bool firstFlagUnit(const char* text, std::size_t length, FlagKind kind, std::uint32_t& unit);

// Reads the facts from the .aff's bytes, up to its end, a NUL or largestSize bytes.
AffixFacts readAffixFacts(ByteSource& source);

// The path of the .aff beside a .dic: the same name with ".aff" for its ".dic", or
// added; false when it does not fit `capacity` bytes with its terminator.
bool affixPathOf(const char* dictionaryPath, char* into, std::size_t capacity);

// The encoding that a SET line names, in the names of --encoding and hunspell's own
// spellings (ISO8859-1, microsoft-cp1251, TIS620-2533); false for one that is none.
bool encodingOfSet(const char* name, InputEncoding& encoding);
