#include "line_checker.h"

#include <cerrno>
#include <cstring>

#include "../platform/platform.h"
#include "byte_scan.h"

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

struct Label {
  const char* text;
  std::size_t length;
};
template <std::size_t size>
constexpr Label label(const char (&text)[size]) {
  return Label{text, size - 1};
}

const Label ruleLabels[ruleCount] = {
    label("uppecase"),       label("lowercase"),
    label("english letter"), label("non-english letter"),
    label("russian letter"), label("non-russian letter"),
    label("letter"),         label("non letter"),
    label("whitespace"),     label("non whitespace"),
    label("apostrophe"),     label("non apostrophe"),
    label("quotation"),      label("non quotation"),
    label("hyphen"),         label("non hyphen"),
    label("underline"),      label("non underline"),
    label("chr. marker"),    label("non chr. marker"),
    label("str. marker"),    label("non str. marker"),
};
const Label overLongLabel = label("exceed size");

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

char* putLabel(char* into, const Label& label) {
  std::memcpy(into, labelLead, labelLeadLength);
  std::memcpy(into + labelLeadLength, label.text, label.length);
  return into + labelLeadLength + label.length;
}

// Copies the excerpt, the chunk's first 60 bytes up to its line end or first NUL, padded
// with blanks to 60 columns.
char* putExcerpt(char* into, const Chunk& chunk) {
  std::size_t length = chunk.textLength() < excerptWidth ? chunk.textLength() : excerptWidth;
  if (const void* nul = std::memchr(chunk.bytes, '\0', length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.bytes);
  }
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

// The markers hold no CR or LF, so the text before the line end is all they need.
bool hasCharMarker(const Chunk& chunk) {
  return std::memchr(chunk.bytes, '@', chunk.textLength()) != nullptr;
}

bool hasStringMarker(const Chunk& chunk) {
  const char* end = chunk.bytes + chunk.textLength();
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
  hasFirstByteRules_ = false;
  for (int rule = 0; rule < firstByteRuleCount; ++rule) {
    hasFirstByteRules_ = hasFirstByteRules_ || rules.*ruleSwitches[rule];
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
  return heldRules(chunk, hasMarkerRules() && hasCharMarker(chunk));
}

std::uint32_t RulePlan::heldRules(const Chunk& chunk, bool holdsAt) const {
  std::uint32_t held = firstByteRules(chunk.firstByte());
  if (hasMarkerRules()) held |= markerRules(chunk, holdsAt);
  return held;
}

std::uint32_t RulePlan::markerRules(const Chunk& chunk, bool holdsAt) const {
  std::uint32_t held = 0;
  if (holdsAt ? charMarker_ : noCharMarker_) held |= holdsAt ? 1u << 18 : 1u << 19;
  if (stringMarker_ || noStringMarker_) {
    bool marked = holdsAt && hasStringMarker(chunk);
    if (marked ? stringMarker_ : noStringMarker_) held |= marked ? 1u << 20 : 1u << 21;
  }
  return held;
}

namespace {

// Tests chunks, prints the entries of those that are reported and counts the lines.
class ChunkChecker {
 public:
  ChunkChecker(const RulePlan& plan, ReportOutput& out) : plan_(plan), out_(out) {}

  // Prints the chunk's entry if it is reported, and counts the line it completes.
  void check(const Chunk& chunk, std::uint32_t held) {
    bool overLong = fillsBuffer(chunk);
    if (held != 0 || (overLong && plan_.reportsOverLong())) {
      printEntry(out_, lines_ + 1, chunk, held, overLong);
    }
    if (!overLong) ++lines_;
  }

  // Checks every line of [begin, end) that ends there with an LF; returns their length.
  std::size_t checkWholeLines(const char* begin, const char* end) {
    lineStart_ = begin;
    countedUpTo_ = begin;
    spanEnd_ = end;
    // One search finds the next "@" for many lines, since markers are rare.
    nextAt_ = plan_.hasMarkerRules() ? findAt(begin) : end;
    if (plan_.reportsOnlyLinesWithAt()) {
      checkLinesWithAt();
    } else {
      forEachLineFeedWindow(begin, end, [this](const char* window, std::uint64_t mask) {
        if (!skipsQuietWindow(window, mask)) checkWindowLines(window, mask);
      });
    }
    countLinesUpTo(lineStart_);
    return static_cast<std::size_t>(lineStart_ - begin);
  }

  std::int64_t lines() const { return lines_; }

 private:
  // Counts the lines that end in the window if none of them can be reported: none is
  // longer than a chunk, none holds an "@", and no first byte makes a rule hold.
  bool skipsQuietWindow(const char* window, std::uint64_t mask) {
    if (!plan_.decidesByFirstByteAndAt()) return false;
    const char* firstEnd = window + lowestBit(mask) + 1;
    if (firstEnd - lineStart_ > static_cast<std::ptrdiff_t>(chunkCapacity)) return false;
    int last = highestBit(mask);
    const char* lastEnd = window + last + 1;
    if (nextAt_ < lastEnd) return false;
    if (plan_.hasFirstByteRules()) {
      // Raw first bytes will do: a line that is only CR LF starts with CR, not with its
      // translated LF, but no rule tells the two apart.
      std::uint32_t held = plan_.firstByteRules(static_cast<unsigned char>(lineStart_[0]));
      // The lines after the first start right after the LFs before the last one.
      std::uint64_t starts = (mask ^ (std::uint64_t{1} << last)) << 1;
      for (; starts != 0; starts &= starts - 1) {
        held |= plan_.firstByteRules(static_cast<unsigned char>(window[lowestBit(starts)]));
      }
      if (held != 0) return false;
    }
    lineStart_ = lastEnd;  // counted later, all at once
    return true;
  }

  void checkWindowLines(const char* window, std::uint64_t mask) {
    countLinesUpTo(lineStart_);
    for (; mask != 0; mask &= mask - 1) checkLine(window + lowestBit(mask) + 1);
    countedUpTo_ = lineStart_;
  }

  // Only lines that hold an "@" can be reported: goes from one to the next.
  void checkLinesWithAt() {
    while (nextAt_ < spanEnd_) {
      const void* lineFeed =
          std::memchr(nextAt_, '\n', static_cast<std::size_t>(spanEnd_ - nextAt_));
      if (lineFeed == nullptr) break;
      const char* start = nextAt_;
      while (start > lineStart_ && start[-1] != '\n') --start;
      countLinesUpTo(start);
      lineStart_ = start;
      checkLine(static_cast<const char*>(lineFeed) + 1);
      countedUpTo_ = lineStart_;
    }
    // The lines up to the last LF are done; what follows it is part of a line.
    const char* end = spanEnd_;
    while (end > lineStart_ && end[-1] != '\n') --end;
    lineStart_ = end;
  }

  // Checks the line from lineStart_ to lineEnd, which ends with its LF.
  void checkLine(const char* lineEnd) {
    // A line longer than the buffer is read as full chunks and a last one.
    for (;;) {
      Chunk chunk = chunkOfLine(lineStart_, lineEnd);
      checkPart(chunk);
      if (chunk.completesLine) break;
      lineStart_ += chunkCapacity;
    }
    lineStart_ = lineEnd;
  }

  // Adds the lines that end before `position` and have not been counted yet: one per LF.
  void countLinesUpTo(const char* position) {
    lines_ += static_cast<std::int64_t>(
        countByte(countedUpTo_, static_cast<std::size_t>(position - countedUpTo_), '\n'));
    countedUpTo_ = position;
  }

  const char* findAt(const char* from) const {
    const void* at = std::memchr(from, '@', static_cast<std::size_t>(spanEnd_ - from));
    return at != nullptr ? static_cast<const char*>(at) : spanEnd_;
  }

  void checkPart(const Chunk& chunk) {
    const char* chunkEnd = chunk.bytes + chunk.length;
    bool holdsAt = nextAt_ < chunkEnd;
    check(chunk, plan_.heldRules(chunk, holdsAt));
    if (holdsAt) nextAt_ = findAt(chunkEnd);
  }

  const RulePlan& plan_;
  ReportOutput& out_;
  std::int64_t lines_ = 0;
  const char* lineStart_ = nullptr;
  const char* countedUpTo_ = nullptr;
  const char* spanEnd_ = nullptr;
  const char* nextAt_ = nullptr;
};

}  // namespace

LineCount checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out) {
  ChunkReader reader(source, block);
  ChunkChecker checker(plan, out);
  const char* begin;
  const char* end;
  while (reader.buffered(begin, end)) {
    std::size_t used = checker.checkWholeLines(begin, end);
    reader.consume(used);
    // What is left is part of a line; the reader cuts it, reading on as it needs.
    Chunk chunk;
    if (used == 0 && reader.next(chunk)) checker.check(chunk, plan.heldRules(chunk));
  }
  return LineCount{checker.lines(), reader.readError()};
}

void checkFile(const char* name, const char* path, const RulePlan& plan, ReportOutput& out) {
  out.lineFeed();
  out.text(name);
  out.lineFeed();
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  if (allocation == nullptr) {
    out.text("\a\nNot enough memory\n");
    return;
  }
  int file = platform::openForReading(path);
  if (file < 0) {
    printSystemError(out, "Cannot open file: ", errno);
    platform::releaseMemory(allocation);
    return;
  }
  char* block = alignToPage(allocation);
  FileSource source(file);
  LineCount count =
      plan.reportsNothing() ? countLines(source, block) : checkText(source, block, plan, out);
  if (count.readError != 0) printSystemError(out, "Read error: ", count.readError);
  printTotal(out, count.lines);
  platform::closeFile(file);
  platform::releaseMemory(allocation);
}
