// Owns the table of formats: each name, and the printer class that prints it.
#include "report_printer.h"

#include <cstring>
#include <new>

#include "machine_format.h"
#include "report_format.h"

namespace {

template <class Printer>
ReportPrinter* build(PrinterStorage& storage, ReportOutput& out, const Diagnostics& notes) {
  static_assert(sizeof(Printer) <= printerRoom, "the printer fits its storage");
  return new (storage.bytes) Printer(out, notes);
}

using PrinterMaker = ReportPrinter* (*)(PrinterStorage&, ReportOutput&, const Diagnostics&);

const struct FormatRow {
  const char* name;
  ReportFormat format;
  PrinterMaker make;
} formats[] = {
    {"report", ReportFormat::report, build<ClassicReport>},
    {"lines", ReportFormat::lines, build<LinesPrinter>},
    {"json", ReportFormat::json, build<JsonPrinter>},
    {"github", ReportFormat::github, build<GithubPrinter>},
};

}  // namespace

bool formatNamed(const char* name, ReportFormat& format) {
  for (const FormatRow& row : formats) {
    if (std::strcmp(name, row.name) == 0) {
      format = row.format;
      return true;
    }
  }
  return false;
}

ReportPrinter* makePrinter(ReportFormat format, PrinterStorage& storage, ReportOutput& out,
                           const Diagnostics& notes) {
  for (const FormatRow& row : formats) {
    if (row.format == format) return row.make(storage, out, notes);
  }
  return formats[0].make(storage, out, notes);
}

const char* failureText(Failure failure) {
  switch (failure) {
    case Failure::notEnoughMemory:
      return "Not enough memory";
    case Failure::cannotOpen:
      return "Cannot open file";
    case Failure::readError:
      return "Read error";
  }
  return "";
}
