// Owns the byte classes and the tests of a whole chunk that the rule rows name.
#include "predicates.h"

#include <cstring>

#include "check/core/bytes.h"
#include "check/scan/scan.h"
#include "check/text/unicode.h"
#include "check/text/utf8.h"

// The markers hold no CR or LF, so the text before the line end is all they need.
bool hasCharMarker(const Chunk& chunk, InputEncoding) {
  return std::memchr(chunk.text, '@', chunk.textLength) != nullptr;
}

bool hasStringMarker(const Chunk& chunk, InputEncoding) {
  const char* end = chunk.text + chunk.textLength;
  const char* at = chunk.text;
  while ((at = static_cast<const char*>(std::memchr(at, '@', end - at))) != nullptr) {
    if (end - at >= 3 && at[1] == '#' && at[2] == '$') return true;
    ++at;
  }
  return false;
}

bool endsWithBlank(const Chunk& chunk, InputEncoding) {
  return chunk.textLength > 0 &&
         isBlank(static_cast<unsigned char>(chunk.text[chunk.textLength - 1]));
}

bool endsWithCrLf(const Chunk& chunk, InputEncoding) {
  return chunk.hasLineFeed && chunk.crLf;
}

namespace {

// Bit 7 of each byte of `word` that is a control byte, as isControlByte() tells them.
std::uint64_t controlBytes(std::uint64_t word) {
  constexpr std::uint64_t highs = 0x8080808080808080u, ones = 0x0101010101010101u;
  // Below 0x80, a byte adds to a threshold with no carry out of it.
  std::uint64_t low = word & ~highs, ascii = ~word & highs;
  std::uint64_t belowBlank = ~(low + 0x60 * ones) & ascii;
  std::uint64_t del = (low + ones) & ascii;
  std::uint64_t tabs = word ^ 0x09 * ones;  // a tab is a zero byte here
  std::uint64_t notTab = (((tabs & ~highs) + ~highs) | tabs) & highs;
  return (belowBlank & notTab) | del;
}

}  // namespace

bool hasControlByte(const Chunk& chunk, InputEncoding) {
  const char* text = chunk.text;
  std::size_t count = chunk.textLength, at = 0;
  // A long chunk, a piece of a long line mostly, goes a window at a time on the scan's
  // path; a short one sixteen bytes a turn, with one test of the two words.
  if (count >= windowSize) return holdsControlByte(text, count);
  for (; count - at >= 16; at += 16) {
    std::uint64_t first, second;
    std::memcpy(&first, text + at, 8);
    std::memcpy(&second, text + at + 8, 8);
    if ((controlBytes(first) | controlBytes(second)) != 0) return true;
  }
  for (; at < count; ++at) {
    if (isControlByte(static_cast<unsigned char>(text[at]))) return true;
  }
  return false;
}

namespace {

// What a character is to a word: outside any (endsWord), or a letter or a mark in it,
// with the index of its set of scripts.
struct WordPart {
  bool endsWord;
  std::uint16_t scripts;
};

WordPart wordPartOf(std::uint32_t codePoint) {
  CharacterKind kind = kindOf(codePoint);
  bool inWord = isLetterKind(kind) || kind == CharacterKind::mark;
  return {!inWord, static_cast<std::uint16_t>(inWord ? scriptSetOf(codePoint) : everyScript)};
}

// Each byte's part of a word in each single-byte encoding, laid out together on first
// use, which one thread does while the others wait.
struct WordPartTables {
  WordPart parts[encodingCount][256];
  WordPartTables() {
    for (int page = 0; page < encodingCount; ++page) {
      for (int byte = 0; byte < 256; ++byte)
        parts[page][byte] = wordPartOf(
            codePointOfByte(static_cast<unsigned char>(byte), static_cast<InputEncoding>(page)));
    }
  }
};

const WordPart* wordPartsOf(InputEncoding encoding) {
  static const WordPartTables tables;
  return tables.parts[static_cast<int>(encoding)];
}

// The parts of the code points that UTF-8 writes in one or two bytes, U+0000 to U+07FF.
struct TwoByteWordParts {
  WordPart parts[0x800];
  TwoByteWordParts() {
    for (std::uint32_t code = 0; code < 0x800; ++code) parts[code] = wordPartOf(code);
  }
};

const WordPart* twoByteWordParts() {
  static const TwoByteWordParts table;
  return table.parts;
}

// The scripts that every letter and mark of the word so far has in common: a word mixes
// scripts when none is left.
class WordScripts {
 public:
  // Takes in the next part of a line; true once the word has no script in common.
  bool addsMix(const WordPart& part) {
    if (part.endsWord) {
      set_ = everyScript;
      return false;
    }
    // Most letters are of the script of the letters before them: no bits to compare.
    if (part.scripts == everyScript || part.scripts == set_) return false;
    const ScriptSet& scripts = scriptSets[part.scripts];
    if (set_ == everyScript) {
      common_ = scripts;
      set_ = part.scripts;
      return false;
    }
    if (!intersectScripts(common_, scripts)) return true;
    set_ = equalScripts(common_, scripts) ? part.scripts : mixedSet;
    return false;
  }

