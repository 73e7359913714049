// The formats that editors, scripts and CI read: one line per entry, JSON Lines, and
// GitHub Actions workflow commands. Every line ends with the platform's line end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunk.h"
#include "input_code_pages.h"
#include "report_output.h"
#include "report_rules.h"

enum class ReportFormat { report, lines, json, github };
// The format that --format=NAME names; false for a name that is none.
bool formatNamed(const char* name, ReportFormat& format);

// What an entry of these formats shows: where, which rules, and the chunk.
struct MachineEntry {
  const char* path;
  std::int64_t line;
  const Chunk& chunk;
  RuleSet held;  // the over-long rule among them when the chunk fills the buffer
  InputEncoding encoding;
  std::int64_t first;  // the line that a duplicate repeats, or 0
  std::int64_t count;  // a dictionary's number of entries, for its count line; or -1
};

void printMachineEntry(ReportOutput& out, ReportFormat format, const MachineEntry& entry);
// A file's total: a JSON object; the other two show none.
void printMachineTotal(ReportOutput& out, ReportFormat format, const char* path,
                       std::int64_t lines);
// A fact about line `line` of the file that is no entry: JSON only.
void printMachineNotice(ReportOutput& out, ReportFormat format, const char* path,
                        std::int64_t line, const char* message);
// A file that could not be checked whole, on standard output: JSON and GitHub only.
void printMachineError(ReportOutput& out, ReportFormat format, const char* path,
                       const char* message);
