// The table of formats: each name that --format takes, what --help says of it, and the
// printer class that prints it. A format is its printer class and its row here.
#pragma once

#include <cstddef>

#include "report_printer.h"

// Room for any format's printer, which makePrinter() builds in place.
constexpr std::size_t printerRoom = 16 * 1024;
struct PrinterStorage {
  alignas(roomAlignment) unsigned char bytes[printerRoom];
};
using PrinterMaker = ReportPrinter* (*)(PrinterStorage&, ReportOutput&, const Diagnostics&);

struct FormatRow {
  const char* name;
  ReportFormat format;
  const char* help;  // what --help says of it
  PrinterMaker make;
};

// The formats, the default first.
extern const FormatRow formatTable[];
extern const int formatCount;

// The format that --format=NAME names; false for a name that is none.
bool formatNamed(const char* name, ReportFormat& format);
// The printer of the format, built in `storage`; the caller destroys it.
ReportPrinter* makePrinter(ReportFormat format, PrinterStorage& storage, ReportOutput& out,
                           const Diagnostics& notes);
