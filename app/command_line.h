// The program's entry: option words, usage screen and the run over the matching files.
#pragma once

#include <vector>

#include "check/fix/file_fix.h"
#include "check/report/report_output.h"
#include "check/rules/rule_plan.h"
#include "check/walk/line_checker.h"

// The program-wide settings, filled once from the arguments: the check's, and those of
// the run around it.
struct RunSettings {
  CheckSettings check;
  bool fail = false;           // the exit status tells findings (1) and trouble (2)
  bool quiet = false;          // no hints on standard error
  bool summary = false;        // each rule's lines counted, per file and in total, at the end
  std::int64_t maxCount = -1;  // the most entries shown a file; -1 no bound
  std::vector<const char*> excludes;  // --exclude's globs, as the arguments give them
  MendMode mend = MendMode::none;     // --fix writes the mends, --diff shows them
  int jobs = 0;  // files checked at a time; 0: one a processor, at most defaultJobs
};

// Runs the program on the arguments after its name and sends its whole report out;
// returns the exit status (0, -1, -2, and with --fail 1 or 2), -1 also when the report
// could not be written.
int runQuibra(int argumentCount, const char* const* arguments, ReportOutput& out);

// Prints the usage screen.
void printUsage(ReportOutput& out);
// Prints the full help: every rule, code page, long option and exit status.
void printHelp(ReportOutput& out);
// Prints the program's name and version, and its licence.
void printVersion(ReportOutput& out);

// True for the words that ask for the usage screen.
bool isHelpWord(const char* argument);
// Applies one option word to the settings; false, with nothing applied, if it is malformed.
bool applyOptionWord(const char* word, CheckSettings& settings);
