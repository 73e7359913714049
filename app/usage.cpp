// Owns the usage screen, the full help and the version text.
#include <cstring>

#include "platform/system.h"
#include "command_line.h"

namespace {

const char banner[] = "-*-   Quibra 1.0   *   Freeware (c) 2026 The Quibra team   -*-";
const char feedback[] = "complains_n_suggestions direct to the issue tracker of the project";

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
  out.text("\n\n");
  out.text(feedback);
  out.text("\n\n");
}

namespace {

// Writes the parts and the platform's line end: the help is read on this platform's
// terms, not the report's.
void helpLine(ReportOutput& out, std::initializer_list<const char*> parts) {
  for (const char* part : parts) out.bytes(part, std::strlen(part));
  out.bytes(platform::nativeLineEnd, std::strlen(platform::nativeLineEnd));
}

// The label padded to a column, so that the descriptions line up.
void ruleLine(ReportOutput& out, const RuleRow& row) {
  char letter[2] = {row.letter, '\0'};
  char padding[24];
  std::size_t used = std::strlen(row.label);
  std::size_t width = used < 20 ? 20 - used : 1;
  std::memset(padding, ' ', width);
  padding[width] = '\0';
  helpLine(out, {"  ", letter, "  ", row.label, padding, row.finds});
}

const char* const helpAfterRules[] = {
    "",
    "Code pages (the last option word that names one wins; every other character",
    "of an option word, each leading -, selects Windows-1251 again):",
    "  8  UTF-8",
    "  @  DOS code page 866",
    "  #  KOI-8",
    "",
    "  --encoding=NAME   reads every file in NAME, whatever the option words say,",
    "                    the letter rules and X as Unicode defines letters: utf-8,",
    "                    windows-1250 to -1254 and -1257, cp866, koi8-r, koi8-u,",
    "                    iso-8859-1 to -16 but -12, latin1 to latin10 (case aside)",
    "",
    "Long options (before the patterns):",
    "  --format=report   the report with CR LF line ends (the default)",
    "  --format=lines    PATH:LINE: LABELS: TEXT, one line per reported line",
    "  --format=json     JSON Lines: entry, total and error objects",
    "  --format=github   GitHub Actions ::warning and ::error commands",
    "  --dic             read every file as a hunspell .dic: the encoding and FLAG",
    "                    of the .aff beside it, line 1 the count of entries (wrong",
    "                    count), tab lines comments, the letter and marker rules",
    "                    and X on the word, D on the word, flags and fields",
    "  --fail            exit 1 when a line was reported or a Ctrl-Z ended a text",
    "                    early, 2 when a pattern matched no file or a file could",
    "                    not be read",
    "  --quiet           no hints on standard error",
    "  --help            this text",
    "  --version         the version and the licence",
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
  for (const char* line : helpAfterRules) helpLine(out, {line});
}

void printVersion(ReportOutput& out) {
  helpLine(out, {"quibra ", QUIBRA_VERSION});
  helpLine(out, {"MIT License, Copyright (c) 2026 The Quibra authors"});
}
