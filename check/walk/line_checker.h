// The check of one file: its chunks tested against the rules, its report printed.
#pragma once

#include "check/read/chunk_reader.h"
#include "check/report/diagnostics.h"
#include "check/report/report_format.h"
#include "check/report/report_output.h"
#include "check/rules/rule_plan.h"

class EncodingSniffer;

// A text's bytes as the check reads them: where the text opens its file, through the
// look at a byte order mark that the plan asks for, which leaves out a UTF-8 one in UTF-8.
struct MarkedText {
  MarkedText(ByteSource& bytes, const RulePlan& plan, bool opensText)
      : marked(bytes, plan.encoding() == InputEncoding::Utf8),
        source(plan.readsByteOrderMark() && opensText ? static_cast<ByteSource&>(marked) : bytes) {}
  ByteOrderMarkSource marked;
  ByteSource& source;
};

// Checks the text of one source and prints its entries; returns the line count. Only
// counts, when no rule can report a chunk; stops reading once the output has failed.
// A sniffer, when given, looks at the text's first lines for the hints after it.
FileOutcome checkText(ByteSource& source, char* block, const RulePlan& plan, const FileReport& file,
                      EncodingSniffer* sniffer = nullptr, const TextStart& start = {});
// The same in the report format, with no name and no hints.
FileOutcome checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out);

// What the report calls standard input.
inline constexpr char standardInputName[] = "(standard input)";

// What one file's check found.
struct FileResult {
  bool reported;  // an entry was printed, or a 0x1A ended the text before the file did
  bool troubled;  // the file could not be checked whole: not opened, not read, no buffer
  // How its text was read: the encoding that its .aff or its lines chose, and a
  // dictionary's flags.
  InputEncoding encoding = InputEncoding::Classic1251;
  FlagKind flags = FlagKind::oneByte;
};

// After a file's text: its failure, the Ctrl-Z notice and the total, then the hints
// that the sniffer, when given, and the outcome call for; returns what the file found.
FileResult endFileReport(const FileOutcome& count, const FileReport& file, const RulePlan& plan,
                         const EncodingSniffer* sniffer);

// A folder whose plain files end where a read first comes up short: those on its own
// device, not one mounted into it.
struct ShortReadFolder {
  bool trusted = false;
  std::uint64_t device = 0;
};

// How the dictionary at `path` is read: the encoding that its .aff names, or the run's,
// which --encoding makes the only one; false, its failure reported, when its .aff gives
// none. `facts` are the .aff's.
bool chooseDictionaryReading(const char* path, const FileReport& file, const RulePlan& plan,
                             InputEncoding& encoding, AffixFacts& facts);
// The plan of a dictionary in its own encoding and flags; `facts` must outlive it.
RulePlan dictionaryPlan(const RulePlan& plan, InputEncoding encoding, const AffixFacts& facts);

// Prints the name, then the report and the total of the file at `path`. A file that is
// the standard output itself is not checked: an error says so instead.
FileResult checkFile(const char* name, const char* path, const RulePlan& plan,
                     ReportPrinter& printer, const Diagnostics& notes,
                     const ShortReadFolder& folder = {});
// Checks the file at `path` (standard input when null) as a hunspell .aff: read whole, in
// its own SET but where --encoding names one, its own faults found, and of the rules given
// those of the line's own bytes.
FileResult checkAffixFile(const char* name, const char* path, const RulePlan& plan,
                          ReportPrinter& printer, const Diagnostics& notes);
// The same for standard input, read in text mode like a file and never closed.
FileResult checkStandardInput(const RulePlan& plan, ReportPrinter& printer,
                              const Diagnostics& notes);

// The encoding that --encoding=auto reads bytes in memory in.
InputEncoding encodingOfText(const char* bytes, std::size_t length);
