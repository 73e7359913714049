#include "report_format.h"

#include <cstring>

#include "../platform/system.h"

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

// An entry with every label in it, which no chunk can have, bounds them all.
constexpr std::size_t longestEntry =
    lineFeedWidth + longestNumber + textLength(numberGap) + excerptWidth + allLabelsLength();
static_assert(longestEntry <= ReportOutput::capacity, "an entry fits the output buffer");
static_assert(longestNumber >= numberWidth, "numbers are padded, never cut");

char* putText(char* into, const char* text) {
  std::size_t length = std::strlen(text);
  std::memcpy(into, text, length);
  return into + length;
}

// The chunk's first 60 bytes up to its line end or first NUL, padded with blanks.
char* putExcerpt(char* into, const Chunk& chunk) {
  std::size_t length = chunk.textLength < excerptWidth ? chunk.textLength : excerptWidth;
  if (const void* nul = std::memchr(chunk.text, '\0', length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.text);
  }
  std::memcpy(into, chunk.text, length);
  std::memset(into + length, ' ', excerptWidth - length);
  return into + excerptWidth;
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

void printEntry(ReportOutput& out, std::int64_t lineNumber, const Chunk& chunk, RuleSet held) {
  char* into = putLineFeed(out.reserve(longestEntry));
  into = formatNumber(into, lineNumber, numberWidth);
  into = putText(into, numberGap);
  into = putExcerpt(into, chunk);
  for (int rule = 0; held != 0; ++rule, held >>= 1) {
    if ((held & 1u) == 0) continue;
    into = putText(putLineFeed(into), labelLead);
    into = putText(into, ruleTable[rule].label);
  }
  out.commit(into);
}

void printTotal(ReportOutput& out, std::int64_t lines) {
  out.text("\n\n*** ");
  out.number(lines, 12);
  out.text(" line(s) total\n\n");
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
