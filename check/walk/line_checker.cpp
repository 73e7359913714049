// Owns the reading of one file or of standard input and the order of its report: the
// source, the checks of its text, and the hints after it.
#include "line_checker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "check/hunspell/affix_faults.h"
#include "check/hunspell/affix_file.h"
#include "check/report/report_format.h"
#include "check/scan/scan.h"
#include "check/text/utf8.h"
#include "encoding_sniffer.h"
#include "line_walk.h"
#include "platform/system.h"

namespace {

class FileSource : public ByteSource {
 public:
  // `out` gets the report so far before the source waits for input. With
  // `shortReadEnds`, a read that comes up short is taken as the end.
  FileSource(int file, ReportOutput& out, bool shortReadEnds)
      : file_(file), out_(out), shortReadEnds_(shortReadEnds) {}
  ~FileSource() override { platform::releaseMemory(ahead_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  long read(char* into, std::size_t capacity) override {
    if (aheadAt_ < aheadLength_) return readAhead(into, capacity);
    if (aheadError_) {
      aheadError_ = false;
      return -1;
    }
    return readFile(into, capacity);
  }
  int errorNumber() const override { return error_; }
  long readFile(char* into, std::size_t capacity) {
    if (ended_) return 0;
    long got;
    while ((got = platform::readBytes(file_, into, capacity)) == platform::readWouldWait) {
      // A FIFO or a terminal may be slow to write: what is known goes out first, and
      // a report that can no longer go out is not worth the wait.
      out_.flush();
      if (out_.failed()) return 0;
      if (!platform::awaitInput(file_)) break;
    }
    if (got < 0) {
      got = -1;
      error_ = errno;
    }
    ended_ = shortReadEnds_ && got >= 0 && static_cast<std::size_t>(got) < capacity;
    return got;
  }
  // Reads up to `capacity` bytes for a look at them, which read() then hands out first:
  // a source that cannot be read twice. The bytes, or none when memory is short.
  const char* lookAhead(std::size_t capacity, std::size_t& length) {
    ahead_ = static_cast<char*>(platform::allocateMemory(capacity));
    if (ahead_ == nullptr) return nullptr;
    while (aheadLength_ < capacity) {
      long got = readFile(ahead_ + aheadLength_, capacity - aheadLength_);
      aheadError_ = got < 0;
      if (got <= 0) break;
      aheadLength_ += static_cast<std::size_t>(got);
    }
    length = aheadLength_;
    return ahead_;
  }
  // Reads on to the real end, unchecked, so that nothing read later takes it for text.
  void drain(char* block, std::size_t capacity) {
    ended_ = false;
    shortReadEnds_ = false;
    while (read(block, capacity) > 0) {
    }
  }

 private:
  long readAhead(char* into, std::size_t capacity) {
    std::size_t count = aheadLength_ - aheadAt_;
    if (count > capacity) count = capacity;
    std::memcpy(into, ahead_ + aheadAt_, count);
    aheadAt_ += count;
    return static_cast<long>(count);
  }

  int file_;
  ReportOutput& out_;
  bool shortReadEnds_;
  bool ended_ = false;
  int error_ = 0;
  char* ahead_ = nullptr;  // bytes read ahead, handed out first
  std::size_t aheadLength_ = 0;
  std::size_t aheadAt_ = 0;
  bool aheadError_ = false;  // the read ahead ended with an error, not yet told
};

// Takes a line into the sample, without its line end.
void sampleLine(EncodingSample& sample, const char* start, const char* end) {
  if (end > start && end[-1] == '\r') --end;
  sample.add(start, static_cast<std::size_t>(end - start));
}

// Reads the source's lines into the sample, until it is full or the text ends; a line
// longer than the sample holds is passed over.
void sampleLines(ByteSource& source, EncodingSample& sample) {
  constexpr std::size_t size = 2 * EncodingSample::capacity;
  char* buffer = static_cast<char*>(platform::allocateMemory(size));
  if (buffer == nullptr) return;
  std::size_t kept = 0;
  bool passesOver = false;  // the line open is too long to be taken
  while (!sample.isFull()) {
    long got = source.read(buffer + kept, size - kept);
    if (got <= 0) break;
    const char* end = buffer + kept + got;
    const char* at = buffer;
    while (const char* lineFeed = static_cast<const char*>(
               std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) {
      if (!passesOver) sampleLine(sample, at, lineFeed);
      passesOver = false;
      at = lineFeed + 1;
    }
    kept = static_cast<std::size_t>(end - at);
    if (kept == size) {
      passesOver = true;
      kept = 0;
    }
    std::memmove(buffer, at, kept);
  }
  if (kept > 0 && !passesOver) sampleLine(sample, buffer, buffer + kept);
  platform::releaseMemory(buffer);
}

// The encoding that --encoding=auto reads a sample in: UTF-8 when most of its lines are
// well-formed UTF-8, or it has none from 0x80 up, which read alike in every encoding;
// else the single-byte encoding that reads it best.
InputEncoding encodingOfSample(const EncodingSample& sample) {
  if (sample.mostlyUtf8()) return InputEncoding::Utf8;
  InputEncoding best = InputEncoding::Utf8;
  bestReading(sample, best);
  return best;
}

// The encoding that a file's own lines choose. A file is read twice, by its path; a
// source that cannot be read twice, standard input or a FIFO, keeps the bytes it read
// for the look, up to a bound.
InputEncoding encodingOfLines(const char* path, const platform::FileFacts& facts,
                              FileSource& source, ReportOutput& out) {
  EncodingSample sample;
  int again = path != nullptr && facts.size >= 0 ? platform::openForReading(path) : -1;
  if (again >= 0) {
    FileSource second(again, out, false);
    sampleLines(second, sample);
    platform::closeFile(again);
    return encodingOfSample(sample);
  }
  constexpr std::size_t lookedAhead = 1024 * 1024;
  std::size_t length = 0;
  const char* ahead = source.lookAhead(lookedAhead, length);
  if (ahead == nullptr) return InputEncoding::Utf8;
  BytesSource bytes(ahead, length);
  sampleLines(bytes, sample);
  return encodingOfSample(sample);
}

// Ends the text before any read once the report can no longer be written, so that no
// walk, counting included, reads on for a reader who is gone.
class StopsWithOutput : public ByteSource {
 public:
  StopsWithOutput(ByteSource& source, const ReportOutput& out) : source_(source), out_(out) {}
  long read(char* into, std::size_t capacity) override {
    return out_.failed() ? 0 : source_.read(into, capacity);
  }
  int errorNumber() const override { return source_.errorNumber(); }

 private:
  ByteSource& source_;
  const ReportOutput& out_;
};

// The number that the report gives the line on which a 0x1A ended the text early, or 0.
std::int64_t endMarkLine(const ChunkReader& reader, std::int64_t lines) {
  if (!reader.stoppedAtMark()) return 0;
  return reader.endedInsideLine() ? lines : lines + 1;
}

// The hint about the encoding that the text's first lines point to, if any: one per file.
void hintAtEncoding(const EncodingSniffer& sniffer, const FileReport& file, const RulePlan& plan) {
  const char* read = encodingName(plan.encoding());
  InputEncoding guess = InputEncoding::Utf8;
  bool fits = false;
  EncodingSniffer::Wrong wrong = sniffer.wrongReading(guess, fits);
  if (sniffer.found() || wrong == EncodingSniffer::Wrong::utf8) {
    if (isDecoded(plan.encoding())) {
      file.notes.hint({file.path, " looks like UTF-8; --encoding=utf-8 reads it"});
    } else {
      file.notes.hint({file.path, " looks like UTF-8; -8 reads it as UTF-8"});
    }
    return;
  }
  switch (wrong) {
    case EncodingSniffer::Wrong::notUtf8:
      if (fits) {
        file.notes.hint({file.path, ": not UTF-8; --encoding=", encodingName(guess), " reads it"});
      } else {
        file.notes.hint({file.path, ": not UTF-8"});
      }
      return;
    case EncodingSniffer::Wrong::otherLetters:
      file.notes.hint({file.path, ": its letters look like ", encodingName(guess), ", not ", read,
                       "; --encoding=", encodingName(guess), " reads it"});
      return;
    case EncodingSniffer::Wrong::utf8:
    case EncodingSniffer::Wrong::none:
      break;
  }
  // With V on, the pasted lines are reported already.
  if (sniffer.pastedLine() != 0 && !isDecoded(plan.encoding()) && !plan.reportsRule('V')) {
    char number[24];
    *formatNumber(number, sniffer.pastedLine(), 0) = '\0';
    file.notes.hint({file.path, ": line ", number, " looks like UTF-8 inside a ", read,
                     " list; -V reports such lines"});
  }
}

// Opens the report of one file, reads its text and closes the report.
FileResult checkOpened(FileSource& source, char* block, const RulePlan& plan,
                       const FileReport& file, bool drainsAfterMark) {
  EncodingSniffer sniffer(plan.encoding());
  bool sniffs = plan.hintsAtEncoding();
  FileOutcome count = checkText(source, block, plan, file, sniffs ? &sniffer : nullptr);
  if (count.endMarkLine != 0 && drainsAfterMark) source.drain(block, readBlockSize);
  return endFileReport(count, file, plan, sniffs ? &sniffer : nullptr);
}

}  // namespace

FileResult endFileReport(const FileOutcome& count, const FileReport& file, const RulePlan& plan,
                         const EncodingSniffer* sniffer) {
  if (count.outOfMemory) {
    // As for a line buffer that cannot be had: the report ends, with no total.
    if (!file.out.failed()) file.printer.failure(Failure::notEnoughMemory, nullptr);
    return FileResult{count.reported, true};
  }
  if (!file.out.failed()) {
    if (count.readError != 0)
      file.printer.failure(Failure::readError, platform::errorText(count.readError));
    if (count.endMarkLine != 0) {
      file.printer.notice(count.endMarkLine, "the text ends at a Ctrl-Z; the rest is not checked");
    }
    file.printer.total(count.lines);
  }
  if (sniffer != nullptr) hintAtEncoding(*sniffer, file, plan);
  // G reports such lines, each with its flag.
  if (count.badFlagLine != 0 && !plan.reportsRule('G')) {
    char number[24];
    *formatNumber(number, count.badFlagLine, 0) = '\0';
    file.notes.error(
        {file.path, ": line ", number,
         " has flags that are not numbers, as FLAG num asks; they are compared as written"});
  }
  if (count.endMarkLine != 0) {
    char number[24];
    *formatNumber(number, count.endMarkLine, 0) = '\0';
    file.notes.hint(
        {file.path, ": the text ends at a Ctrl-Z on line ", number, "; the rest is not checked"});
  }
  // A text cut short at a mark has lines that went unchecked: --fail must not say none.
  return FileResult{count.reported || count.endMarkLine != 0, count.readError != 0};
}

FileOutcome checkText(ByteSource& text, char* block, const RulePlan& plan, const FileReport& file,
                      EncodingSniffer* sniffer, const TextStart& start) {
  StopsWithOutput guarded(text, file.out);
  MarkedText marked(guarded, plan, start.opensText);
  // A plan that only counts past the first span of lines takes the reader's count there.
  bool countsPast = plan.countsPastFirstLine();
  ChunkReader reader(marked.source, block, plan.reportsNothing() || countsPast, plan.markReading());
  if (plan.reportsNothing()) {
    FileOutcome count = countLines(reader);
    count.lines += start.linesBefore;  // numbered after the slices before it
    count.endMarkLine = endMarkLine(reader, count.lines);
    return count;
  }
  Span span;
  // The reader's first read has found any mark by the time the first span is out.
  bool more = !file.out.failed() && reader.next(span);
  LineWalk checker(plan, file, marked.marked.startsWithMark(), start);
  std::uint64_t lineFeedsTaken = 0;  // of the reader's count, those of the spans so far
  // Output that cannot be written ends the check: no further byte is read.
  for (; more; more = !file.out.failed() && !checker.outOfMemory() && reader.next(span)) {
    if (span.kind == Span::lines) {
      if (countsPast && lineFeedsTaken > 0) {
        checker.passLines(span.end, reader.lineFeedsRead() - lineFeedsTaken);
      } else if (const char* mark = checker.checkLines(span.begin, span.end)) {
        // The text ends there. Its lines were up to the last LF before it; the line
        // open at the mark comes next as the text's last bytes.
        span.end = reader.endTextAt(mark);
      }
      lineFeedsTaken = reader.lineFeedsRead();
      if (sniffer != nullptr) sniffer->look(span);
    } else {
      if (sniffer != nullptr) sniffer->look(span);
      Chunk chunk = chunkOfSpan(span);
      checker.check(chunk);
    }
  }
  if (!file.out.failed()) checker.finish();
  FileOutcome count{checker.lines(), reader.readError(), checker.reported()};
  count.badFlagLine = checker.badFlagLine();
  count.nonEntries = checker.nonEntries();
  count.endMarkLine = endMarkLine(reader, count.lines);
  count.outOfMemory = checker.outOfMemory();
  return count;
}

FileOutcome checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out) {
  Diagnostics quiet(true);
  ClassicReport report(out, quiet);
  report.startsNameless(plan.encoding());
  FileReport file{report, out, quiet, plan.encoding(), "", ""};
  return checkText(source, block, plan, file);
}

namespace {

// Whether reads of the open file may take long: then a report that can no longer be
// written is found first, not after them.
bool readsLong(const platform::FileFacts& facts) {
  return facts.size < 0 || static_cast<std::uint64_t>(facts.size) > readBlockSize;
}

// Prints the header, allocates the line buffer, opens the file (standard input when
// `path` is null, which stays open) and checks it; the report says what failed.
FileResult checkSource(const FileReport& file, const char* path, const RulePlan& plan,
                       const ShortReadFolder& folder) {
  file.printer.fileStarts(file.name, file.path, file.encoding);
  if (file.out.failed()) return FileResult{false, false};
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  if (allocation == nullptr) {
    file.printer.failure(Failure::notEnoughMemory, nullptr);
    return FileResult{false, true};
  }
  int descriptor = path != nullptr ? platform::openForReading(path) : platform::standardInput();
  if (descriptor < 0) {
    file.printer.failure(Failure::cannotOpen, platform::errorText(errno));
    platform::releaseMemory(allocation);
    return FileResult{false, true};
  }
  platform::FileFacts facts = platform::factsOfOpenFile(descriptor);
  if (readsLong(facts)) file.out.flush();
  bool shortReadEnds = folder.trusted && facts.device == folder.device;
  FileSource source(descriptor, file.out, shortReadEnds);
  char* block = alignToPage(allocation);
  FileResult result;
  // A second "-" must find standard input at its end, not after the mark.
  if (plan.choosesEncoding()) {
    InputEncoding encoding = encodingOfLines(path, facts, source, file.out);
    file.printer.encodingChosen(encoding);
    file.notes.hint({file.path, ": --encoding=auto reads it as ", encodingName(encoding)});
    FileReport read = file;
    read.encoding = encoding;
    result = checkOpened(source, block, plan.forEncoding(encoding), read, path == nullptr);
    result.encoding = encoding;
  } else {
    result = checkOpened(source, block, plan, file, path == nullptr);
    result.encoding = plan.encoding();
  }
  result.flags = plan.flags();
  if (path != nullptr) platform::closeFile(descriptor);
  platform::releaseMemory(allocation);
  return result;
}

}  // namespace

namespace {

// A .aff's facts; not looked for beside standard input, or when its path does not fit.
AffixFacts readAffixBeside(const char* path, char* affix, std::size_t capacity, ReportOutput& out) {
  AffixFacts facts;
  if (path == nullptr || !affixPathOf(path, affix, capacity)) return facts;
  int descriptor = platform::openForReading(affix);
  if (descriptor < 0) {
    facts.readError = errno;
    return facts;
  }
  FileSource source(descriptor, out, false);
  facts = readAffixFacts(source);
  platform::closeFile(descriptor);
  return facts;
}

// Why a dictionary's .aff gives no reading of it, into `into`, or null when it gives
// one: hunspell loads no dictionary without it, and the flags' kind is only there.
const char* affixFault(const AffixFacts& facts, bool encodingNamed, char* into,
                       std::size_t capacity) {
  if (facts.readError != 0) return platform::errorText(facts.readError);
  if (facts.holdsNul) return "it holds NUL bytes";
  if (facts.tooLarge) return "it holds more than 64 MiB, which no .aff does";
  InputEncoding unused;
  if (encodingNamed || !facts.hasSet || (!facts.setNameCut && encodingOfSet(facts.setName, unused)))
    return nullptr;
  into[Diagnostics::join({"its SET names ", facts.setName, facts.setNameCut ? "..." : "",
                          ", which quibra cannot read"},
                         into, capacity - 1)] = '\0';
  return into;
}

}  // namespace

bool chooseDictionaryReading(const char* path, const FileReport& file, const RulePlan& plan,
                             InputEncoding& encoding, AffixFacts& facts) {
  char affix[2 * 260 + 8];
  facts = readAffixBeside(path, affix, sizeof affix, file.out);
  encoding = plan.encoding();
  char reason[256];
  if (const char* fault = affixFault(facts, plan.encodingIsNamed(), reason, sizeof reason)) {
    file.printer.fileStarts(file.name, file.path, file.encoding);
    if (!file.out.failed()) file.printer.failure(Failure::unreadableAffix, fault);
    return false;
  }
  if (plan.encodingIsNamed()) return true;
  if (facts.hasSet) {
    encodingOfSet(facts.setName, encoding);
  } else if (!plan.choosesEncoding()) {
    file.notes.hint({file.path, facts.opened ? ": its .aff has no SET line" : ": no .aff beside it",
                     "; read as ", encodingName(encoding), ", where hunspell reads ISO8859-1"});
  }
  return true;
}

RulePlan dictionaryPlan(const RulePlan& plan, InputEncoding encoding, const AffixFacts& facts) {
  // With --encoding=auto the SET chooses, and the lines where the .aff has none. Standard
  // input has no .aff, so that G and P have nothing to read.
  return plan.forDictionary(encoding, facts.flags, !facts.hasSet,
                            facts.opened ? &facts.defined : nullptr);
}

namespace {

// A dictionary in the plan of its own encoding and flags.
FileResult checkDictionary(const FileReport& file, const char* path, const RulePlan& plan,
                           const ShortReadFolder& folder) {
  InputEncoding encoding;
  AffixFacts facts;
  if (!chooseDictionaryReading(path, file, plan, encoding, facts)) {
    return FileResult{false, true};
  }
  RulePlan own = dictionaryPlan(plan, encoding, facts);
  FileReport read = file;
  read.encoding = encoding;
  return checkSource(read, path, own, folder);
}

}  // namespace

FileResult checkFile(const char* name, const char* path, const RulePlan& plan,
                     ReportPrinter& printer, const Diagnostics& notes,
                     const ShortReadFolder& folder) {
  // Reading the growing report would write more of it without end.
  if (platform::isStandardOutput(path)) {
    notes.error({path, ": input file is also the output; not checked"});
    return FileResult{false, true};
  }
  FileReport file{printer, printer.out(), notes, plan.encoding(), name, path};
  if (plan.readsDictionary()) return checkDictionary(file, path, plan, folder);
  return checkSource(file, path, plan, folder);
}

FileResult checkStandardInput(const RulePlan& plan, ReportPrinter& printer,
                              const Diagnostics& notes) {
  if (platform::readsStandardOutput(platform::standardInput())) {
    notes.error({standardInputName, ": input file is also the output; not checked"});
    return FileResult{false, true};
  }
  FileReport file{printer,         printer.out(),     notes,
                  plan.encoding(), standardInputName, standardInputName};
  if (plan.readsDictionary()) return checkDictionary(file, nullptr, plan, {});
  return checkSource(file, nullptr, plan, {});
}

namespace {

// Reads all of the source into `bytes`, up to the size no affix file reaches; the
// failure's reason, or null. A known size is taken at once, so that the text is never
// moved as it grows.
const char* readWhole(FileSource& source, std::int64_t size, std::string& bytes) {
  if (size > 0)
    bytes.reserve(static_cast<std::size_t>(std::min<std::int64_t>(size, AffixFacts::largestSize)));
  char block[64 * 1024];
  for (;;) {
    long got = source.read(block, sizeof block);
    if (got < 0) return platform::errorText(source.errorNumber());
    if (got == 0) return nullptr;
    bytes.append(block, static_cast<std::size_t>(got));
    if (bytes.size() > static_cast<std::size_t>(AffixFacts::largestSize))
      return "it holds more than 64 MiB, which no .aff does";
  }
}

// Checks the .aff's bytes, read whole, and ends its report.
FileResult checkAffixText(const std::string& bytes, const FileReport& file, const RulePlan& plan,
                          const AffixFacts& facts) {
  AffixFaults faults = findAffixFaults(bytes.data(), bytes.size(), facts);
  RulePlan own = plan.forAffix(file.encoding, &faults);
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  if (allocation == nullptr) {
    file.printer.failure(Failure::notEnoughMemory, nullptr);
    return FileResult{false, true};
  }
  BytesSource text(bytes.data(), bytes.size());
  FileOutcome count = checkText(text, alignToPage(allocation), own, file);
  platform::releaseMemory(allocation);
  if (count.outOfMemory) {
    if (!file.out.failed()) file.printer.failure(Failure::notEnoughMemory, nullptr);
    return FileResult{count.reported, true};
  }
  if (!file.out.failed()) file.printer.total(count.lines);
  return FileResult{count.reported, false};
}

}  // namespace

FileResult checkAffixFile(const char* name, const char* path, const RulePlan& plan,
                          ReportPrinter& printer, const Diagnostics& notes) {
  const char* shown = path != nullptr ? path : standardInputName;
  bool readsOutput = path != nullptr ? platform::isStandardOutput(path)
                                     : platform::readsStandardOutput(platform::standardInput());
  if (readsOutput) {
    notes.error({shown, ": input file is also the output; not checked"});
    return FileResult{false, true};
  }
  FileReport file{printer, printer.out(), notes, plan.encoding(), name, shown};
  int descriptor = path != nullptr ? platform::openForReading(path) : platform::standardInput();
  if (descriptor < 0) {
    printer.fileStarts(name, shown, plan.encoding());
    if (!file.out.failed()) printer.failure(Failure::cannotOpen, platform::errorText(errno));
    return FileResult{false, true};
  }
  FileSource source(descriptor, file.out, false);
  std::string bytes;
  const char* fault = readWhole(source, platform::factsOfOpenFile(descriptor).size, bytes);
  if (path != nullptr) platform::closeFile(descriptor);
  BytesSource whole(bytes.data(), bytes.size());
  AffixFacts facts = readAffixFacts(whole);
  InputEncoding encoding = plan.encoding();
  if (!plan.encodingIsNamed() && facts.hasSet) encodingOfSet(facts.setName, encoding);
  file.encoding = encoding;
  printer.fileStarts(name, shown, encoding);
  if (file.out.failed()) return FileResult{false, false};
  if (fault != nullptr) {
    printer.failure(Failure::readError, fault);
    return FileResult{false, true};
  }
  return checkAffixText(bytes, file, plan, facts);
}

InputEncoding encodingOfText(const char* bytes, std::size_t length) {
  EncodingSample sample;
  BytesSource source(bytes, length);
  sampleLines(source, sample);
  return encodingOfSample(sample);
}