 private:
  static constexpr int mixedSet = -1;  // common_ is no set of the table
  ScriptSet common_;
  int set_ = everyScript;  // common_'s index in scriptSets, when it is one
};

// A word mixes scripts when its letters and marks have no script in common.
bool mixesUnicodeScripts(const Chunk& chunk, InputEncoding encoding) {
  WordScripts word;
  const char* text = chunk.text;
  if (isSingleByteDecoded(encoding)) {
    const WordPart* parts = wordPartsOf(encoding);
    for (std::size_t at = 0; at < chunk.textLength; ++at) {
      if (word.addsMix(parts[static_cast<unsigned char>(text[at])])) return true;
    }
    return false;
  }
  const WordPart* twoBytes = twoByteWordParts();
  for (std::size_t at = 0; at < chunk.textLength;) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    int length = 1;
    WordPart part;
    if (byte < 0x80) {
      part = twoBytes[byte];
    } else if (byte >= 0xC2 && byte <= 0xDF && at + 1 < chunk.textLength &&
               (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
      // Most letters beyond ASCII in a list take two bytes: no decoding call for them.
      part = twoBytes[(byte & 0x1F) << 6 | (static_cast<unsigned char>(text[at + 1]) & 0x3F)];
      length = 2;
    } else {
      part = wordPartOf(characterAt(text + at, chunk.textLength - at, length));
    }
    at += static_cast<std::size_t>(length);
    if (word.addsMix(part)) return true;
  }
  return false;
}

// A part of a word whose scripts leave out the given one's.
bool excludes(const WordPart& part, const ScriptSet& scripts) {
  return !part.endsWord && part.scripts != everyScript &&
         !sharesScript(scriptSets[part.scripts], scripts);
}

const ScriptSet& latinScripts() {
  return scriptSets[scriptSetOf('A')];
}

// The lead bytes of UTF-8 whose characters may be letters or marks without Latin among
// their scripts: every lead of three or four bytes, and those of two whose 64
// characters hold one. A word of ASCII letters and the rest holds Latin in common.
void findUtf8MixCandidates(bool (&needed)[256]) {
  for (int lead = 0xC2; lead <= 0xF4; ++lead) {
    bool beyondLatin = lead >= 0xE0;
    for (std::uint32_t low = 0; !beyondLatin && low < 64; ++low) {
      beyondLatin =
          excludes(wordPartOf(static_cast<std::uint32_t>(lead & 0x1F) << 6 | low), latinScripts());
    }
    needed[lead] = beyondLatin;
  }
}

}  // namespace

void findMixCandidates(InputEncoding encoding, bool (&needed)[256]) {
  for (bool& byte : needed) byte = false;
  if (encoding == InputEncoding::Utf8) return findUtf8MixCandidates(needed);
  // A mix has a letter or mark without the commonest script, else it would hold that one.
  const WordPart* parts = wordPartsOf(encoding);
  int letters[3 * 64] = {};
  int commonest = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (parts[byte].endsWord || parts[byte].scripts == everyScript) continue;
    const ScriptSet& scripts = scriptSets[parts[byte].scripts];
    for (int bit = 0; bit < 3 * 64; ++bit) {
      if ((scripts.bits[bit / 64] >> (bit % 64) & 1) != 0 && ++letters[bit] > letters[commonest])
        commonest = bit;
    }
  }
  ScriptSet commonestScript{};
  commonestScript.bits[commonest / 64] = std::uint64_t{1} << (commonest % 64);
  for (int byte = 0; byte < 256; ++byte) needed[byte] = excludes(parts[byte], commonestScript);
}

