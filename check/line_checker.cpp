#include "line_checker.h"

#include <cerrno>
#include <cstring>

#include "../platform/system.h"
#include "byte_scan.h"
#include "report_format.h"

namespace {

class FileSource : public ByteSource {
 public:
  // `waitingReader`, if given, gets the report so far before every read.
  FileSource(int file, ReportOutput* waitingReader) : file_(file), waitingReader_(waitingReader) {}
  long read(char* into, std::size_t capacity) override {
    // A read that may wait long must not hold back what the reader can see already.
    if (waitingReader_ != nullptr) waitingReader_->flush();
    long got = platform::readBytes(file_, into, capacity);
    if (got < 0) error_ = errno;
    return got;
  }
  int errorNumber() const override { return error_; }

 private:
  int file_;
  ReportOutput* waitingReader_;
  int error_ = 0;
};

}  // namespace

namespace {

// Tests chunks, prints the entries of those that are reported and counts the lines.
class ChunkChecker {
 public:
  ChunkChecker(const RulePlan& plan, ReportOutput& out) : plan_(plan), out_(out) {}

  // Prints the chunk's entry if it is reported, and counts the line it completes.
  void check(const Chunk& chunk, RuleSet held) {
    if (plan_.isReported(held)) printEntry(out_, lines_ + 1, chunk, held);
    if (chunk.completesLine) ++lines_;
  }

  // Checks one span of whole lines, the last of which ends at `end` with its LF.
  void checkLines(const char* begin, const char* end) {
    lineStart_ = begin;
    countedUpTo_ = begin;
    spanEnd_ = end;
    // One search finds the next "@" for many lines, since markers are rare.
    nextAt_ = plan_.hasChunkRules() ? findAt(begin) : end;
    if (plan_.reportsOnlyLinesWithAt()) {
      checkLinesWithAt();
    } else {
      forEachLineFeedWindow(begin, end, [this](const char* window, std::uint64_t mask) {
        if (!skipsQuietWindow(window, mask)) checkWindowLines(window, mask);
      });
    }
    countLinesUpTo(end);
  }

  std::int64_t lines() const { return lines_; }

 private:
  // Counts the lines that end in the window if none of them can be reported: none is
  // longer than a chunk, none holds an "@", and no first byte makes a rule hold.
  bool skipsQuietWindow(const char* window, std::uint64_t mask) {
    if (!plan_.decidesByFirstByteAndAt()) return false;
    const char* firstEnd = window + lowestBit(mask) + 1;
    if (firstEnd - lineStart_ > static_cast<std::ptrdiff_t>(chunkCapacity)) return false;
    int last = highestBit(mask);
    const char* lastEnd = window + last + 1;
    if (nextAt_ < lastEnd) return false;
    if (plan_.hasFirstByteRules()) {
      // Raw first bytes will do: a line that is only CR LF starts with CR, not with its
      // translated LF, but no rule tells the two apart.
      RuleSet held = plan_.firstByteRules(static_cast<unsigned char>(lineStart_[0]));
      // The lines after the first start right after the LFs before the last one.
      std::uint64_t starts = (mask ^ (std::uint64_t{1} << last)) << 1;
      for (; starts != 0; starts &= starts - 1) {
        held |= plan_.firstByteRules(static_cast<unsigned char>(window[lowestBit(starts)]));
      }
      if (held != 0) return false;
    }
    lineStart_ = lastEnd;  // counted later, all at once
    return true;
  }

  void checkWindowLines(const char* window, std::uint64_t mask) {
    countLinesUpTo(lineStart_);
    for (; mask != 0; mask &= mask - 1) checkLine(window + lowestBit(mask) + 1);
    countedUpTo_ = lineStart_;
  }

