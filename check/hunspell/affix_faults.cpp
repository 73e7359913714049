// Owns the reading of a .aff for its own faults: its classes, tables and values.
#include "affix_faults.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "check/core/bytes.h"
#include "check/text/byte_classes.h"
#include "check/text/input_code_pages.h"
#include "check/text/utf8.h"
#include "entry_faults.h"

void AffixFaults::add(std::int64_t line, AffixFault fault) {
  std::size_t at = static_cast<std::size_t>(line);
  if (byLine_.size() <= at) byLine_.resize(at + 1, 0);
  byLine_[at] |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(fault));
}

void AffixFaults::finish() {
  for (std::size_t line = 0; line < byLine_.size(); ++line) {
    for (int fault = 0; fault < affixFaultCount; ++fault) {
      if ((byLine_[line] >> fault & 1) != 0)
        lines_[fault].push_back(static_cast<std::int64_t>(line));
    }
  }
}

bool AffixFaults::holds(std::int64_t line, AffixFault fault) const {
  std::size_t at = static_cast<std::size_t>(line);
  return at < byLine_.size() && (byLine_[at] >> static_cast<unsigned>(fault) & 1) != 0;
}

std::int64_t AffixFaults::nextLine(std::int64_t from, AffixFault fault) const {
  const std::vector<std::int64_t>& lines = lines_[static_cast<int>(fault)];
  auto found = std::lower_bound(lines.begin(), lines.end(), from);
  return found != lines.end() ? *found : 0;
}

namespace {

// The words of one line, the first few of them: a rule's five are all that is read.
struct Words {
  static constexpr int kept = 5;
  const char* text[kept];
  std::size_t length[kept];
  int count = 0;
  bool is(int word, AffixKeyword known) const {
    return word < count && known.isWord(text[word], length[word]);
  }
  bool same(int word, const std::string& known) const {
    if (word >= count) return known.empty();
    return known.size() == length[word] && sameBytes(known.data(), text[word], length[word]);
  }
  std::string string(int word) const {
    return word < count ? std::string(text[word], length[word]) : std::string();
  }
};

// The words of a line of any length, one by one.
Words wordsInTurn(const char* line, std::size_t length, int most) {
  Words words;
  for (std::size_t at = 0; at < length && words.count < most;) {
    if (isBlank(static_cast<unsigned char>(line[at]))) {
      ++at;
      continue;
    }
    std::size_t end = findBlank(line, length, at);
    words.text[words.count] = line + at;
    words.length[words.count++] = end - at;
    at = end;
  }
  return words;
}

// Most lines, those of 8 to 64 bytes, are parted by the mask of their blanks.
Words wordsOf(const char* line, std::size_t length, int most = Words::kept) {
  if (length < 8 || length > 64) return wordsInTurn(line, length, most);
  // Past the line, all is blank.
  std::uint64_t blanks = blankBits(line, length) | (length < 64 ? ~std::uint64_t{0} << length : 0);
  Words words;
  for (std::uint64_t starts = ~blanks & ((blanks << 1) | 1); starts != 0 && words.count < most;
       starts &= starts - 1) {
    int at = lowestBit(starts);
    std::uint64_t after = blanks >> at;
    std::size_t end = after != 0 ? static_cast<std::size_t>(at + lowestBit(after)) : 64;
    words.text[words.count] = line + at;
    words.length[words.count++] = end - static_cast<std::size_t>(at);
  }
  return words;
}

std::int64_t numberOf(const char* text, std::size_t length) {
  std::int64_t value = 0;
  for (std::size_t at = 0; at < length && value < 100000000; ++at)
    value = value * 10 + (text[at] - '0');
  return value;
}

constexpr AffixKeyword tableKeywords[] = {
    "REP",   "MAP", "ICONV", "OCONV",        "BREAK",
    "PHONE", "AF",  "AM",    "COMPOUNDRULE", "CHECKCOMPOUNDPATTERN"};
constexpr AffixKeyword numberKeywords[] = {"COMPOUNDMIN", "COMPOUNDWORDMAX", "MAXNGRAMSUGS",
                                           "MAXDIFF", "MAXCPDSUGS"};

template <std::size_t size>
bool isOneOf(const Words& words, const AffixKeyword (&known)[size]) {
  for (const AffixKeyword& keyword : known) {
    if (words.is(0, keyword)) return true;
  }
  return false;
}

// A single flag of the kind, whole.
bool isOneFlag(const char* text, std::size_t length, FlagKind kind) {
  switch (kind) {
    case FlagKind::number:
      return isNumberUpTo(text, length, 65535);
    case FlagKind::twoBytes:
      return length == 2;
    case FlagKind::utf8Character:
      return length > 0 && wellFormedLength(text, length) == static_cast<int>(length);
    case FlagKind::oneByte:
      break;
  }
  return length >= 1;
}

// The characters of a text as numbers: code points in a UTF-8 .aff (an ill-formed
// byte above them), else bytes; false when more than `capacity` of them.
bool charactersOf(const char* text, std::size_t length, bool utf8, std::uint32_t* into,
                  std::size_t capacity, std::size_t& count) {
  // A count of its own: `into` could be `count` for all that the compiler knows.
  std::size_t taken = 0;
  for (std::size_t at = 0; at < length; ++taken) {
    if (taken == capacity) {
      count = taken;
      return false;
    }
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80 || !utf8) {
      into[taken] = byte;
      ++at;
      continue;
    }
    // Most letters beyond ASCII take two bytes: read in place.
    unsigned char next = at + 1 < length ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (byte >= 0xC2 && byte <= 0xDF && (next & 0xC0) == 0x80) {
      into[taken] = (byte & 0x1Fu) << 6 | (next & 0x3Fu);
      at += 2;
      continue;
    }
    int size = wellFormedLength(text + at, length - at);
    into[taken] = size == 1 ? byte : size > 1 ? codePointOf(text + at, size) : 0x110000u + byte;
    at += static_cast<std::size_t>(size > 0 ? size : 1);
  }
  count = taken;
  return true;
}

