// The program's entry: option words, usage screen and the run over the matching files.
#pragma once

#include "../check/line_checker.h"
#include "../check/report_output.h"
#include "../check/rule_plan.h"

// Runs the program on the arguments after its name and sends its whole report out;
// returns the exit status (0, -1, -2), -1 also when the report could not be written.
int runQuibra(int argumentCount, const char* const* arguments, ReportOutput& out);

// Prints the usage screen.
void printUsage(ReportOutput& out);

// True for the words that ask for the usage screen.
bool isHelpWord(const char* argument);
// Applies one option word to the settings; false, with nothing applied, if it is malformed.
bool applyOptionWord(const char* word, CheckSettings& settings);