  // Only lines that hold an "@" can be reported: goes from one to the next.
  void checkLinesWithAt() {
    while (nextAt_ < spanEnd_) {
      // The span ends with an LF, so every "@" in it has one after it.
      const char* lineFeed = static_cast<const char*>(
          std::memchr(nextAt_, '\n', static_cast<std::size_t>(spanEnd_ - nextAt_)));
      const char* before =
          findLastByte(lineStart_, static_cast<std::size_t>(nextAt_ - lineStart_), '\n');
      const char* start = before != nullptr ? before + 1 : lineStart_;
      countLinesUpTo(start);
      lineStart_ = start;
      checkLine(lineFeed + 1);
      countedUpTo_ = lineStart_;
    }
  }

  // Checks the line from lineStart_ to lineEnd, which ends with its LF.
  void checkLine(const char* lineEnd) {
    // A line longer than the buffer is read as full pieces and a last one.
    for (;;) {
      Chunk chunk = chunkOfLine(lineStart_, lineEnd);
      checkPart(chunk);
      if (chunk.completesLine) break;
      lineStart_ += chunkCapacity;
    }
    lineStart_ = lineEnd;
  }

  // Adds the lines that end before `position` and have not been counted yet: one per LF.
  void countLinesUpTo(const char* position) {
    lines_ += static_cast<std::int64_t>(
        countByte(countedUpTo_, static_cast<std::size_t>(position - countedUpTo_), '\n'));
    countedUpTo_ = position;
  }

  const char* findAt(const char* from) const {
    const void* at = std::memchr(from, '@', static_cast<std::size_t>(spanEnd_ - from));
    return at != nullptr ? static_cast<const char*>(at) : spanEnd_;
  }

  // Checks a chunk of the line at lineStart_; the next "@" tells whether it holds one.
  void checkPart(const Chunk& chunk) {
    const char* textEnd = chunk.text + chunk.textLength;
    bool holdsAt = nextAt_ < textEnd;
    check(chunk, plan_.heldRules(chunk, holdsAt));
    if (holdsAt) nextAt_ = findAt(textEnd);
  }

  const RulePlan& plan_;
  ReportOutput& out_;
  std::int64_t lines_ = 0;
  const char* lineStart_ = nullptr;
  const char* countedUpTo_ = nullptr;
  const char* spanEnd_ = nullptr;
  const char* nextAt_ = nullptr;
};

// The span's one chunk, for a span that is not whole lines.
Chunk chunkOfSpan(const Span& span) {
  std::size_t length = static_cast<std::size_t>(span.end - span.begin);
  return Chunk{span.begin, length, false, span.kind == Span::tail};
}

}  // namespace

LineCount checkText(ByteSource& source, char* block, const RulePlan& plan, ReportOutput& out) {
  if (plan.reportsNothing()) return countLines(source, block);
  ChunkReader reader(source, block);
  ChunkChecker checker(plan, out);
  Span span;
  // Output that cannot be written ends the check: no further byte is read.
  while (!out.failed() && reader.next(span)) {
    if (span.kind == Span::lines) {
      checker.checkLines(span.begin, span.end);
    } else {
      Chunk chunk = chunkOfSpan(span);
      checker.check(chunk, plan.heldRules(chunk));
    }
  }
  return LineCount{checker.lines(), reader.readError()};
}

void checkFile(const char* name, const char* path, const RulePlan& plan, ReportOutput& out) {
  printFileName(out, name);
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  if (allocation == nullptr) {
    printNotEnoughMemory(out);
    return;
  }
  int file = platform::openForReading(path);
  if (file < 0) {
    printCannotOpen(out, errno);
    platform::releaseMemory(allocation);
    return;
  }
  FileSource source(file, platform::mayWaitForInput(file) ? &out : nullptr);
  LineCount count = checkText(source, alignToPage(allocation), plan, out);
  if (!out.failed()) {
    if (count.readError != 0) printReadError(out, count.readError);
    printTotal(out, count.lines);
  }
  platform::closeFile(file);
  platform::releaseMemory(allocation);
}