// A condition, parsed: each part the characters it lets stand at its place, as a span
// of `members`, "." any, "[^...]" any but them.
struct Condition {
  static constexpr std::size_t most = 256;
  std::uint32_t members[most];
  struct Part {
    std::uint16_t first, count;
    bool any, negated;
  } parts[most];
  std::size_t partCount = 0;
  bool admits(const Part& part, std::uint32_t character) const {
    if (part.any) return true;
    bool in = std::find(members + part.first, members + part.first + part.count, character) !=
              members + part.first + part.count;
    return in != part.negated;
  }
};

// Parses a condition of characters; false for one that does not parse.
bool parseCondition(const std::uint32_t* characters, std::size_t count, Condition& condition) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < count; ++at) {
    Condition::Part part{static_cast<std::uint16_t>(kept), 0, false, false};
    if (characters[at] == '[') {
      std::size_t close = at + 1;
      while (close < count && characters[close] != ']') ++close;
      if (close == count) return false;
      std::size_t first = at + 1;
      if (first < close && characters[first] == '^') {
        part.negated = true;
        ++first;
      }
      for (std::size_t member = first; member < close; ++member)
        condition.members[kept++] = characters[member];
      at = close;
    } else if (characters[at] == ']') {
      return false;
    } else if (characters[at] == '.') {
      part.any = true;
    } else {
      condition.members[kept++] = characters[at];
    }
    part.count = static_cast<std::uint16_t>(kept - part.first);
    condition.parts[condition.partCount++] = part;
  }
  return true;
}

// The condition's brackets close, as parseCondition reads them: they are ASCII, which
// no byte of a longer UTF-8 character is.
bool bracketsClose(const char* text, std::size_t length) {
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] == ']') return false;
    if (text[at] != '[') continue;
    const void* close = std::memchr(text + at + 1, ']', length - at - 1);
    if (close == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const char*>(close) - text);
  }
  return true;
}

// All of the text is whole characters: any byte in a code page, well-formed sequences
// in UTF-8.
bool isWholeCharacters(const char* text, std::size_t length, bool utf8) {
  for (std::size_t at = 0; utf8 && at < length;) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    int taken = wellFormedLength(text + at, length - at);
    if (taken == 0) return false;
    at += static_cast<std::size_t>(taken);
  }
  return true;
}

// A condition of plain characters, the most common kind, and short enough to be taken
// whole: it meets the strip where one of the two ends the other (a suffix) or starts it
// (a prefix). Since whole characters part a text in one way only, that is so byte by
// byte exactly where it is so character by character.
bool isPlainCondition(const char* text, std::size_t length) {
  if (length > Condition::most) return false;
  for (std::size_t at = 0; at < length; ++at) {
    if (text[at] == '[' || text[at] == ']' || text[at] == '.') return false;
  }
  return true;
}

