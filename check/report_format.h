// What the report looks like: every text the checker and the run print, and the layout
// of a report entry. Texts are written with "\n"; the output turns each into CR LF.
#pragma once

#include <cstdint>

#include "chunk_reader.h"
#include "report_output.h"
#include "rule_plan.h"

// "\n%s\n": the name of the file whose report follows.
void printFileName(ReportOutput& out, const char* name);
// "\n%5ld    %-60s", then "\n%10s + <label>" for each rule in `held`, in table order.
void printEntry(ReportOutput& out, std::int64_t lineNumber, const Chunk& chunk, RuleSet held);
// "\n\n*** %12ld line(s) total\n\n".
void printTotal(ReportOutput& out, std::int64_t lines);

// Failures, each "\a\n" first.
void printNotEnoughMemory(ReportOutput& out);
void printCannotOpen(ReportOutput& out, int errorNumber);
void printReadError(ReportOutput& out, int errorNumber);
// "\a\nWrong Parameter #%d [%s]", with no line feed after it.
void printWrongParameter(ReportOutput& out, int position, const char* argument);
