// What the rules need to know of a Unicode character: whether it is a letter, of which
// case, or a combining mark, and its scripts. From the generated tables in tables/.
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

// A set of scripts, a bit each.
struct ScriptSet {
  std::uint64_t bits[3];
};

// The generated tables: per block of 128 code points, the block's row in unicodeBlocks,
// whose entries hold the kind in the top 3 bits and the index of the character's set of
// scripts in scriptSets in the low 13; set 0 holds every script.
extern const std::uint16_t unicodeBlockIndex[];
extern const std::uint16_t unicodeBlocks[][128];
extern const int scriptSetCount;
extern const ScriptSet scriptSets[];
// The generated simple case folding: the code points it changes, in order, and theirs.
extern const int caseFoldingCount;
extern const std::uint32_t caseFoldingFrom[];
extern const std::uint32_t caseFoldingTo[];

inline std::uint16_t unicodeEntry(std::uint32_t codePoint) {
  if (codePoint > 0x10FFFF) return 0;
  return unicodeBlocks[unicodeBlockIndex[codePoint >> 7]][codePoint & 0x7F];
}

inline CharacterKind kindOf(std::uint32_t codePoint) {
  return static_cast<CharacterKind>(unicodeEntry(codePoint) >> 13);
}

// The index of every script's set, which Common, Inherited and Unknown characters have.
constexpr int everyScript = 0;

// The character's scripts as Unicode's mixed-script detection reads them: its
// Script_Extensions, or its Script, augmented with Jpan, Kore and Hanb; an index into
// scriptSets.
inline int scriptSetOf(std::uint32_t codePoint) {
  return unicodeEntry(codePoint) & 0x1FFF;
}

// `into` keeps the scripts that `other` holds too; false when none is left.
inline bool intersectScripts(ScriptSet& into, const ScriptSet& other) {
  std::uint64_t left = 0;
  for (int word = 0; word < 3; ++word) left |= into.bits[word] &= other.bits[word];
  return left != 0;
}

inline bool sharesScript(const ScriptSet& one, const ScriptSet& other) {
  ScriptSet both = one;
  return intersectScripts(both, other);
}

inline bool equalScripts(const ScriptSet& one, const ScriptSet& other) {
  return one.bits[0] == other.bits[0] && one.bits[1] == other.bits[1] &&
         one.bits[2] == other.bits[2];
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