bool plainStripMeetsCondition(const Words& words, bool suffix) {
  std::size_t stripLength = words.length[2], conditionLength = words.length[4];
  std::size_t overlap = std::min(stripLength, conditionLength);
  const char* strip = words.text[2] + (suffix ? stripLength - overlap : 0);
  const char* condition = words.text[4] + (suffix ? conditionLength - overlap : 0);
  return std::memcmp(strip, condition, overlap) == 0;
}

// The strip characters can meet the condition: where the two overlap, at the word's end
// for a suffix and at its start for a prefix, each character stands in its part. A
// condition longer than the bound is taken as met.
bool stripMeetsCondition(const Words& words, bool suffix, bool utf8) {
  if (words.count < 5 || words.is(4, ".")) return true;
  // Nothing stripped meets every condition that parses, and of one of no more bytes than
  // the bound takes as characters, its brackets alone tell that.
  if (words.is(2, "0") && words.length[4] <= Condition::most)
    return bracketsClose(words.text[4], words.length[4]);
  if (isPlainCondition(words.text[4], words.length[4]) && words.length[2] <= Condition::most &&
      isWholeCharacters(words.text[4], words.length[4], utf8) &&
      isWholeCharacters(words.text[2], words.length[2], utf8)) {
    return words.is(2, "0") || plainStripMeetsCondition(words, suffix);
  }
  std::uint32_t characters[Condition::most];
  std::size_t count = 0;
  if (!charactersOf(words.text[4], words.length[4], utf8, characters, Condition::most, count))
    return true;
  Condition condition;
  if (!parseCondition(characters, count, condition)) return false;
  if (words.is(2, "0")) return true;
  std::uint32_t strip[Condition::most];
  std::size_t stripCount = 0;
  if (!charactersOf(words.text[2], words.length[2], utf8, strip, Condition::most, stripCount))
    return true;
  std::size_t overlap = std::min(stripCount, condition.partCount);
  for (std::size_t index = 0; index < overlap; ++index) {
    std::uint32_t character = suffix ? strip[stripCount - 1 - index] : strip[index];
    const Condition::Part& part =
        suffix ? condition.parts[condition.partCount - 1 - index] : condition.parts[index];
    if (!condition.admits(part, character)) return false;
  }
  return true;
}

// Reads an .aff line by line; each line's faults go to `faults`.
class FaultFinder {
 public:
  FaultFinder(const AffixFacts& facts, AffixFaults& faults, bool holdsNul)
      : facts_(facts), faults_(faults), utf8_(isUtf8Set(facts)), holdsNul_(holdsNul) {}

  void line(std::int64_t number, const char* text, std::size_t length);
  void end();

 private:
  static bool isUtf8Set(const AffixFacts& facts) {
    InputEncoding encoding;
    return facts.hasSet && encodingOfSet(facts.setName, encoding) &&
           encoding == InputEncoding::Utf8;
  }
  void affixLine(std::int64_t number, const Words& words);
  void continuationClasses(std::int64_t number, const Words& words);
  void tableLine(std::int64_t number, const Words& words);
  void valueLine(std::int64_t number, const Words& words);
  void closeClass();
  void closeTable();

  const AffixFacts& facts_;
  AffixFaults& faults_;
  bool utf8_;
  bool holdsNul_;                     // the file holds a NUL: each line is searched for it
  std::vector<std::string> headers_;  // the classes defined so far, sorted
  // The class whose rule lines are being counted.
  std::string classKeyword_, classFlag_;
  std::int64_t classLine_ = 0, classExpected_ = 0, classSeen_ = 0;
  // The table whose lines are being counted.
  std::string tableKeyword_;
  std::int64_t tableLine_ = 0, tableExpected_ = 0, tableSeen_ = 0;
};

void FaultFinder::line(std::int64_t number, const char* text, std::size_t length) {
  if (holdsNul_ && std::memchr(text, '\0', length) != nullptr)
    faults_.add(number, AffixFault::nulByte);
  // A table's rows, most of some files, are only counted.
  if (!tableKeyword_.empty() && wordsOf(text, length, 1).same(0, tableKeyword_)) {
    closeClass();
    ++tableSeen_;
    return;
  }
  Words words = wordsOf(text, length);
  // Comments and empty lines stand anywhere, even inside a class or a table.
  if (words.count == 0 || words.text[0][0] == '#') return;
  bool affix = words.is(0, "SFX") || words.is(0, "PFX");
  if (!affix || !words.same(0, classKeyword_) || !words.same(1, classFlag_)) closeClass();
  if (!words.same(0, tableKeyword_)) closeTable();
  if (affix) return affixLine(number, words);
  if (isOneOf(words, tableKeywords)) tableLine(number, words);
  valueLine(number, words);
}

