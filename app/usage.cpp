#include "command_line.h"

namespace {

const char banner[] = "-*-   Quibra 1.0   *   Freeware (c) 2026 The Quibra team   -*-";
const char feedback[] = "complains_n_suggestions direct to quibra-team@example.org";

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
