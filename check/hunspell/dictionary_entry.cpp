// Owns the reading of a .dic line: its count, its word, its flags and its fields.
#include "dictionary_entry.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "check/core/bytes.h"
#include "check/core/digits.h"
#include "check/text/byte_classes.h"
#include "check/text/utf8.h"

namespace {

// Flags of FLAG UTF-8 that spell no character are kept as their bytes, above Unicode.
constexpr std::uint32_t illFormedUnit = 0x110000;

bool isFieldBlank(char byte) {
  return isBlank(static_cast<unsigned char>(byte));
}

bool isDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

// A morphological field starts here: two characters and a colon, as "po:".
bool startsField(const char* text, std::size_t length, std::size_t at) {
  return at + 3 <= length && !isFieldBlank(text[at]) && !isFieldBlank(text[at + 1]) &&
         text[at + 2] == ':';
}

// Writes a flag unit back as the bytes that spell it in its kind.
char* putFlag(char* into, std::uint32_t unit, FlagKind kind) {
  if (kind == FlagKind::number) return formatNumber(into, unit, 0);
  if (kind == FlagKind::twoBytes && unit < 0x10000) {
    *into++ = static_cast<char>(unit >> 8);
    *into++ = static_cast<char>(unit & 0xFF);
    return into;
  }
  if (kind == FlagKind::utf8Character && unit < illFormedUnit) return into + putUtf8(into, unit);
  *into++ = static_cast<char>(unit & 0xFF);  // a byte, or one that spells nothing whole
  return into;
}

// The flags from `text`, as units of their kind; false for FLAG num flags that are not
// numbers, which are then left as bytes.
bool readFlags(const char* text, std::size_t length, FlagKind& kind, std::uint32_t* units,
               std::size_t& count) {
  count = 0;
  bool wellFormed = true;
  if (kind == FlagKind::number) {
    std::uint32_t value = 0;
    bool digits = false, numbers = true;
    for (std::size_t at = 0; at <= length; ++at) {
      if (at == length || text[at] == ',') {
        numbers = numbers && digits;
        units[count++] = value;
        value = 0;
        digits = false;
      } else if (isDigit(text[at]) && value < 100000000) {
        value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
        digits = true;
      } else {
        numbers = false;
      }
    }
    if (numbers) return true;
    kind = FlagKind::oneByte;
    count = 0;
    wellFormed = false;
  }
  for (std::size_t at = 0; at < length;) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (kind == FlagKind::twoBytes) {
      bool pair = at + 1 < length;
      units[count++] = pair ? (std::uint32_t{byte} << 8 | static_cast<unsigned char>(text[at + 1]))
                            : 0x10000u | byte;
      at += pair ? 2 : 1;
    } else if (kind == FlagKind::utf8Character) {
      int taken = wellFormedLength(text + at, length - at);
      units[count++] = taken > 0 ? codePointOf(text + at, taken) : illFormedUnit + byte;
      at += static_cast<std::size_t>(taken > 0 ? taken : 1);
    } else {
      units[count++] = byte;
      ++at;
    }
  }
  return wellFormed;
}

// Writes the fields from `text` on, blank-separated, sorted and each once.
char* putFields(const char* text, std::size_t from, std::size_t length, std::uint32_t* units,
                char* into) {
  std::size_t count = 0;
  for (std::size_t at = from; at < length;) {
    if (isFieldBlank(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < length && !isFieldBlank(text[end])) ++end;
    units[2 * count] = static_cast<std::uint32_t>(at);
    units[2 * count + 1] = static_cast<std::uint32_t>(end - at);
    ++count;
    at = end;
  }
  // Sorted by their bytes, shorter first where one begins the other.
  struct Field {
    std::uint32_t at, length;
  };
  auto* fields = reinterpret_cast<Field*>(units);
  auto before = [text](const Field& a, const Field& b) {
    int order = std::memcmp(text + a.at, text + b.at, std::min(a.length, b.length));
    return order != 0 ? order < 0 : a.length < b.length;
  };
  auto same = [text](const Field& a, const Field& b) {
    return a.length == b.length && std::memcmp(text + a.at, text + b.at, a.length) == 0;
  };
  std::sort(fields, fields + count, before);
  count = static_cast<std::size_t>(std::unique(fields, fields + count, same) - fields);
  for (std::size_t field = 0; field < count; ++field) {
    *into++ = ' ';
    std::memcpy(into, text + fields[field].at, fields[field].length);
    into += fields[field].length;
  }
  return into;
}

}  // namespace

