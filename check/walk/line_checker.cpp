// Owns the reading of one file or of standard input and the order of its report: the
// source, the checks of its text, and the hints after it.
#include "line_checker.h"

#include <cerrno>
#include <cstring>

#include "check/hunspell/affix_file.h"
#include "check/report/report_format.h"
#include "check/scan/scan.h"
#include "check/text/utf8.h"
#include "line_walk.h"
#include "platform/system.h"

namespace {

class FileSource : public ByteSource {
 public:
  // `out` gets the report so far before the source waits for input. With
  // `shortReadEnds`, a read that comes up short is taken as the end.
  FileSource(int file, ReportOutput& out, bool shortReadEnds)
      : file_(file), out_(out), shortReadEnds_(shortReadEnds) {}
  long read(char* into, std::size_t capacity) override {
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
  int errorNumber() const override { return error_; }
  // Reads on to the real end, unchecked, so that nothing read later takes it for text.
  void drain(char* block, std::size_t capacity) {
    ended_ = false;
    shortReadEnds_ = false;
    while (read(block, capacity) > 0) {
    }
  }

 private:
  int file_;
  ReportOutput& out_;
  bool shortReadEnds_;
  bool ended_ = false;
  int error_ = 0;
};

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

// Whether the lines that end within the file's first 64 KiB read as UTF-8 text in a
// legacy code page: all of them, so that -8 would read the file right, or only some,
// pasted into a list of the code page.
class Utf8Sniffer {
 public:
  explicit Utf8Sniffer(InputEncoding encoding) : encoding_(encoding) {}

  void look(const Span& span) {
    std::size_t length = static_cast<std::size_t>(span.end - span.begin);
    if (offset_ < sniffedBytes && span.kind != Span::piece) lookAtLines(span);
    offset_ += length;
  }
  // True when some line reads as UTF-8 text and none is ill-formed UTF-8.
  bool found() const { return firstLine_ != 0 && !illFormed_; }
  // The first line that reads as UTF-8 text among lines that are not UTF-8, or 0.
  std::int64_t pastedLine() const { return illFormed_ ? firstLine_ : 0; }

 private:
  static constexpr std::size_t sniffedBytes = 64 * 1024;

  // Only a line with a byte from 0x80 up can be ill-formed or read as UTF-8 beyond
  // ASCII, so the lines in between are passed over, and counted.
  void lookAtLines(const Span& span) {
    const char* from = span.begin;
    while (from < span.end && !(illFormed_ && firstLine_ != 0)) {
      const char* inside = findHighByte(from, static_cast<std::size_t>(span.end - from));
      if (inside == nullptr) break;
      const char* before = findLastByte(from, static_cast<std::size_t>(inside - from), '\n');
      const char* start = before != nullptr ? before + 1 : from;
      lineFeeds_ += countByte(from, static_cast<std::size_t>(start - from), '\n');
      const char* lineFeed = static_cast<const char*>(
          std::memchr(inside, '\n', static_cast<std::size_t>(span.end - inside)));
      const char* lineEnd = lineFeed != nullptr ? lineFeed + 1 : span.end;
      if (offset_ + static_cast<std::size_t>(lineEnd - span.begin) > sniffedBytes) return;
      Chunk line = lineFeed != nullptr
                       ? chunkOfLine(start, lineEnd)
                       : Chunk{start, static_cast<std::size_t>(lineEnd - start), false, true};
      line.isFirstChunk = offset_ == 0 && start == span.begin;
      if (line.completesLine) judge(line);
      lineFeeds_ += lineFeed != nullptr ? 1 : 0;
      from = lineEnd;
    }
    lineFeeds_ += countByte(from, static_cast<std::size_t>(span.end - from), '\n');
  }

  void judge(const Chunk& line) {
    if (hasWrongEncoding(line, InputEncoding::Utf8)) {
      illFormed_ = true;
    } else if (firstLine_ == 0 && hasWrongEncoding(line, encoding_)) {
      firstLine_ = static_cast<std::int64_t>(lineFeeds_) + 1;
    }
  }