namespace {

// Both ways round: a byte of `one` beside a byte of `other`.
void addBothWays(const bool (&one)[256], const bool (&other)[256], CandidateTests& pairs) {
  for (int byte = 0; byte < 256; ++byte) {
    // An LF ends a line and stands in no chunk's text.
    bool inOne = byte != '\n' && one[byte], inOther = byte != '\n' && other[byte];
    pairs.first[0][byte] = pairs.second[1][byte] = inOne;
    pairs.second[0][byte] = pairs.first[1][byte] = inOther;
  }
  pairs.count = 2;
}

// True for a set of one script.
bool isOneScript(const ScriptSet& scripts) {
  int count = 0;
  for (std::uint64_t word : scripts.bits) {
    for (; word != 0; word &= word - 1) ++count;
  }
  return count == 1;
}

// In a decoded single-byte encoding whose letters and marks are each of one script, of
// two at most: a word that mixes them has a letter of one beside a letter of the other,
// or beside a part of the word of every script, which therefore counts on both sides.
// Of one script, no pair is needed.
bool findDecodedMixPairs(InputEncoding encoding, CandidateTests& pairs) {
  const WordPart* parts = wordPartsOf(encoding);
  int sets[2] = {everyScript, everyScript};
  for (int byte = 0; byte < 256; ++byte) {
    int set = parts[byte].endsWord ? everyScript : parts[byte].scripts;
    if (set == everyScript || set == sets[0] || set == sets[1]) continue;
    if (sets[1] != everyScript || !isOneScript(scriptSets[set])) return false;
    (sets[0] == everyScript ? sets[0] : sets[1]) = set;
  }
  // The letters of one script alone, as in ISO-8859-1, mix with none: no line is a
  // candidate.
  if (sets[1] == everyScript) return true;
  bool one[256], other[256];
  for (int byte = 0; byte < 256; ++byte) {
    const WordPart& part = parts[byte];
    bool everyOne = !part.endsWord && part.scripts == everyScript;
    one[byte] = everyOne || (part.scripts != everyScript && part.scripts == sets[0]);
    other[byte] = everyOne || (part.scripts != everyScript && part.scripts == sets[1]);
  }
  addBothWays(one, other, pairs);
  return true;
}

}  // namespace

namespace {

// The scripts that every letter and mark of a two-byte lead's 64 characters has in
// common, those of every script left out; false when they have none.
bool leadScripts(int lead, ScriptSet& common) {
  common = scriptSets[everyScript];
  for (std::uint32_t low = 0; low < 64; ++low) {
    WordPart part = wordPartOf(static_cast<std::uint32_t>(lead & 0x1F) << 6 | low);
    if (part.endsWord || part.scripts == everyScript) continue;
    if (!intersectScripts(common, scriptSets[part.scripts])) return false;
  }
  return true;
}

// A word that mixes scripts in UTF-8 has two characters side by side that share no
// group: an ASCII letter beside a byte from 0x80 up, two two-byte characters whose
// leads' groups differ (a group being the scripts that a lead's characters share), or a
// lead of a longer character, or of characters that share no script.
bool findUtf8MixCandidates(CandidateTests& tests) {
  bool ascii[256] = {}, high[256] = {};
  for (int byte = 0; byte < 256; ++byte) {
    ascii[byte] = isEnglishLetter(static_cast<unsigned char>(byte));
    high[byte] = byte >= 0x80;
  }
  addBothWays(ascii, high, tests);
  ScriptSet groups[64];  // the scripts of each group, by its number
  int groupCount = 0;
  for (int lead = 0xC2; lead <= 0xF4; ++lead) {
    ScriptSet common;
    if (lead > 0xDF || !leadScripts(lead, common)) {
      tests.anywhere[lead] = true;
      continue;
    }
    int group = 1;
    while (group <= groupCount && !equalScripts(groups[group], common)) ++group;
    if (group > groupCount) groups[++groupCount] = common;
    tests.leadGroups[lead - 0xC0] = static_cast<std::uint8_t>(group);
  }
  tests.changesLeadGroup = true;
  return true;
}

}  // namespace

bool findMixPairs(InputEncoding encoding, CandidateTests& pairs) {
  if (encoding == InputEncoding::Utf8) return findUtf8MixCandidates(pairs);
  if (isSingleByteDecoded(encoding)) return findDecodedMixPairs(encoding, pairs);
  // A word of the classic pages is a run of letters, so a mixed one has an English
  // letter beside a Russian one.
  bool english[256], russian[256];
  for (int byte = 0; byte < 256; ++byte) {
    unsigned char code = static_cast<unsigned char>(byte);
    english[byte] = isEnglishLetter(code);
    russian[byte] = isRussianLetter(toWin1251(code, encoding));
  }
  addBothWays(english, russian, pairs);
  return true;
}

