// Owns the table of formats: each name, and the printer class that prints it.
#include "format_table.h"

#include <cstring>
#include <new>

#include "machine_format.h"
#include "report_format.h"

namespace {

// Each instantiation has the signature of PrinterMaker, so a table row can hold it as a plain
// function pointer. The printer lives inside the storage, which must outlast it, and is ended by a
// destructor call, not by delete.
template <class Printer>
ReportPrinter* build(PrinterStorage& storage, ReportOutput& out, const Diagnostics& notes) {
  static_assert(sizeof(Printer) <= printerRoom, "the printer fits its storage");
  static_assert(alignof(Printer) <= roomAlignment, "the storage is aligned for the printer");
  return new (storage.bytes) Printer(out, notes);
}

}  // namespace

// The first row must stay the default, since makePrinter() falls back on it by position.
const FormatRow formatTable[] = {
    {"report", ReportFormat::report, "the report with CR LF line ends (the default)",
     build<ClassicReport>},
    {"lines", ReportFormat::lines, "PATH:LINE: LABELS: TEXT, one line per reported line",
     build<LinesPrinter>},
    {"json", ReportFormat::json, "JSON Lines: entry, total and error objects", build<JsonPrinter>},
    {"github", ReportFormat::github, "GitHub Actions ::warning and ::error commands",
     build<GithubPrinter>},
};
// Counted here because the header declares the array without a bound, so sizeof works only where
// the rows are seen.
const int formatCount = static_cast<int>(sizeof formatTable / sizeof formatTable[0]);

// The match is exact, case included; when no name fits, `format` keeps its former value.
bool formatNamed(const char* name, ReportFormat& format) {
  for (const FormatRow& row : formatTable) {
    if (std::strcmp(name, row.name) == 0) {
      format = row.format;
      return true;
    }
  }
  return false;
}

ReportPrinter* makePrinter(ReportFormat format, PrinterStorage& storage, ReportOutput& out,
                           const Diagnostics& notes) {
  for (const FormatRow& row : formatTable) {
    if (row.format == format) return row.make(storage, out, notes);
  }
  return formatTable[0].make(storage, out, notes);
}