void FaultFinder::affixLine(std::int64_t number, const Words& words) {
  bool header = words.count >= 4 && (words.is(2, "Y") || words.is(2, "N")) &&
                isDecimal(words.text[3], words.length[3]);
  if (!header) {
    if (words.same(0, classKeyword_) && words.same(1, classFlag_)) ++classSeen_;
    if (!stripMeetsCondition(words, words.is(0, "SFX"), utf8_))
      faults_.add(number, AffixFault::badCondition);
    continuationClasses(number, words);
    return;
  }
  std::string flag = words.string(1);
  if (!isOneFlag(words.text[1], words.length[1], facts_.flags))
    faults_.add(number, AffixFault::badAffixFlag);
  auto place = std::lower_bound(headers_.begin(), headers_.end(), flag);
  if (place != headers_.end() && *place == flag) {
    faults_.add(number, AffixFault::flagDefinedTwice);
  } else {
    headers_.insert(place, flag);
  }
  classKeyword_ = words.string(0);
  classFlag_ = flag;
  classLine_ = number;
  classExpected_ = numberOf(words.text[3], words.length[3]);
  classSeen_ = 0;
}

// The flags after a rule's affix, its continuation classes: each well-formed, and an
// affix class or a flag keyword's value.
void FaultFinder::continuationClasses(std::int64_t number, const Words& words) {
  if (words.count < 4) return;
  const char* affix = words.text[3];
  std::size_t length = words.length[3];
  const char* slash = static_cast<const char*>(std::memchr(affix, '/', length));
  if (slash == nullptr) return;
  // They are read as an entry's flags are.
  std::size_t flagsAt = static_cast<std::size_t>(slash + 1 - affix);
  EntryParts parts{true, flagsAt, length, length};
  EntrySpan bad{0, 0};
  if (findBadFlag(affix, parts, facts_.flags, facts_.defined, bad))
    faults_.add(number, AffixFault::badAffixFlag);
}

void FaultFinder::tableLine(std::int64_t number, const Words& words) {
  if (words.same(0, tableKeyword_)) {
    ++tableSeen_;
    return;
  }
  if (words.count < 2 || !isDecimal(words.text[1], words.length[1])) return;
  tableKeyword_ = words.string(0);
  tableLine_ = number;
  tableExpected_ = numberOf(words.text[1], words.length[1]);
  tableSeen_ = 0;
}

void FaultFinder::valueLine(std::int64_t number, const Words& words) {
  if (isOneOf(words, numberKeywords) &&
      (words.count < 2 || !isDecimal(words.text[1], words.length[1])))
    faults_.add(number, AffixFault::badValue);
  InputEncoding encoding;
  if (words.is(0, "SET") && (words.count < 2 || !encodingOfSet(words.string(1).c_str(), encoding)))
    faults_.add(number, AffixFault::badValue);
  if (words.is(0, "FLAG") && !(words.is(1, "long") || words.is(1, "num") || words.is(1, "UTF-8")))
    faults_.add(number, AffixFault::badValue);
  if (isFlagKeyword(words.text[0], words.length[0]) &&
      (words.count < 2 || !isOneFlag(words.text[1], words.length[1], facts_.flags)))
    faults_.add(number, AffixFault::badAffixFlag);
}

void FaultFinder::closeClass() {
  if (classLine_ != 0 && classSeen_ != classExpected_)
    faults_.add(classLine_, AffixFault::wrongAffixCount);
  classKeyword_.clear();
  classFlag_.clear();
  classLine_ = 0;
}

void FaultFinder::closeTable() {
  if (tableLine_ != 0 && tableSeen_ != tableExpected_)
    faults_.add(tableLine_, AffixFault::wrongTableCount);
  tableKeyword_.clear();
  tableLine_ = 0;
}

void FaultFinder::end() {
  closeClass();
  closeTable();
}

}  // namespace

AffixFaults findAffixFaults(const char* bytes, std::size_t length, const AffixFacts& facts) {
  AffixFaults faults;
  FaultFinder finder(facts, faults, std::memchr(bytes, '\0', length) != nullptr);
  std::size_t at = length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  for (std::int64_t number = 1; at < length; ++number) {
    const char* start = bytes + at;
    const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', length - at));
    std::size_t size =
        lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - start) : length - at;
    std::size_t text = size > 0 && start[size - 1] == '\r' ? size - 1 : size;
    finder.line(number, start, text);
    at += size + (lineFeed != nullptr ? 1 : 0);
  }
  finder.end();
  faults.finish();
  return faults;
}