bool findWrongEncodingCandidates(InputEncoding encoding, CandidateTests& tests) {
  if (encoding == InputEncoding::Utf8) {
    tests.illFormedUtf8 = true;
    return true;
  }
  findUnassignedBytes(encoding, tests.anywhere);
  // A lead before a continuation alone would hold for a Russian word with ё in 4% of
  // the lines of a Windows-1251 list; a whole sequence, for very few.
  tests.completeUtf8 = true;
  return true;
}

void findUnassignedBytes(InputEncoding encoding, bool (&needed)[256]) {
  for (int byte = 0; byte < 256; ++byte) {
    needed[byte] = isSingleByteDecoded(encoding) &&
                   isUnassignedByte(static_cast<unsigned char>(byte), encoding);
  }
}

namespace {

// What each byte is to a word of a classic code page: an English letter, a Russian one,
// or the word's end; laid out once per page.
enum ClassicPart : std::uint8_t { endsClassicWord, englishPart, russianPart };

struct ClassicPartTables {
  std::uint8_t parts[encodingCount][256];
  ClassicPartTables() {
    for (int page = 0; page < encodingCount; ++page) {
      for (int byte = 0; byte < 256; ++byte) {
        unsigned char code =
            toWin1251(static_cast<unsigned char>(byte), static_cast<InputEncoding>(page));
        // English letters are ASCII in every code page, so the code is the byte itself.
        parts[page][byte] = isEnglishLetter(code)   ? englishPart
                            : isRussianLetter(code) ? russianPart
                                                    : endsClassicWord;
      }
    }
  }
};

const std::uint8_t* classicPartsOf(InputEncoding encoding) {
  static const ClassicPartTables tables;
  return tables.parts[static_cast<int>(encoding)];
}

// Bit 7 of each byte of `word` that is an English letter.
std::uint64_t englishLetters(std::uint64_t word) {
  constexpr std::uint64_t highs = 0x8080808080808080u, ones = 0x0101010101010101u;
  // Folded to lower case and below 0x80, a byte adds to a letter with no carry out.
  std::uint64_t folded = (word | 0x20 * ones) & ~highs;
  std::uint64_t fromA = (folded + (0x80 - 'a') * ones) & highs;
  std::uint64_t pastZ = (folded + (0x80 - 'z' - 1) * ones) & highs;
  return fromA & ~pastZ & ~word;
}

// False where no English letter stands next to a byte above 0x7F, which every Russian
// letter of a classic code page is: then no word mixes the two. Eight bytes at a time.
bool mayMixClassicScripts(const char* text, std::size_t count) {
  // A long chunk, a piece of a long line mostly, a window at a time on the scan's path.
  if (count >= windowSize) return holdsLetterBesideHighByte(text, count);
  if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return true;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  std::uint64_t lettersBefore = 0, highsBefore = 0, pairs = 0;
  for (std::size_t at = 0; at < count; at += 8) {
    std::uint64_t word;
    if (count - at >= 8) {
      std::memcpy(&word, text + at, 8);
    } else {
      word = loadTail(text, count, at);
    }
    std::uint64_t letters = englishLetters(word), high = word & highs;
    // Each byte against the one before it, the last of the word before included.
    pairs |= (letters & ((high << 8) | (highsBefore >> 56))) |
             (high & ((letters << 8) | (lettersBefore >> 56)));
    lettersBefore = letters;
    highsBefore = high;
  }
  return pairs != 0;
}

}  // namespace

bool mixesScripts(const Chunk& chunk, InputEncoding encoding) {
  if (isDecoded(encoding)) return mixesUnicodeScripts(chunk, encoding);
  if (!mayMixClassicScripts(chunk.text, chunk.textLength)) return false;
  const std::uint8_t* parts = classicPartsOf(encoding);
  // A word is a run of letters, so one that mixes the two has an English letter right
  // next to a Russian one; the parts' two bits make such a pair's XOR 3.
  static_assert((englishPart ^ russianPart) == 3, "a mixed pair shows in its XOR");
  const unsigned char* text = reinterpret_cast<const unsigned char*>(chunk.text);
  unsigned before = endsClassicWord, mixed = 0;
  for (std::size_t at = 0; at < chunk.textLength; ++at) {
    unsigned part = parts[text[at]];
    mixed |= (before ^ part) == 3;
    before = part;
  }
  return mixed != 0;
}

