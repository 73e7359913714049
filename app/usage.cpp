// Owns the usage screen, the full help and the version text.
#include <cstring>
#include <utility>

#include "command_line.h"
#include "long_options.h"
#include "platform/system.h"

namespace {

// Three entry points, printUsage, printHelp and printVersion, write fixed text and table rows to
// the ReportOutput they are given, and return no result. The usage screen sends strings with their
// own newlines through text(). Help and version go through helpLine, which joins its parts and
// adds the line end itself. The help takes its rule rows from ruleTable and its option rows from
// longOptions, so those parts follow the tables.
const char banner[] = "-*-   Quibra 1.0   *   Freeware (c) 2026 The Quibra team   -*-";
const char feedback[] = "complains_n_suggestions direct to the issue tracker of the project";

// Each entry begins with its own newline, so printUsage puts nothing between them. The list is
// separate from ruleTable: a change to that table does not show up here.
const char* const optionLines[] = {
    "\n   @ - Use DOS ALT (CP-866) encoding instead Win-1251",
    "\n   # - Use KOI-8 encoding instead Win-1251",
    "\n   A - Report if the first character is an apostrophe sign",
    "\n   a - Report if the first character is not an apostrophe sign",
    "\n   C - Report if the first character is in Uppercase",
    "\n   c - Report if the first character is in Lowercase",
    "\n   E - Report if the first character is an English leter",
    "\n   e - Report if the first character is not an English letter",
    "\n   R - Report if the first character is a Russian letter win-1251 encoding",
    "\n   r - Report if the first character is not a Russian letter in win-1251 encoding",
    "\n   L - Report if the first character is eiher English or Russian letter",
    "\n   l - Report if the first character is not eiher English or Russian letter",
    "\n   W - Report if the first character is whitespace character",
    "\n   w - Report if the first character is not whitespace character",
    "\n   Q - Report if the first character is a quotation sign",
    "\n   q - Report if the first character is not a quotation sign",
    "\n   H - Report if the first character is a hyphen",
    "\n   h - Report if the first character is not a hyphen",
    "\n   U - Report if the first character is an underline",
    "\n   u - Report if the first character is not an underline",
    "\n   M - Report if the line contain an '@' marker",
    "\n   m - Report if the line doesn't contain an '@' marker",
    "\n   S - Report if the line is contain an '@#$' marker",
    "\n   s - Report if the line doesn't contain an '@#$' marker",
    "\n   $ - Report if the line exceed 64 Kb size limit (65535 bytes)",
};

}  // namespace

void printUsage(ReportOutput& out) {
  out.text("\n\n");
  out.text(banner);
  out.text("\n");
  out.text("\nText Dictionary Syntax Checker\n");
  out.text("\nUsage: quibra.com -{@#AaCcEeRrLlWwQqHhUuMmSs$} [wildcards]\n");
  for (const char* line : optionLines) out.text(line);
  // The last option line has no newline at its end, so the first one here closes it and the second
  // leaves a blank line.
  out.text("\n\n");
  out.text(feedback);
  out.text("\n\n");
}

