// How a report is printed, whatever its format: the run hands one printer every file,
// entry, notice, total and failure, in order, and says when it ends. Each format is one
// class behind this interface and one row in the table of formats (format_table.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/core/chunk.h"
#include "check/rules/report_rules.h"
#include "check/text/input_code_pages.h"
#include "diagnostics.h"
#include "report_output.h"

// The lines for which one rule held, in one file or in the run, as --summary counts them.
struct RuleTally {
  int rule;
  std::int64_t lines;
};

// The report's words for a failure, without bell or line feeds.
const char* failureText(Failure failure);

// What a summary calls the run's counts.
inline constexpr char summaryOfRun[] = "all files";

class ReportPrinter {
 public:
  ReportPrinter(ReportOutput& out, const Diagnostics& notes) : out_(out), notes_(notes) {}
  virtual ~ReportPrinter() = default;
  ReportPrinter(const ReportPrinter&) = delete;
  ReportPrinter& operator=(const ReportPrinter&) = delete;

  // A file's report starts: its bare name, its path as opened, and the encoding that its
  // text is read in. Everything until the next file is that file's.
  virtual void fileStarts(const char* name, const char* path, InputEncoding encoding) = 0;
  // The same for a later part of a file whose start another printer printed: nothing is
  // written, and everything until the next file is that file's.
  virtual void fileContinues(const char* name, const char* path, InputEncoding encoding) {
    fileStarts(name, path, encoding);
  }
  // An entry: the line numbers never fall, but for a dictionary's count line, last.
  virtual void entry(std::int64_t line, const Chunk& chunk, RuleSet held,
                     const EntryFacts& facts) = 0;
  // A fact about a line that is no entry: where a Ctrl-Z ended the text.
  virtual void notice(std::int64_t line, const char* message) = 0;
  virtual void total(std::int64_t lines) = 0;
  // The file could not be checked whole; `reason` follows the failure's words after
  // ": ", the system's or the program's, or is null.
  virtual void failure(Failure failure, const char* reason) = 0;
  // A failure that is about no file, such as a pattern that matched none, which standard
  // error has told too; the machine formats that CI reads show it.
  virtual void searchFailure(const char* /*pattern*/, const char* /*message*/) {}
  // The encoding that the file's own lines chose, in place of the one it started with,
  // before its first entry; json shows it.
  virtual void encodingChosen(InputEncoding encoding) = 0;
  // With --fix, after a file's total: it was written anew with its faults mended, as
  // `message` says; json shows it.
  virtual void rewritten(const char* /*message*/) {}
  // With --summary, after the run: a file's counts, or with a null path the run's.
  virtual void summary(const char* path, const RuleTally* rules, int count, std::int64_t lines) = 0;
  virtual void runEnds() = 0;

  ReportOutput& out() const { return out_; }

 protected:
  ReportOutput& out_;
  const Diagnostics& notes_;
};

// Where one file's report goes: its printer, and the file as the printer names it.
struct FileReport {
  ReportPrinter& printer;
  ReportOutput& out;  // the printer's
  const Diagnostics& notes;
  InputEncoding encoding;
  const char* name;  // the bare name that the report's header shows
  const char* path;  // the path as opened, which the other formats show
};
