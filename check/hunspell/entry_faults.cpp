// Owns the reading of an entry's flags and fields against the .aff's definitions.
#include "entry_faults.h"

#include <cstring>

#include "check/text/byte_classes.h"
#include "check/text/utf8.h"
#include "dictionary_entry.h"

namespace {

bool isFieldSeparator(char byte) {
  return isBlank(static_cast<unsigned char>(byte));
}

bool isLowerAscii(char byte) {
  return byte >= 'a' && byte <= 'z';
}

// The length of the flag at `at` in its kind, and whether it spells one.
std::size_t flagLength(const char* text, std::size_t at, std::size_t end, FlagKind kind,
                       bool& spells) {
  spells = true;
  switch (kind) {
    case FlagKind::number: {
      std::size_t stop = at;
      while (stop < end && text[stop] != ',') ++stop;
      // An empty number, as between the commas of "12,,7", has length 0 and does not spell a flag,
      // so findBadFlag stops there with an empty span and never loops on a flag of no length.
      spells = isNumberUpTo(text + at, stop - at, 65535);
      return stop - at;
    }
    case FlagKind::twoBytes:
      spells = end - at >= 2;
      // An odd byte left at the end is a span of one byte, which keeps the reported span inside
      // the flags.
      return spells ? 2 : end - at;
    case FlagKind::utf8Character: {
      int taken = wellFormedLength(text + at, end - at);
      spells = taken > 0;
      return spells ? static_cast<std::size_t>(taken) : 1;
    }
    case FlagKind::oneByte:
      break;
  }
  return 1;
}

// hunspell's codes of morphological fields.
constexpr const char* fieldCodes[] = {"st", "ph", "al", "po", "ds", "is",
                                      "ts", "sp", "pa", "ip", "dp", "tp"};

bool isField(const char* text, std::size_t length) {
  // Four bytes are the least, two letters, the colon and one byte of value, so "po:" alone is no
  // field. Testing the length first also keeps the reads below inside the field.
  if (length < 4 || !isLowerAscii(text[0]) || !isLowerAscii(text[1]) || text[2] != ':')
    return false;
  for (const char* code : fieldCodes) {
    if (std::memcmp(text, code, 2) == 0) return true;
  }
  return false;
}

// A flag a byte, the kind that most lists use: each byte looked up in the defined ones.
bool findUndefinedByte(const char* text, std::size_t at, std::size_t end, const AffixFlags& affix,
                       EntrySpan& bad) {
  // The cast matters where char is signed: byte 0xE0 must be looked up as unit 224, not as a huge
  // number made by sign extension.
  for (; at < end; ++at) {
    if (!affix.defines(static_cast<unsigned char>(text[at]))) {
      bad = EntrySpan{at, 1};
      return true;
    }
  }
  return false;
}

}  // namespace

EntryParts entryPartsOf(const char* text, std::size_t length, std::size_t word) {
  EntryParts parts{false, word, word, word};
  if (word >= length || text[word] != '/') return parts;
  parts.hasSlash = true;
  parts.flagsAt = word + 1;
  // The tab or blank that ends the flags stays at fieldsAt; findBadField skips it as a separator.
  parts.flagsEnd = parts.fieldsAt = flagsEndOf(text, length, parts.flagsAt);
  return parts;
}

void findBytesOutsideFlags(const AffixFlags& affix, FlagKind kind, bool (&outside)[256]) {
  for (int byte = 0; byte < 256; ++byte) {
    bool numeral = (byte >= '0' && byte <= '9') || byte == ',';
    outside[byte] =
        kind == FlagKind::number ? !numeral : !affix.defines(static_cast<unsigned>(byte));
  }
  // Set after the loop, so that these four override whatever the .aff defines.
  outside[static_cast<unsigned char>(' ')] = outside[static_cast<unsigned char>('\r')] = true;
  outside[static_cast<unsigned char>('\t')] = outside[static_cast<unsigned char>('\n')] = false;
}

void findFieldCodeClasses(std::uint8_t (&firsts)[2][16], std::uint8_t (&seconds)[2][16]) {
  // Each first letter is a class of its own: there are fewer than eight.
  char classes[8] = {};
  int count = 0;
  for (const char* code : fieldCodes) {
    int found = 0;
    while (found < count && classes[found] != code[0]) ++found;
    if (found == count) classes[count++] = code[0];
    auto bit = static_cast<std::uint8_t>(1u << found);
    // The high nibble less 6 picks the row: "s" is 0x73, so row 1, column 3.
    firsts[(code[0] >> 4) - 6][code[0] & 15] = bit;
    // A second letter can follow several first ones, so its bits add up: "p" ends "sp", "ds" has
    // its own "s", and "ip", "dp" and "tp" add theirs. Bits are only added here, so the caller
    // must pass this table zeroed.
    seconds[(code[1] >> 4) - 6][code[1] & 15] |= bit;
  }
}

bool findBadFlag(const char* text, const EntryParts& parts, FlagKind kind, const AffixFlags& affix,
                 EntrySpan& bad) {
  if (!parts.hasSlash) return false;
  std::size_t end = parts.flagsEnd;
  // The whole flag text is the span for the empty and the alias case; the loop below narrows it to
  // one flag. It is set even when the result is false, so it means something only on true.
  bad = EntrySpan{parts.flagsAt, end - parts.flagsAt};
  if (bad.length == 0) return true;
  // With an AF table the flags are the number of one of its rows.
  if (affix.hasFlagAliases) return !isNumberUpTo(text + bad.at, bad.length, affix.flagAliases);
  if (kind == FlagKind::oneByte) return findUndefinedByte(text, parts.flagsAt, end, affix, bad);
  for (std::size_t at = parts.flagsAt; at < end;) {
    bool spells;
    std::size_t length = flagLength(text, at, end, kind, spells);
    std::uint32_t unit = 0;
    if (!spells || !firstFlagUnit(text + at, length, kind, unit) || !affix.defines(unit)) {
      bad = EntrySpan{at, length};
      return true;
    }
    at += length;
    if (kind == FlagKind::number && at < end) ++at;  // the comma
    // In "12," the step over the comma lands on the end, and the loop would finish without seeing
    // that a flag is missing.
    if (kind == FlagKind::number && at == end && text[end - 1] == ',') {
      bad = EntrySpan{end, 0};  // a comma with no flag after it
      return true;
    }
  }
  return false;
}

bool findBadField(const char* text, std::size_t length, const EntryParts& parts,
                  const AffixFlags& affix, EntrySpan& bad) {
  std::size_t count = 0;
  for (std::size_t at = parts.fieldsAt; at < length;) {
    if (isFieldSeparator(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < length && !isFieldSeparator(text[end])) ++end;
    ++count;
    // Only a field that stands alone up to the line's end is an alias: in "7 po:noun" the 7 is
    // tested as a field and is bad.
    bool alias = affix.hasFieldAliases && count == 1 && end == length;
    bool good = alias ? isNumberUpTo(text + at, end - at, affix.fieldAliases)
                      : isField(text + at, end - at);
    if (!good) {
      bad = EntrySpan{at, end - at};
      return true;
    }
    at = end;
  }
  return false;
}
