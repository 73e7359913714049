// What the rules need to know of a Unicode character: whether it is a letter, of which
// case, or a combining mark, and its script. From the generated tables in tables/.
#pragma once

#include <cstdint>

// A character's kind, from its General_Category.
enum class CharacterKind : std::uint8_t {
  other = 0,
  upper = 1,        // Lu, Lt
  lower = 2,        // Ll
  otherLetter = 3,  // Lm, Lo
  mark = 4,         // Mn, Mc, Me
};

// The generated tables: per block of 128 code points, the block's row in
// unicodeBlocks, whose entries hold the kind in the high byte and the script in the low.
extern const std::uint16_t unicodeBlockIndex[];
extern const std::uint16_t unicodeBlocks[][128];
// The generated simple case folding: the code points it changes, in order, and theirs.
extern const int caseFoldingCount;
extern const std::uint32_t caseFoldingFrom[];
extern const std::uint32_t caseFoldingTo[];

inline std::uint16_t unicodeEntry(std::uint32_t codePoint) {
  if (codePoint > 0x10FFFF) return 0;
  return unicodeBlocks[unicodeBlockIndex[codePoint >> 7]][codePoint & 0x7F];
}

inline CharacterKind kindOf(std::uint32_t codePoint) {
  return static_cast<CharacterKind>(unicodeEntry(codePoint) >> 8);
}

// The character's Script property as a number; 0 for Common, Inherited and Unknown,
// which belong to no script of their own.
inline int scriptOf(std::uint32_t codePoint) {
  return unicodeEntry(codePoint) & 0xFF;
}

inline bool isLetterKind(CharacterKind kind) {
  return kind == CharacterKind::upper || kind == CharacterKind::lower ||
         kind == CharacterKind::otherLetter;
}

// The character classes of the letter rules in decoded reading.
inline bool isUpperCharacter(std::uint32_t codePoint) {
  return kindOf(codePoint) == CharacterKind::upper;
}
inline bool isLowerCharacter(std::uint32_t codePoint) {
  return kindOf(codePoint) == CharacterKind::lower;
}
inline bool isLetterCharacter(std::uint32_t codePoint) {
  return isLetterKind(kindOf(codePoint));
}
// One of the 66 letters of the Russian alphabet: А to я, Ё and ё.
inline bool isRussianCharacter(std::uint32_t codePoint) {
  return (codePoint >= 0x0410 && codePoint <= 0x044F) || codePoint == 0x0401 ||
         codePoint == 0x0451;
}

// The code point after Unicode's simple case folding: itself where it has none.
std::uint32_t simpleCaseFold(std::uint32_t codePoint);
