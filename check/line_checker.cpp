#include "line_checker.h"

#include <cerrno>
#include <cstring>

#include "../platform/system.h"
#include "byte_scan.h"
#include "report_format.h"

namespace {

class FileSource : public ByteSource {
 public:
  // `out` gets the report so far before the source waits for input.
  FileSource(int file, ReportOutput& out) : file_(file), out_(out) {}
  long read(char* into, std::size_t capacity) override {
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
    return got;
  }
  int errorNumber() const override { return error_; }

 private:
  int file_;
  ReportOutput& out_;
  int error_ = 0;
};

// Tests chunks, prints the entries of those that are reported and counts the lines.
class ChunkChecker {
 public:
  ChunkChecker(const RulePlan& plan, const FileReport& file, bool byteOrderMark)
      : plan_(plan),
        entries_(file),
        everyLine_(!plan.decidesByFirstByteAndAt()),
        byteOrderMark_(byteOrderMark) {}

  // Tests the chunk, prints its entry if it is reported, and counts the line it completes.
  void check(Chunk chunk) {
    if (plan_.needsCutContext()) addCutContext(chunk);
    RuleSet held = plan_.heldRules(chunk);
    if (plan_.isReported(held)) entries_.print(lines_ + 1, chunk, held);
    if (chunk.completesLine) ++lines_;
  }

  // Checks one span of whole lines, the last of which ends at `end` with its LF.
  void checkLines(const char* begin, const char* end) {
    lineStart_ = begin;
    pending_ = false;
    if (plan_.reportsOnlyLinesWithAt()) {
      checkLinesWithAt(end);
    } else if (everyLine_) {
      checkEveryLine(end);
    } else {
      walkWindows(begin, end);
    }
  }

  std::int64_t lines() const { return lines_; }
  bool reported() const { return entries_.printedAny(); }

 private:
  // What the rules that read around a cut need: the last bytes of the piece before, and
  // whether the chunk opens the text. Every chunk passes here in order when such a rule
  // is on, since none of them lets the walk skip a line.
  void addCutContext(Chunk& chunk) {
    chunk.opensText = opening_;
    chunk.byteOrderMark = opening_ && byteOrderMark_;
    opening_ = false;
    std::memcpy(chunk.cut.before, carried_, carriedLength_);
    chunk.cut.beforeLength = carriedLength_;
    carriedLength_ = 0;
    if (chunk.completesLine) return;
    std::size_t kept = chunk.textLength < CutContext::width ? chunk.textLength : CutContext::width;
    std::memcpy(carried_, chunk.text + chunk.textLength - kept, kept);
    carriedLength_ = static_cast<std::uint8_t>(kept);
  }

  // Classifies the span a batch of windows at a time and visits the windows that hold
  // the end of a line that may be reported: the rest is only counted.
  void walkWindows(const char* begin, const char* end) {
    BatchScan scan;
    bool startsLine = true;  // a span starts a chunk
    for (const char* batch = begin; batch < end;) {
      std::size_t count = static_cast<std::size_t>(end - batch) / windowSize;
      if (count > batchWindows) count = batchWindows;
      const char* batchEnd = batch + (count > 0 ? count : 1) * windowSize;
      // The line open before the batch may grow longer than a chunk in it; then the
      // window where it ends is visited.
      bool pending = pending_ || batchEnd - lineStart_ > static_cast<std::ptrdiff_t>(chunkCapacity);
      if (count == 0) {
        classifyLastWindow(batch, end, startsLine, pending, scan);
        count = 1;
      } else {
        plan_.classifier()(batch, count, startsLine, pending, plan_.candidateFirstBytes(), scan);
        startsLine = batch[count * windowSize - 1] == '\n';
      }
      visitBatch(batch, scan);
      batch += count * windowSize;
    }
  }

  // The classifier reads whole windows, so the span's last bytes go through a copy. The
  // zeros after them hold no LF, so nothing found there ends a line.
  void classifyLastWindow(const char* window, const char* end, bool startsLine, bool pending,
                          BatchScan& scan) const {
    char padded[windowSize] = {};
    std::memcpy(padded, window, static_cast<std::size_t>(end - window));
    plan_.classifier()(padded, 1, startsLine, pending, plan_.candidateFirstBytes(), scan);
  }

  void visitBatch(const char* batch, const BatchScan& scan) {
    std::int64_t linesBefore = lines_;
    for (std::uint32_t visit = 0; visit < scan.visitCount; ++visit) {
      const WindowVisit& window = scan.visits[visit];
      lines_ = linesBefore + window.linesBefore;
      if (window.earlierIndex >= 0) {
        lineStart_ = lineEndIn(batch, window.earlierIndex, window.earlierLineFeeds);
      }
      visitWindow(batch + window.index * windowSize, window);
    }
    lines_ = linesBefore + scan.lineFeeds;
    if (scan.lastIndex >= 0) lineStart_ = lineEndIn(batch, scan.lastIndex, scan.lastLineFeeds);
    pending_ = scan.pending;
  }

