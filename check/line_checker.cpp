#include "line_checker.h"

#include <cerrno>
#include <cstring>

#include "../platform/platform.h"

namespace {

constexpr int ruleCount = 22;
constexpr int firstByteRuleCount = 18;
// The rule letters in table order; partners stand side by side, so n ^ 1 is n's partner.
constexpr char ruleLetters[] = "CcEeRrLlWwAaQqHhUuMmSs";

bool ReportRules::*const ruleSwitches[ruleCount] = {
    &ReportRules::C, &ReportRules::c, &ReportRules::E, &ReportRules::e, &ReportRules::R,
    &ReportRules::r, &ReportRules::L, &ReportRules::l, &ReportRules::W, &ReportRules::w,
    &ReportRules::A, &ReportRules::a, &ReportRules::Q, &ReportRules::q, &ReportRules::H,
    &ReportRules::h, &ReportRules::U, &ReportRules::u, &ReportRules::M, &ReportRules::m,
    &ReportRules::S, &ReportRules::s,
};

const char* const ruleLabels[ruleCount] = {
    "uppecase",       "lowercase",          "english letter", "non-english letter",
    "russian letter", "non-russian letter", "letter",         "non letter",
    "whitespace",     "non whitespace",     "apostrophe",     "non apostrophe",
    "quotation",      "non quotation",      "hyphen",         "non hyphen",
    "underline",      "non underline",      "chr. marker",    "non chr. marker",
    "str. marker",    "non str. marker",
};
const char overLongLabel[] = "exceed size";

struct ByteClassRule {
  bool (*test)(unsigned char byte);
  bool negated;     // holds when the byte is not in the class
  bool translated;  // tests the byte after the input code page's translation
};

// Rules 1 to 18 of the table, C to u, in table order.
constexpr ByteClassRule byteClassRules[firstByteRuleCount] = {
    {isUpperLetter, false, true},    {isLowerLetter, false, true},
    {isEnglishLetter, false, false}, {isEnglishLetter, true, false},
    {isRussianLetter, false, true},  {isRussianLetter, true, true},
    {isLetter, false, true},         {isLetter, true, true},
    {isBlank, false, false},         {isBlank, true, false},
    {isApostrophe, false, false},    {isApostrophe, true, false},
    {isQuotationSign, false, false}, {isQuotationSign, true, false},
    {isHyphen, false, false},        {isHyphen, true, false},
    {isUnderline, false, false},     {isUnderline, true, false},
};

int ruleIndexOf(unsigned char character) {
  if (character == 0) return -1;
  const char* found = std::strchr(ruleLetters, character);
  return found == nullptr ? -1 : static_cast<int>(found - ruleLetters);
}

// Whether rule `index` (0 to 17) holds for a chunk that begins with `byte`.
bool holdsForFirstByte(int index, unsigned char byte, InputEncoding encoding) {
  const ByteClassRule& rule = byteClassRules[index];
  unsigned char tested = rule.translated ? toWin1251(byte, encoding) : byte;
  return rule.test(tested) != rule.negated;
}

class FileSource : public ByteSource {
 public:
  explicit FileSource(int file) : file_(file) {}
  long read(char* into, std::size_t capacity) override {
    long got = platform::readBytes(file_, into, capacity);
    if (got < 0) error_ = errno;
    return got;
  }
  int errorNumber() const override { return error_; }

 private:
  int file_;
  int error_ = 0;
};

constexpr std::size_t excerptWidth = 60;
// "\n%10s + " as it goes out: CR LF, ten blanks for the empty string, " + ".
constexpr char labelLead[] = "\r\n           + ";
constexpr std::size_t labelLeadLength = sizeof labelLead - 1;
constexpr std::size_t longestEntry = 2 + 24 + 4 + excerptWidth + (ruleCount + 1) * 40;

char* putLabel(char* into, const char* label) {
  std::memcpy(into, labelLead, labelLeadLength);
  into += labelLeadLength;
  std::size_t length = std::strlen(label);
  std::memcpy(into, label, length);
  return into + length;
}

// Copies the excerpt, the chunk's first 60 bytes up to its first LF or NUL, padded
// with blanks to 60 columns.
char* putExcerpt(char* into, const Chunk& chunk) {
  std::size_t limit = chunk.length < excerptWidth ? chunk.length : excerptWidth;
  std::size_t length = 0;
  while (length < limit && chunk.bytes[length] != '\n' && chunk.bytes[length] != '\0') ++length;
  std::memcpy(into, chunk.bytes, length);
  std::memset(into + length, ' ', excerptWidth - length);
  return into + excerptWidth;
}

// Prints one report entry: "\n%5ld    %-60s", then a label per held rule in table order.
void printEntry(ReportOutput& out, std::int64_t lineNumber, const Chunk& chunk, std::uint32_t held,
                bool overLong) {
  char* into = out.reserve(longestEntry);
  *into++ = '\r';
  *into++ = '\n';
  into = formatNumber(into, lineNumber, 5);
  std::memcpy(into, "    ", 4);
  into = putExcerpt(into + 4, chunk);
  for (int rule = 0; held != 0; ++rule, held >>= 1) {
    if (held & 1u) into = putLabel(into, ruleLabels[rule]);
  }
  if (overLong) into = putLabel(into, overLongLabel);
  out.commit(into);
}

void printTotal(ReportOutput& out, std::int64_t lines) {
  out.text("\n\n*** ");
  out.number(lines, 12);
  out.text(" line(s) total\n\n");
}

void printSystemError(ReportOutput& out, const char* what, int errorNumber) {
  out.text("\a\n");
  out.text(what);
  out.text(platform::errorText(errorNumber));
  out.lineFeed();
}

}  // namespace