namespace {

// Writes the parts and the platform's line end: the help is read on this platform's
// terms, not the report's.
void helpLine(ReportOutput& out, std::initializer_list<const char*> parts) {
  // Nothing is put between the parts, so callers pass their own blanks. An empty part adds no
  // bytes, which is how a "" entry becomes a blank line.
  for (const char* part : parts) out.bytes(part, std::strlen(part));
  out.bytes(platform::nativeLineEnd, platform::nativeLineEndLength);
}

// The label padded to a column, so that the descriptions line up.
void ruleLine(ReportOutput& out, const RuleRow& row) {
  // helpLine takes only terminated strings, so the single letter is made into one.
  char letter[2] = {row.letter, '\0'};
  char padding[24];
  std::size_t used = std::strlen(row.label);
  // A label of 14 bytes gets 6 blanks; one of 20 or more still gets 1, so that it never touches
  // its description. The width is at most 20, which with the terminator fits in padding.
  std::size_t width = used < 20 ? 20 - used : 1;
  std::memset(padding, ' ', width);
  padding[width] = '\0';
  helpLine(out, {"  ", letter, "  ", row.label, padding, row.finds});
}

const char* const codePageHelp[] = {
    "",
    "Code pages (the last option word that names one wins; every other character",
    "of an option word, each leading -, selects Windows-1251 again):",
    "  8  UTF-8",
    "  @  DOS code page 866",
    "  #  KOI-8",
    "",
};

const char* const helpAfterOptions[] = {
    "",
    "A pattern of - reads standard input. Quote the patterns, or let the shell",
    "expand them: every argument from the first one that is not an option word on",
    "is a pattern; among several, none may begin with - but - itself.",
    "",
    "A Ctrl-Z ends the text in the classic code pages; with 8 or --encoding it is",
    "a control byte.",
    "",
    "Exit status: 0 done; 1 and 2 as --fail says; -1 (255) no memory, or the report",
    "could not be written; -2 (254) a wrong parameter.",
    "",
    "See the manual page, quibra(1), for the whole story.",
};

// The column where an option's description starts, after its two leading blanks.
constexpr std::size_t optionColumn = 18;

// "  NAME[=VALUE]" padded to the description's column, then the description.
void optionLine(ReportOutput& out, const char* name, const char* value, const char* text) {
  // The name, the = and the value must together leave room here for a terminator, so at most 63
  // bytes.
  char shown[64];
  std::size_t length = std::strlen(name);
  std::memcpy(shown, name, length);
  // An empty value means that the option is shown without a =. The pointer itself must not be
  // null.
  if (value[0] != '\0') {
    shown[length++] = '=';
    std::size_t valueLength = std::strlen(value);
    std::memcpy(shown + length, value, valueLength);
    length += valueLength;
  }
  // With a name of 6 bytes and a value of 4, length is 11 and 7 blanks follow. At 18 or more the
  // label goes out first, and the reset to 0 makes the next line start with a full column of
  // blanks.
  if (length >= optionColumn) {
    // Too long for the column: the description comes on a line of its own.
    shown[length] = '\0';
    helpLine(out, {"  ", shown});
    length = 0;
    shown[0] = '\0';
  }
  std::size_t width = length < optionColumn ? optionColumn - length : 1;
  std::memset(shown + length, ' ', width);
  shown[length + width] = '\0';
  helpLine(out, {"  ", shown, text});
}

// Called back once for each choice: the choice's name takes the place of the value, as in
// NAME=CHOICE. The context must point to exactly the pair type that longOptionLines builds, since
// the cast cannot check it.
void choiceLine(const char* name, const char* help, void* context) {
  auto* at = static_cast<std::pair<ReportOutput*, const LongOption*>*>(context);
  optionLine(*at->first, at->second->name, name, help);
}

// An option's lines: one per choice where it lists them, else its own.
void longOptionLines(ReportOutput& out, const LongOption& option) {
  if (option.choices != nullptr) {
    // The pair lives on this stack frame, so it is valid only for callbacks made before choices
    // returns.
    std::pair<ReportOutput*, const LongOption*> context{&out, &option};
    option.choices(choiceLine, &context);
    return;
  }
  // The help is a list of lines ended by a null pointer. Its first line must exist, as it is
  // printed beside the name before the loop looks for the end.
  optionLine(out, option.name, option.valueName, option.help[0]);
  char indent[optionColumn + 3];
  // The two leading blanks that optionLine writes are counted in, so further lines start at byte
  // 20, right under the first description.
  std::memset(indent, ' ', optionColumn + 2);
  indent[optionColumn + 2] = '\0';
  for (const char* const* line = option.help + 1; *line != nullptr; ++line) {
    helpLine(out, {indent, *line});
  }
}

}  // namespace

void printHelp(ReportOutput& out) {
  helpLine(out, {"Usage: quibra.com [-OPTIONS...] [--LONG-OPTION...] PATTERN..."});
  helpLine(out, {"Checks the layout of plain-text dictionaries: prints each line of the"});
  helpLine(out, {"matching files for which a selected rule holds, and each file's total."});
  helpLine(out, {""});
  helpLine(out, {"Rules (option letters after a -; a letter switches its partner off):"});
  for (const RuleRow& row : ruleTable) {
    if (row.letter != 0) ruleLine(out, row);  // the count check of --dic has none
  }
  for (const char* line : codePageHelp) helpLine(out, {line});
  // Two passes over the same table split it by withCodePages: each option is printed in just one
  // of them, and table order holds within each group.
  for (int row = 0; row < longOptionCount; ++row) {
    if (longOptions[row].withCodePages) longOptionLines(out, longOptions[row]);
  }
  helpLine(out, {""});
  helpLine(out, {"Long options (before the patterns):"});
  for (int row = 0; row < longOptionCount; ++row) {
    if (!longOptions[row].withCodePages) longOptionLines(out, longOptions[row]);
  }
  for (const char* line : helpAfterOptions) helpLine(out, {line});
}

void printVersion(ReportOutput& out) {
  // This number comes from QUIBRA_VERSION, while the banner spells out its own, so changing one
  // leaves the other as it was.
  helpLine(out, {"quibra ", QUIBRA_VERSION});
  helpLine(out, {"MIT License, Copyright (c) 2026 The Quibra authors"});
}