  // Just after the last LF of window `index` of the batch.
  static const char* lineEndIn(const char* batch, std::int32_t index, std::uint64_t lineFeeds) {
    return batch + index * static_cast<std::ptrdiff_t>(windowSize) + highestBit(lineFeeds) + 1;
  }

  // Checks the lines that end in the window: all of them when an "@" is among them,
  // else the first one if it was left pending and those that start with a candidate.
  void visitWindow(const char* window, const WindowVisit& visit) {
    std::uint64_t ends = visit.lineFeeds;
    if (visit.markersInLines) {
      for (; ends != 0; ends &= ends - 1) checkLine(window + lowestBit(ends) + 1);
      return;
    }
    if (visit.firstLineOpen) {
      checkLine(window + lowestBit(ends) + 1);
      ends &= ends - 1;
    }
    if (visit.candidates != 0) checkCandidates(window, ends, visit.candidates);
  }

  // Checks the lines that end at `ends` and start with a candidate byte. They start and end
  // in the window, so they are short and, with no "@" among them, only their first byte
  // can make a rule hold: no negated marker rule is on here.
  void checkCandidates(const char* window, std::uint64_t ends, std::uint64_t candidates) {
    if (ends == 0) return;
    // Every candidate up to the last LF starts one of these lines; those after it start
    // the line still open.
    std::uint64_t picks = candidates & (~std::uint64_t{0} >> (63 - highestBit(ends)));
    for (; picks != 0; picks &= picks - 1) {
      int start = lowestBit(picks);
      std::uint64_t before = (std::uint64_t{1} << start) - 1;
      const char* lineEnd = window + lowestBit(ends & ~before) + 1;
      Chunk chunk = chunkOfLine(window + start, lineEnd);
      RuleSet held = plan_.firstCharacterRules(chunk);
      if (held != 0) entries_.print(lines_ + 1 + countBits(ends & before), chunk, held);
    }
  }

  // Every line may be reported: each is checked.
  void checkEveryLine(const char* end) {
    while (const char* lineFeed = findByte(lineStart_, end, '\n')) checkLine(lineFeed + 1);
  }

  // Only lines that hold an "@" can be reported: goes from one to the next.
  void checkLinesWithAt(const char* end) {
    while (const char* at = findByte(lineStart_, end, '@')) {
      // The span ends with an LF, so every "@" in it has one after it.
      const char* lineFeed = findByte(at, end, '\n');
      const char* before =
          findLastByte(lineStart_, static_cast<std::size_t>(at - lineStart_), '\n');
      countLinesUpTo(before != nullptr ? before + 1 : lineStart_);
      checkLine(lineFeed + 1);
    }
    countLinesUpTo(end);
  }

  // Checks the line from lineStart_ to lineEnd, which ends with its LF.
  void checkLine(const char* lineEnd) {
    // A line longer than the buffer is read as full pieces and a last one.
    for (;;) {
      Chunk chunk = chunkOfLine(lineStart_, lineEnd);
      check(chunk);
      if (chunk.completesLine) break;
      lineStart_ += chunkCapacity;
    }
    lineStart_ = lineEnd;
  }

  // Counts the lines that end before `position`, from lineStart_ on, and moves there.
  void countLinesUpTo(const char* position) {
    lines_ += static_cast<std::int64_t>(
        countByte(lineStart_, static_cast<std::size_t>(position - lineStart_), '\n'));
    lineStart_ = position;
  }

  static const char* findByte(const char* from, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
  }

  const RulePlan& plan_;
  EntryPrinter entries_;
  const bool everyLine_;
  const bool byteOrderMark_;  // the file starts with one
  bool opening_ = true;       // no chunk has been checked yet
  char carried_[CutContext::width];
  std::uint8_t carriedLength_ = 0;
  std::int64_t lines_ = 0;
  const char* lineStart_ = nullptr;  // the start of the line not yet counted
  bool pending_ = false;             // the open line may be reported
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

// Whether a line that ends within the file's first 64 KiB reads as UTF-8 Cyrillic or
// Latin-1 text: the file is then likely UTF-8, read in a legacy code page.
class Utf8Sniffer {
 public:
  explicit Utf8Sniffer(InputEncoding encoding) : encoding_(encoding) {}

  void look(const Span& span) {
    std::size_t length = static_cast<std::size_t>(span.end - span.begin);
    if (!found_ && offset_ < sniffedBytes && span.kind != Span::piece) lookAtLines(span);
    offset_ += length;
  }
  bool found() const { return found_; }

 private:
  static constexpr std::size_t sniffedBytes = 64 * 1024;