bool isUpperLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0xC0 && byte <= 0xDF) || byte == 0xA8;
}
bool isLowerLetter(unsigned char byte) {
  return (byte >= 0x61 && byte <= 0x7A) || byte >= 0xE0 || byte == 0xB8;
}
bool isEnglishLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A);
}
bool isRussianLetter(unsigned char byte) {
  return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8;
}
bool isLetter(unsigned char byte) {
  return isEnglishLetter(byte) || isRussianLetter(byte);
}
bool isBlank(unsigned char byte) {
  return byte == 0x20 || byte == 0x09;
}
bool isApostrophe(unsigned char byte) {
  return byte == 0x27;
}
bool isQuotationSign(unsigned char byte) {
  return byte == 0x22;
}
bool isHyphen(unsigned char byte) {
  return byte == 0x2D;
}
bool isUnderline(unsigned char byte) {
  return byte == 0x5F;
}

bool hasCharMarker(const Chunk& chunk) {
  return std::memchr(chunk.bytes, '@', chunk.length) != nullptr;
}

bool hasStringMarker(const Chunk& chunk) {
  const char* end = chunk.bytes + chunk.length;
  const char* at = chunk.bytes;
  while ((at = static_cast<const char*>(std::memchr(at, '@', end - at))) != nullptr) {
    if (end - at >= 3 && at[1] == '#' && at[2] == '$') return true;
    ++at;
  }
  return false;
}

bool fillsBuffer(const Chunk& chunk) {
  return chunk.length == chunkCapacity && !chunk.completesLine;
}

bool isRuleLetter(unsigned char character) {
  return ruleIndexOf(character) >= 0;
}

void applyRuleCharacter(unsigned char character, ReportRules& rules) {
  if (character == '$') {
    rules.dollar = true;
    return;
  }
  int index = ruleIndexOf(character);
  if (index < 0) return;
  rules.*ruleSwitches[index] = true;
  rules.*ruleSwitches[index ^ 1] = false;
}

RulePlan::RulePlan(const CheckSettings& settings) {
  const ReportRules& rules = settings.rules;
  // The class tests run once per byte value here, not once per chunk.
  for (int byte = 0; byte < 256; ++byte) {
    std::uint32_t held = 0;
    for (int rule = 0; rule < firstByteRuleCount; ++rule) {
      if (rules.*ruleSwitches[rule] &&
          holdsForFirstByte(rule, static_cast<unsigned char>(byte), settings.encoding)) {
        held |= 1u << rule;
      }
    }
    firstByteRules_[byte] = held;
  }
  charMarker_ = rules.M;
  noCharMarker_ = rules.m;
  stringMarker_ = rules.S;
  noStringMarker_ = rules.s;
  dollar_ = rules.dollar;
  anyRule_ = dollar_;
  for (int rule = 0; rule < ruleCount; ++rule) anyRule_ = anyRule_ || rules.*ruleSwitches[rule];
}

std::uint32_t RulePlan::heldRules(const Chunk& chunk) const {
  std::uint32_t held = firstByteRules_[static_cast<unsigned char>(chunk.bytes[0])];
  if (charMarker_ || noCharMarker_) {
    bool marked = hasCharMarker(chunk);
    if (marked ? charMarker_ : noCharMarker_) held |= marked ? 1u << 18 : 1u << 19;
  }
  if (stringMarker_ || noStringMarker_) {
    bool marked = hasStringMarker(chunk);
    if (marked ? stringMarker_ : noStringMarker_) held |= marked ? 1u << 20 : 1u << 21;
  }
  return held;
}

LineCount checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out) {
  ChunkReader reader(source, block);
  std::int64_t lines = 0;
  Chunk chunk;
  while (reader.next(chunk)) {
    bool overLong = fillsBuffer(chunk);
    std::uint32_t held = plan.heldRules(chunk);
    if (held != 0 || (overLong && plan.reportsOverLong())) {
      printEntry(out, lines + 1, chunk, held, overLong);
    }
    if (!overLong) ++lines;
  }
  return LineCount{lines, reader.readError()};
}

void checkFile(const char* name, const char* path, const RulePlan& plan, ReportOutput& out) {
  out.lineFeed();
  out.text(name);
  out.lineFeed();
  char* block = static_cast<char*>(platform::allocateMemory(readBlockSize));
  if (block == nullptr) {
    out.text("\a\nNot enough memory\n");
    return;
  }
  int file = platform::openForReading(path);
  if (file < 0) {
    printSystemError(out, "Cannot open file: ", errno);
    platform::releaseMemory(block);
    return;
  }
  FileSource source(file);
  LineCount count =
      plan.reportsNothing() ? countLines(source, block) : checkText(source, block, plan, out);
  if (count.readError != 0) printSystemError(out, "Read error: ", count.readError);
  printTotal(out, count.lines);
  platform::closeFile(file);
  platform::releaseMemory(block);
}
