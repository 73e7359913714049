// What the report looks like: every text the checker and the run print, and the layout
// of a report entry. Texts are written with "\n"; the output turns each into CR LF.
#pragma once

#include <cstdint>

#include "check/core/chunk.h"
#include "check/rules/report_rules.h"
#include "check/text/input_code_pages.h"
#include "diagnostics.h"
#include "report_output.h"
#include "report_printer.h"

// "\n%s\n": the name of the file whose report follows.
void printFileName(ReportOutput& out, const char* name);

// Prints the entries of the classic report.
class EntryPrinter {
 public:
  // A UTF-8 text's excerpt counts characters, not bytes.
  explicit EntryPrinter(ReportOutput& out, InputEncoding encoding = InputEncoding::Classic1251)
      : out_(out), countsCharacters_(encoding == InputEncoding::Utf8) {}

  // "\n%5ld    %-60s", then "\n%10s + <label>" for each rule in `held`, in table order.
  void print(std::int64_t lineNumber, const Chunk& chunk, RuleSet held);
  // Starts the entries of another file, read in `encoding`.
  void startFile(InputEncoding encoding) {
    countsCharacters_ = encoding == InputEncoding::Utf8;
    numbers_ = NumberStepper();
  }

 private:
  ReportOutput& out_;
  bool countsCharacters_;
  NumberStepper numbers_;
};

// The classic report: a header with the file's name, entries, failures and the total in
// the report's own words, every line feed CR LF.
class ClassicReport : public ReportPrinter {
 public:
  ClassicReport(ReportOutput& out, const Diagnostics& notes)
      : ReportPrinter(out, notes), entries_(out) {}
  void fileStarts(const char* name, const char* path, InputEncoding encoding) override;
  void fileContinues(const char*, const char*, InputEncoding encoding) override {
    entries_.startFile(encoding);
  }
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts) override;
  void notice(std::int64_t line, const char* message) override;
  void total(std::int64_t lines) override;
  void failure(Failure failure, const char* reason) override;
  void encodingChosen(InputEncoding encoding) override;
  void summary(const char* path, const RuleTally* rules, int count, std::int64_t lines) override;
  void runEnds() override;
  // Starts the entries of a text that has no name, and so no header.
  void startsNameless(InputEncoding encoding) { entries_.startFile(encoding); }

 private:
  EntryPrinter entries_;
};

// "\n\n*** %12ld line(s) total\n\n".
void printTotal(ReportOutput& out, std::int64_t lines);

// Failures, each "\a\n" first.
// "\a\nWrong Parameter #%d [%s]", with no line feed after it.
void printWrongParameter(ReportOutput& out, int position, const char* argument);
