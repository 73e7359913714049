// Owns every text of the report, the layout of an entry and the bound of its size.
#include "report_format.h"

#include <cstdint>
#include <cstring>

#include "../platform/system.h"
#include "bytes.h"
#include "utf8.h"

namespace {

constexpr std::size_t excerptWidth = 60;
constexpr std::size_t numberWidth = 5;
constexpr std::size_t longestNumber = 20;  // digits of the largest 64-bit count
constexpr char numberGap[] = "    ";
// "%10s + " with the empty string, after its line feed.
constexpr char labelLead[] = "           + ";

constexpr std::size_t textLength(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

constexpr std::size_t allLabelsLength() {
  std::size_t length = 0;
  for (const RuleRow& row : ruleTable) {
    length += lineFeedWidth + textLength(labelLead) + textLength(row.label);
  }
  return length;
}

// A UTF-8 excerpt may hold 60 characters of 4 bytes each.
constexpr std::size_t longestExcerpt = 4 * excerptWidth;

// An entry with every label in it, which no chunk can have, bounds them all.
constexpr std::size_t longestEntry =
    lineFeedWidth + longestNumber + textLength(numberGap) + longestExcerpt + allLabelsLength();
static_assert(longestEntry <= ReportOutput::capacity, "an entry fits the output buffer");
static_assert(longestNumber >= numberWidth, "numbers are padded, never cut");

struct Label {
  char text[textLength(labelLead) + 32];  // the lead and the label
  std::size_t length;
};

// Each rule's label line after its line feed, laid out once.
constexpr Label makeLabel(const char* text) {
  Label label{};
  std::size_t length = 0;
  for (const char* from = labelLead; *from != '\0'; ++from) label.text[length++] = *from;
  for (const char* from = text; *from != '\0'; ++from) label.text[length++] = *from;
  label.length = length;
  return label;
}

struct LabelTable {
  Label labels[ruleCount];
};

constexpr LabelTable makeLabels() {
  LabelTable table{};
  for (int rule = 0; rule < ruleCount; ++rule)
    table.labels[rule] = makeLabel(ruleTable[rule].label);
  return table;
}

constexpr LabelTable labelTable = makeLabels();
static_assert(textLength(labelLead) + 18 <= 64, "a label line is copied as a short run");

// The chunk's first 60 bytes up to its line end or first NUL, padded with blanks.
char* putExcerpt(char* into, const Chunk& chunk) {
  std::size_t length = chunk.textLength < excerptWidth ? chunk.textLength : excerptWidth;
  length = lengthBeforeNul(chunk.text, length);
  std::memset(into, ' ', excerptWidth);
  copyShort(into, chunk.text, length);
  return into + excerptWidth;
}

// The same in characters of UTF-8: whole well-formed sequences of the chunk, and every
// other byte on its own, padded with a blank for each character short of 60.
char* putUtf8Excerpt(char* into, const Chunk& chunk) {
  std::size_t at = 0, characters = 0;
  while (characters < excerptWidth && at < chunk.textLength && chunk.text[at] != '\0') {
    at += static_cast<std::size_t>(characterLength(chunk.text + at, chunk.textLength - at));
    ++characters;
  }
  std::memcpy(into, chunk.text, at);
  std::memset(into + at, ' ', excerptWidth - characters);
  return into + at + excerptWidth - characters;
}

void printFailure(ReportOutput& out, const char* text) {
  out.text("\a\n");
  out.text(text);
}

void printSystemError(ReportOutput& out, const char* what, int errorNumber) {
  printFailure(out, what);
  out.text(platform::errorText(errorNumber));
  out.lineFeed();
}

}  // namespace

void printFileName(ReportOutput& out, const char* name) {
  out.lineFeed();
  out.text(name);
  out.lineFeed();
}

void EntryPrinter::printReportEntry(std::int64_t lineNumber, const Chunk& chunk, RuleSet held) {
  char* into = putNumber(putLineFeed(out_.reserve(longestEntry)), lineNumber);
  std::memcpy(into, numberGap, sizeof numberGap - 1);
  into += sizeof numberGap - 1;
  into = countsCharacters_ ? putUtf8Excerpt(into, chunk) : putExcerpt(into, chunk);
  for (; held != 0; held &= held - 1) {
    const Label& label = labelTable.labels[lowestBit(held)];
    into = putLineFeed(into);
    copyShort(into, label.text, label.length);
    into += label.length;
  }
  out_.commit(into);
}

char* EntryPrinter::putNumber(char* into, std::int64_t lineNumber) {
  std::int64_t step = lineNumber - number_;
  // nextPower_ is 0 until the first number, so that one is spelled afresh.
  bool stepsUp = step >= 0 && step <= 1000 && lineNumber < nextPower_;
  if (!stepsUp) restartNumber(lineNumber);
  std::size_t width = digitCount_ > numberWidth ? digitCount_ : numberWidth;
  // The last number goes out first and is then stepped up in both places, digit by
  // digit; reading digits just written in pieces would stall the processor.
  copyShort(into, digits_ + sizeof digits_ - width, width);
  char* end = into + width;
  char& lastDigit = digits_[sizeof digits_ - 1];
  if (stepsUp && step == 1 && lastDigit != '9') {
    ++lastDigit;  // the usual case: the next line
    ++end[-1];
  } else if (stepsUp) {
    carryStep(end, step);
  }
  number_ = lineNumber;
  return end;
}

[[gnu::noinline]] void EntryPrinter::restartNumber(std::int64_t lineNumber) {
  // Right-aligned in the whole field: the blanks before the digits pad them.
  formatNumber(digits_, lineNumber, static_cast<int>(sizeof digits_));
  digitCount_ = 0;
  nextPower_ = 1;
  while (digitCount_ < sizeof digits_ && digits_[sizeof digits_ - 1 - digitCount_] != ' ') {
    ++digitCount_;
    nextPower_ = nextPower_ > INT64_MAX / 10 ? INT64_MAX : nextPower_ * 10;
  }
}

[[gnu::noinline]] void EntryPrinter::carryStep(char* shownEnd, std::int64_t step) {
  char* kept = digits_ + sizeof digits_;
  char* shown = shownEnd;
  // Adds the step from the last digit up, carrying as on paper; it never needs a new
  // digit, since the number stays below nextPower_.
  for (std::int64_t carry = step; carry != 0;) {
    std::int64_t sum = *--kept - '0' + carry;
    char digit = static_cast<char>('0' + sum % 10);
    *kept = digit;
    *--shown = digit;
    carry = sum / 10;
  }
}

void printTotal(ReportOutput& out, std::int64_t lines) {
  out.text("\n\n*** ");
  out.number(lines, 12);
  out.text(" line(s) total\n\n");
}

void printFileStart(const FileReport& file) {
  if (file.format == ReportFormat::report) printFileName(file.out, file.name);
}

void printTotal(const FileReport& file, std::int64_t lines) {
  if (file.format == ReportFormat::report) {
    printTotal(file.out, lines);
  } else {
    printMachineTotal(file.out, file.format, file.path, lines);
  }
}

namespace {

// A failure of the file in a machine-readable format: `message` is the report's text
// without its bell and line feeds.
void printMachineFailure(const FileReport& file, const char* message, int errorNumber) {
  char text[512];
  std::size_t length = 0;
  for (const char* part : {message, errorNumber != 0 ? ": " : "",
                           errorNumber != 0 ? platform::errorText(errorNumber) : ""}) {
    std::size_t count = std::strlen(part);
    if (count > sizeof text - 1 - length) count = sizeof text - 1 - length;
    std::memcpy(text + length, part, count);
    length += count;
  }
  text[length] = '\0';
  if (file.format == ReportFormat::lines) {
    file.notes.error({file.path, ": ", text});
  } else {
    printMachineError(file.out, file.format, file.path, text);
  }
}

}  // namespace

void printEndMarkNotice(const FileReport& file, std::int64_t line) {
  printMachineNotice(file.out, file.format, file.path, line,
                     "the text ends at a Ctrl-Z; the rest is not checked");
}

void printNotEnoughMemory(const FileReport& file) {
  if (file.format == ReportFormat::report) return printNotEnoughMemory(file.out);
  printMachineFailure(file, "Not enough memory", 0);
}

void printCannotOpen(const FileReport& file, int errorNumber) {
  if (file.format == ReportFormat::report) return printCannotOpen(file.out, errorNumber);
  printMachineFailure(file, "Cannot open file", errorNumber);
}

void printReadError(const FileReport& file, int errorNumber) {
  if (file.format == ReportFormat::report) return printReadError(file.out, errorNumber);
  printMachineFailure(file, "Read error", errorNumber);
}

void printNotEnoughMemory(ReportOutput& out) {
  printFailure(out, "Not enough memory\n");
}

void printCannotOpen(ReportOutput& out, int errorNumber) {
  printSystemError(out, "Cannot open file: ", errorNumber);
}

void printReadError(ReportOutput& out, int errorNumber) {
  printSystemError(out, "Read error: ", errorNumber);
}

void printWrongParameter(ReportOutput& out, int position, const char* argument) {
  printFailure(out, "Wrong Parameter #");
  out.number(position, 0);
  out.text(" [");
  out.text(argument);
  out.text("]");
}