  void lookAtLines(const Span& span) {
    const char* start = span.begin;
    while (start < span.end && !found_) {
      const char* lineFeed = static_cast<const char*>(
          std::memchr(start, '\n', static_cast<std::size_t>(span.end - start)));
      const char* lineEnd = lineFeed != nullptr ? lineFeed + 1 : span.end;
      if (offset_ + static_cast<std::size_t>(lineEnd - span.begin) > sniffedBytes) return;
      Chunk line = lineFeed != nullptr
                       ? chunkOfLine(start, lineEnd)
                       : Chunk{start, static_cast<std::size_t>(lineEnd - start), false, true};
      line.opensText = offset_ == 0 && start == span.begin;
      found_ = line.completesLine && hasWrongEncoding(line, encoding_);
      start = lineEnd;
    }
  }

  InputEncoding encoding_;
  std::size_t offset_ = 0;
  bool found_ = false;
};

// The number that the report gives the line on which a 0x1A ended the text early, or 0.
std::int64_t endMarkLine(const ChunkReader& reader, std::int64_t lines) {
  if (!reader.stoppedAtMark()) return 0;
  return reader.endedInsideLine() ? lines : lines + 1;
}

// Opens the report of one file, reads its text and closes the report.
FileResult checkOpened(ByteSource& source, char* block, const RulePlan& plan,
                       const FileReport& file) {
  LineCount count = checkText(source, block, plan, file);
  if (!file.out.failed()) {
    if (count.readError != 0) printReadError(file, count.readError);
    printTotal(file, count.lines);
  }
  if (count.looksLikeUtf8) file.notes.hint({file.path, " looks like UTF-8; -8 reads it as UTF-8"});
  if (count.endMarkLine != 0) {
    char number[24];
    *formatNumber(number, count.endMarkLine, 0) = '\0';
    file.notes.hint(
        {file.path, ": the text ends at a Ctrl-Z on line ", number, "; the rest is not checked"});
  }
  return FileResult{count.reported, count.readError != 0};
}

}  // namespace

LineCount checkText(ByteSource& text, char* block, const RulePlan& plan, const FileReport& file) {
  StopsWithOutput guarded(text, file.out);
  OpeningSource opening(guarded, plan.encoding() == InputEncoding::Utf8);
  ByteSource& source = plan.readsOpening() ? static_cast<ByteSource&>(opening) : guarded;
  ChunkReader reader(source, block);
  if (plan.reportsNothing()) {
    LineCount count = countLines(reader);
    count.endMarkLine = endMarkLine(reader, count.lines);
    return count;
  }
  Utf8Sniffer sniffer(plan.encoding());
  bool sniffs = plan.hintsAtUtf8();
  Span span;
  // The reader's first read has found any mark by the time the first span is out.
  bool more = !file.out.failed() && reader.next(span);
  ChunkChecker checker(plan, file, opening.startsWithMark());
  // Output that cannot be written ends the check: no further byte is read.
  for (; more; more = !file.out.failed() && reader.next(span)) {
    if (sniffs) sniffer.look(span);
    if (span.kind == Span::lines) {
      checker.checkLines(span.begin, span.end);
    } else {
      checker.check(chunkOfSpan(span));
    }
  }
  LineCount count{checker.lines(), reader.readError(), checker.reported()};
  count.looksLikeUtf8 = sniffer.found();
  count.endMarkLine = endMarkLine(reader, count.lines);
  return count;
}

LineCount checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out) {
  Diagnostics quiet(true);
  FileReport file{out, quiet, ReportFormat::report, plan.encoding(), "", ""};
  return checkText(source, block, plan, file);
}

FileResult checkFile(const char* name, const char* path, const RulePlan& plan, ReportOutput& out,
                     const Diagnostics& notes) {
  // Reading the growing report would write more of it without end.
  if (platform::isStandardOutput(path)) {
    notes.error({path, ": input file is also the output; not checked"});
    return FileResult{false, true};
  }
  FileReport file{out, notes, plan.format(), plan.encoding(), name, path};
  printFileStart(file);
  if (out.failed()) return FileResult{false, false};
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  if (allocation == nullptr) {
    printNotEnoughMemory(file);
    return FileResult{false, true};
  }
  int descriptor = platform::openForReading(path);
  if (descriptor < 0) {
    printCannotOpen(file, errno);
    platform::releaseMemory(allocation);
    return FileResult{false, true};
  }
  FileSource source(descriptor, out);
  FileResult result = checkOpened(source, alignToPage(allocation), plan, file);
  platform::closeFile(descriptor);
  platform::releaseMemory(allocation);
  return result;
}

FileResult checkStandardInput(const RulePlan& plan, ReportOutput& out, const Diagnostics& notes) {
  FileReport file{out, notes, plan.format(), plan.encoding(), standardInputName, standardInputName};
  printFileStart(file);
  if (out.failed()) return FileResult{false, false};
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  if (allocation == nullptr) {
    printNotEnoughMemory(file);
    return FileResult{false, true};
  }
  FileSource source(platform::standardInput(), out);
  FileResult result = checkOpened(source, alignToPage(allocation), plan, file);
  platform::releaseMemory(allocation);
  return result;
}