std::int64_t countOnLine(const char* text, std::size_t length) {
  std::size_t at = length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  std::int64_t number = 0;
  std::size_t first = at;
  for (; at < length && isDigit(text[at]); ++at) {
    if (number > (INT64_MAX - 9) / 10) return -1;
    number = number * 10 + (text[at] - '0');
  }
  if (at == first || (at < length && !isFieldBlank(text[at]))) return -1;
  return number;
}

// The bytes at which a word may end, or an escape stands.
struct WordStops {
  bool stops[256];
};

constexpr unsigned char wordStopBytes[] = {'/', '\t', ' ', '\\'};

constexpr WordStops makeWordStops() {
  WordStops table{};
  for (unsigned char byte : wordStopBytes) table.stops[byte] = true;
  return table;
}

constexpr WordStops wordStops = makeWordStops();

// The start of the first eight bytes from `at` on that may hold a stop, or where fewer
// than eight are left: most words are passed over eight bytes a step.
std::size_t firstPossibleStop(const char* text, std::size_t length, std::size_t at) {
  for (; at + 8 <= length; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text + at, 8);
    for (unsigned char stop : wordStopBytes) {
      if (holdsByte(word, stop)) return at;
    }
  }
  return at;
}

std::size_t wordLengthOf(const char* text, std::size_t length) {
  for (std::size_t at = firstPossibleStop(text, length, 0); at < length; ++at) {
    char byte = text[at];
    if (!wordStops.stops[static_cast<unsigned char>(byte)]) continue;
    if (byte == '\\' && at + 1 < length && text[at + 1] == '/') {
      ++at;  // "\/" is a slash of the word
    } else if ((byte == '/' && at > 0) || byte == '\t' ||
               (byte == ' ' && startsField(text, length, at + 1))) {
      return at;
    }
  }
  return length;
}

std::size_t flagsEndOf(const char* text, std::size_t length, std::size_t from) {
  std::size_t at = from;
  while (at < length && text[at] != '\t' && !(text[at] == ' ' && startsField(text, length, at + 1)))
    ++at;
  return at;
}

bool isOwnKey(const char* text, std::size_t length, std::size_t word, FlagKind flags) {
  if (word == length) return true;
  if (text[word] != '/' || (flags != FlagKind::oneByte && flags != FlagKind::twoBytes)) {
    return false;
  }
  std::size_t step = flags == FlagKind::twoBytes ? 2 : 1;
  std::size_t count = length - word - 1;
  if (count == 0 || count % step != 0) return false;
  // Each flag above the one before, and no blank or tab that would start a field.
  std::uint32_t last = 0;
  for (std::size_t at = word + 1; at < length; at += step) {
    std::uint32_t unit = static_cast<unsigned char>(text[at]);
    if (step == 2) unit = unit << 8 | static_cast<unsigned char>(text[at + 1]);
    bool blank = isFieldBlank(text[at]) || (step == 2 && isFieldBlank(text[at + 1]));
    if (blank || (at > word + 1 && unit <= last)) return false;
    last = unit;
  }
  return true;
}

std::size_t entryKeyOf(const char* text, std::size_t length, std::size_t word, FlagKind flags,
                       char* into, std::uint32_t* units, bool& badNumber) {
  char* start = into;
  std::memcpy(into, text, word);
  into += word;
  std::size_t rest = word;
  if (rest < length && text[rest] == '/') {
    std::size_t end = flagsEndOf(text, length, rest + 1);
    std::size_t count = 0;
    FlagKind kind = flags;
    if (!readFlags(text + rest + 1, end - rest - 1, kind, units, count)) badNumber = true;
    std::sort(units, units + count);
    count = static_cast<std::size_t>(std::unique(units, units + count) - units);
    if (count > 0) *into++ = '/';
    for (std::size_t unit = 0; unit < count; ++unit) {
      if (unit > 0 && kind == FlagKind::number) *into++ = ',';
      into = putFlag(into, units[unit], kind);
    }
    rest = end;
  }
  into = putFields(text, rest, length, units, into);
  return static_cast<std::size_t>(into - start);
}