namespace {

// The bytes at the start of the chunk that end a character begun before its cut, one
// that is well-formed when joined.
std::size_t continuedBytes(const Chunk& chunk) {
  const CutContext& cut = chunk.cut;
  int lead = cut.beforeLength - 1;
  while (lead >= 0 && (static_cast<unsigned char>(cut.before[lead]) & 0xC0) == 0x80) --lead;
  if (lead < 0) return 0;
  std::size_t held = cut.beforeLength - static_cast<std::size_t>(lead);
  char joined[2 * CutContext::width + 1];
  std::size_t taken = chunk.textLength < CutContext::width ? chunk.textLength : CutContext::width;
  std::memcpy(joined, cut.before + lead, held);
  std::memcpy(joined + held, chunk.text, taken);
  int length = wellFormedLength(joined, held + taken);
  return static_cast<std::size_t>(length) > held ? length - held : 0;
}

// The well-formed length of the character at `at` whose bytes the chunk's end cuts
// short, read on into the bytes after the cut; 0 when it is ill-formed all the same.
int lengthAcrossCut(const Chunk& chunk, std::size_t at) {
  const CutContext& cut = chunk.cut;
  if (chunk.completesLine || cut.afterLength == 0) return 0;
  char joined[2 * CutContext::width + 1];
  std::size_t held = chunk.textLength - at;
  if (held > CutContext::width) return 0;
  std::memcpy(joined, chunk.text + at, held);
  std::memcpy(joined + held, cut.after, cut.afterLength);
  int length = wellFormedLength(joined, held + cut.afterLength);
  return static_cast<std::size_t>(length) > held ? length : 0;
}

// Reads the chunk as UTF-8 and hands `visit` the code point of every character outside
// ASCII that starts in it; false at the first ill-formed byte. A character split by a
// cut is read whole, by the chunk in which it starts.
template <typename Visit>
bool readsAsUtf8(const Chunk& chunk, std::size_t from, Visit visit) {
  const char* text = chunk.text;
  for (std::size_t at = from + continuedBytes(chunk); at < chunk.textLength;) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    int length = wellFormedLength(text + at, chunk.textLength - at);
    if (length > 0) {
      visit(codePointOf(text + at, length));
      at += static_cast<std::size_t>(length);
      continue;
    }
    char joined[2 * CutContext::width + 1];
    length = lengthAcrossCut(chunk, at);
    if (length == 0) return false;
    std::size_t held = chunk.textLength - at;
    std::memcpy(joined, text + at, held);
    std::memcpy(joined + held, chunk.cut.after, static_cast<std::size_t>(length) - held);
    visit(codePointOf(joined, length));
    break;
  }
  return true;
}

bool holdsUnassignedByte(const Chunk& chunk, InputEncoding encoding) {
  for (std::size_t at = 0; at < chunk.textLength; ++at) {
    if (isUnassignedByte(static_cast<unsigned char>(chunk.text[at]), encoding)) return true;
  }
  return false;
}

bool isLegacyTextInUtf8(std::uint32_t codePoint) {
  return (codePoint >= 0x0400 && codePoint <= 0x04FF) ||
         (codePoint >= 0x00C0 && codePoint <= 0x00FF);
}

// A letter of the encoding's own alphabet: a paste from UTF-8 meant it, where a reading
// into letters that it cannot write is a coincidence of its bytes.
bool isOwnLetter(std::uint32_t codePoint, InputEncoding encoding) {
  return isLetterCharacter(codePoint) && writesCharacter(codePoint, encoding);
}

}  // namespace

bool hasWrongEncoding(const Chunk& chunk, InputEncoding encoding) {
  if (encoding == InputEncoding::Utf8) return !readsAsUtf8(chunk, 0, [](std::uint32_t) {});
  if (isSingleByteDecoded(encoding) && holdsUnassignedByte(chunk, encoding)) return true;
  // A byte order mark that opens the text does not make it less a UTF-8 line.
  bool markFirst = chunk.isFirstChunk && chunk.textLength >= 3 &&
                   std::memcmp(chunk.text, "\xEF\xBB\xBF", 3) == 0;
  bool beyondAscii = false, legacyRanges = true;
  bool wellFormed = readsAsUtf8(chunk, markFirst ? 3 : 0, [&](std::uint32_t codePoint) {
    beyondAscii = true;
    legacyRanges = legacyRanges && (isSingleByteDecoded(encoding) ? isOwnLetter(codePoint, encoding)
                                                                  : isLegacyTextInUtf8(codePoint));
  });
  return wellFormed && beyondAscii && legacyRanges;
}

bool followsByteOrderMark(const Chunk& chunk, InputEncoding) {
  return chunk.byteOrderMark;
}