  InputEncoding encoding_;
  std::size_t offset_ = 0;
  std::size_t lineFeeds_ = 0;  // before the line looked at
  std::int64_t firstLine_ = 0;
  bool illFormed_ = false;
};

// The number that the report gives the line on which a 0x1A ended the text early, or 0.
std::int64_t endMarkLine(const ChunkReader& reader, std::int64_t lines) {
  if (!reader.stoppedAtMark()) return 0;
  return reader.endedInsideLine() ? lines : lines + 1;
}

// Opens the report of one file, reads its text and closes the report.
FileResult checkOpened(FileSource& source, char* block, const RulePlan& plan,
                       const FileReport& file, bool drainsAfterMark) {
  FileOutcome count = checkText(source, block, plan, file);
  if (count.endMarkLine != 0 && drainsAfterMark) source.drain(block, readBlockSize);
  if (count.outOfMemory) {
    // As for a line buffer that cannot be had: the report ends, with no total.
    if (!file.out.failed()) file.printer.failure(Failure::notEnoughMemory, nullptr);
    return FileResult{count.reported, true};
  }
  if (!file.out.failed()) {
    if (count.readError != 0) file.printer.failure(Failure::readError, platform::errorText(count.readError));
    if (count.endMarkLine != 0) {
      file.printer.notice(count.endMarkLine, "the text ends at a Ctrl-Z; the rest is not checked");
    }
    file.printer.total(count.lines);
  }
  if (count.looksLikeUtf8) file.notes.hint({file.path, " looks like UTF-8; -8 reads it as UTF-8"});
  if (count.pastedUtf8Line != 0) {
    char number[24];
    *formatNumber(number, count.pastedUtf8Line, 0) = '\0';
    file.notes.hint({file.path, ": line ", number, " looks like UTF-8 inside a ",
                     encodingName(plan.encoding()), " list; -V reports such lines"});
  }
  if (count.badFlagLine != 0) {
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

}  // namespace

FileOutcome checkText(ByteSource& text, char* block, const RulePlan& plan, const FileReport& file) {
  StopsWithOutput guarded(text, file.out);
  ByteOrderMarkSource marked(guarded, plan.encoding() == InputEncoding::Utf8);
  ByteSource& source = plan.readsByteOrderMark() ? static_cast<ByteSource&>(marked) : guarded;
  ChunkReader reader(source, block, plan.reportsNothing(), plan.markReading());
  if (plan.reportsNothing()) {
    FileOutcome count = countLines(reader);
    count.endMarkLine = endMarkLine(reader, count.lines);
    return count;
  }
  Utf8Sniffer sniffer(plan.encoding());
  bool sniffs = plan.hintsAtUtf8();
  Span span;
  // The reader's first read has found any mark by the time the first span is out.
  bool more = !file.out.failed() && reader.next(span);
  LineWalk checker(plan, file, marked.startsWithMark());
  // Output that cannot be written ends the check: no further byte is read.
  for (; more; more = !file.out.failed() && !checker.outOfMemory() && reader.next(span)) {
    if (span.kind == Span::lines) {
      const char* mark = checker.checkLines(span.begin, span.end);
      if (mark != nullptr) {
        // The text ends there. Its lines were up to the last LF before it; the line
        // open at the mark comes next as the text's last bytes.
        span.end = reader.endTextAt(mark);
      }
      if (sniffs) sniffer.look(span);
    } else {
      if (sniffs) sniffer.look(span);
      Chunk chunk = chunkOfSpan(span);
      checker.check(chunk);
    }
  }
  if (!file.out.failed()) checker.finish();
  FileOutcome count{checker.lines(), reader.readError(), checker.reported()};
  count.badFlagLine = checker.badFlagLine();
  count.looksLikeUtf8 = sniffer.found();
  count.pastedUtf8Line = sniffer.pastedLine();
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
  // A second "-" must find standard input at its end, not after the mark.
  FileResult result = checkOpened(source, alignToPage(allocation), plan, file, path == nullptr);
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

// How a dictionary is read: the encoding that its .aff names, or the run's, which
// --encoding makes the only one; false, its failure reported, when its .aff gives none.
bool chooseDictionaryReading(const char* path, const FileReport& file, const RulePlan& plan,
                             InputEncoding& encoding, FlagKind& flags) {
  char affix[2 * 260 + 8];
  AffixFacts facts = readAffixBeside(path, affix, sizeof affix, file.out);
  encoding = plan.encoding();
  flags = facts.flags;
  char reason[256];
  if (const char* fault = affixFault(facts, plan.encodingIsNamed(), reason, sizeof reason)) {
    file.printer.fileStarts(file.name, file.path, file.encoding);
    if (!file.out.failed()) file.printer.failure(Failure::unreadableAffix, fault);
    return false;
  }
  if (plan.encodingIsNamed()) return true;
  if (facts.hasSet) {
    encodingOfSet(facts.setName, encoding);
  } else {
    file.notes.hint({file.path, facts.opened ? ": its .aff has no SET line" : ": no .aff beside it",
                     "; read as ", encodingName(encoding), ", where hunspell reads ISO8859-1"});
  }
  return true;
}

// A dictionary in the plan of its own encoding and flags.
FileResult checkDictionary(const FileReport& file, const char* path, const RulePlan& plan,
                           const ShortReadFolder& folder) {
  InputEncoding encoding;
  FlagKind flags;
  if (!chooseDictionaryReading(path, file, plan, encoding, flags)) {
    return FileResult{false, true};
  }
  RulePlan own = plan.forDictionary(encoding, flags);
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
