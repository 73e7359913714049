// The check of one file: its chunks tested against the rules, its report printed.
#pragma once

#include "chunk_reader.h"
#include "report_output.h"
#include "rule_plan.h"

// Checks the text of one source and prints its entries; returns the line count. Only
// counts, when no rule can report a chunk; stops reading once the output has failed.
LineCount checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out);

// Prints the name, then the report and the total of the file at `path`.
void checkFile(const char* name, const char* path, const RulePlan& plan, ReportOutput& out);
