// --fix and --diff over one file: its check, then its mends, written in its place or
// shown as a diff.
#pragma once

#include <cstdint>
#include <vector>

#include "check/walk/line_checker.h"
#include "platform/system.h"

enum class MendMode : std::uint8_t { none, fix, diff };

// What the mends of a run keep from file to file.
struct MendRun {
  MendMode mode = MendMode::none;
  ReportOutput* diffOut = nullptr;  // --diff: where the diff goes
  bool pending = false;             // --diff: a file has a mend to make
  bool unmended = false;            // a finding was reported that no mend makes
  // The files written so far, as they are now: a file that two patterns match is
  // mended once.
  std::vector<platform::FileIdentity> written;
  // Of the file being mended: the lines that its check found to be later copies, and
  // whether a mend changes a line's text, so that D must judge the mended lines anew.
  std::vector<std::int64_t> copies;
  bool textMended = false;
};

// Checks the file at `path` as checkFile() does, its findings told to `printer`, then
// mends it: --fix writes it anew, --diff shows the diff. A file that cannot be mended
// safely is left as it is, and a failure says why.
FileResult mendFile(const char* name, const char* path, const RulePlan& plan,
                    ReportPrinter& printer, const Diagnostics& notes, const ShortReadFolder& folder,
                    MendRun& run);
// --fix of standard input: its mended text goes to standard output, `out`, with no
// report.
FileResult mendStandardInput(const RulePlan& plan, ReportOutput& out, const Diagnostics& notes);
