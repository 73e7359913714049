// What the report looks like: every text the checker and the run print, and the layout
// of a report entry. Texts are written with "\n"; the output turns each into CR LF.
#pragma once

#include <cstdint>

#include "chunk.h"
#include "diagnostics.h"
#include "input_code_pages.h"
#include "machine_format.h"
#include "report_output.h"
#include "report_rules.h"

// Where one file's report goes and how it looks.
struct FileReport {
  ReportOutput& out;
  const Diagnostics& notes;
  ReportFormat format;
  InputEncoding encoding;
  const char* name;  // the bare name that the report's header shows
  const char* path;  // the path as opened, which the other formats show
};

// "\n%s\n": the name of the file whose report follows.
void printFileName(ReportOutput& out, const char* name);
// The header of the file's report, in the report format alone.
void printFileStart(const FileReport& file);
// What an entry of the machine formats shows besides its rules: the line that a
// duplicate repeats, and a dictionary's number of entries for its count line.
struct EntryFacts {
  std::int64_t first = 0;   // 0: none
  std::int64_t count = -1;  // -1: none
};

// Prints the report entries of one file, whose line numbers never fall, but for a
// dictionary's count line, printed last.
class EntryPrinter {
 public:
  // A UTF-8 text's excerpt counts characters, not bytes.
  explicit EntryPrinter(ReportOutput& out, InputEncoding encoding = InputEncoding::Win1251)
      : out_(out), countsCharacters_(encoding == InputEncoding::Utf8), encoding_(encoding) {}
  explicit EntryPrinter(const FileReport& file) : EntryPrinter(file.out, file.encoding) {
    format_ = file.format;
    path_ = file.path;
  }

  // "\n%5ld    %-60s", then "\n%10s + <label>" for each rule in `held`, in table order.
  void print(std::int64_t lineNumber, const Chunk& chunk, RuleSet held, EntryFacts facts = {}) {
    if (format_ != ReportFormat::report) {
      printMachineEntry(out_, format_,
                        MachineEntry{path_, lineNumber, chunk, held, encoding_, facts.first,
                                     facts.count});
      number_ = lineNumber;
      return;
    }
    printReportEntry(lineNumber, chunk, held);
  }
  // True once an entry has been printed.
  bool printedAny() const { return number_ != 0; }

 private:
  void printReportEntry(std::int64_t lineNumber, const Chunk& chunk, RuleSet held);
  // Writes "%5ld" with the number; returns the end. Mostly the last number a few steps up.
  char* putNumber(char* into, std::int64_t lineNumber);
  // Spells a number afresh in digits_.
  void restartNumber(std::int64_t lineNumber);
  // Adds `step` to the number in digits_ and to its copy that ends at `shownEnd`.
  void carryStep(char* shownEnd, std::int64_t step);

  ReportOutput& out_;
  bool countsCharacters_;
  InputEncoding encoding_;
  ReportFormat format_ = ReportFormat::report;
  const char* path_ = "";
  std::int64_t number_ = 0;
  std::int64_t nextPower_ = 0;  // the least number with one digit more; 0: none spelled yet
  char digits_[24];             // the last number, right-aligned in blanks
  std::size_t digitCount_ = 0;
};
// "\n\n*** %12ld line(s) total\n\n".
void printTotal(ReportOutput& out, std::int64_t lines);

// "\n\n*** %12ld line(s) total\n\n", or what the file's format shows instead.
void printTotal(const FileReport& file, std::int64_t lines);

// That a 0x1A ended the text on line `line`, in the formats that carry notices: JSON.
void printEndMarkNotice(const FileReport& file, std::int64_t line);

// Failures, each "\a\n" first.
void printNotEnoughMemory(ReportOutput& out);
void printCannotOpen(ReportOutput& out, int errorNumber);
void printReadError(ReportOutput& out, int errorNumber);
// The same in the file's format: in the report, on standard output or standard error.
void printNotEnoughMemory(const FileReport& file);
void printCannotOpen(const FileReport& file, int errorNumber);
void printReadError(const FileReport& file, int errorNumber);
// "\a\nWrong Parameter #%d [%s]", with no line feed after it.
void printWrongParameter(ReportOutput& out, int position, const char* argument);
