// Owns every text of the report, the layout of an entry and the bound of its size.
#include "report_format.h"

#include <cstdint>
#include <cstring>

#include "check/core/bytes.h"
#include "check/text/utf8.h"
#include "platform/system.h"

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
static_assert(longestEntry >= lineFeedWidth + NumberStepper::field,
              "the room of an entry holds a number's copy of one size");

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
  std::size_t characters;
  std::size_t length =
      lengthOfCharactersBeforeNul(chunk.text, chunk.textLength, excerptWidth, characters);
  std::memcpy(into, chunk.text, length);
  std::memset(into + length, ' ', excerptWidth - characters);
  return into + length + excerptWidth - characters;
}

void printFailure(ReportOutput& out, const char* text) {
  out.text("\a\n");
  out.text(text);
}

}  // namespace

void printFileName(ReportOutput& out, const char* name) {
  out.lineFeed();
  out.text(name);
  out.lineFeed();
}

void EntryPrinter::print(std::int64_t lineNumber, const Chunk& chunk, RuleSet held) {
  char* into = numbers_.put(putLineFeed(out_.reserve(longestEntry)), lineNumber, numberWidth);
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

void printTotal(ReportOutput& out, std::int64_t lines) {
  out.text("\n\n*** ");
  out.number(lines, 12);
  out.text(" line(s) total\n\n");
}

void ClassicReport::fileStarts(const char* name, const char*, InputEncoding encoding) {
  printFileName(out_, name);
  entries_.startFile(encoding);
}

void ClassicReport::encodingChosen(InputEncoding encoding) {
  entries_.startFile(encoding);
}

void ClassicReport::entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts&) {
  entries_.print(line, chunk, held);
}

// The report tells where a Ctrl-Z ended the text in a hint on standard error alone.
void ClassicReport::notice(std::int64_t, const char*) {}

void ClassicReport::summary(const char* path, const RuleTally* rules, int count,
                            std::int64_t lines) {
  out_.lineFeed();
  out_.text("*** ");
  out_.text(path != nullptr ? path : summaryOfRun);
  out_.text(": ");
  out_.number(lines, 0);
  out_.text(" line(s)");
  for (int index = 0; index < count; ++index) {
    out_.text(index == 0 ? "; " : ", ");
    out_.text(ruleTable[rules[index].rule].label);
    out_.text(" ");
    out_.number(rules[index].lines, 0);
  }
  out_.lineFeed();
}

void ClassicReport::total(std::int64_t lines) {
  printTotal(out_, lines);
}

void ClassicReport::failure(Failure failure, const char* reason) {
  printFailure(out_, failureText(failure));
  if (reason != nullptr) {
    out_.text(": ");
    out_.text(reason);
  }
  out_.lineFeed();
}

void ClassicReport::runEnds() {}

void printWrongParameter(ReportOutput& out, int position, const char* argument) {
  printFailure(out, "Wrong Parameter #");
  out.number(position, 0);
  out.text(" [");
  out.text(argument);
  out.text("]");
}
