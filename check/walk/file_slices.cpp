// Owns the cuts of a file into slices and what each slice needs of those before it.
#include "file_slices.h"

#include <cerrno>
#include <cstring>

#include "check/read/chunk_reader.h"
#include "check/report/format_table.h"

namespace {

// The least bytes a slice is given: below them, a job's count and the waits cost more
// than the lines that another job would take.
constexpr std::int64_t sliceBytes = 8 * 1024 * 1024;

// The bytes of a file from `begin` up to `end` (-1: its end), read at their offsets.
class RangeSource : public ByteSource {
 public:
  RangeSource(int file, std::int64_t begin, std::int64_t end)
      : file_(file), at_(begin), end_(end) {}
  long read(char* into, std::size_t capacity) override {
    if (end_ >= 0 && static_cast<std::int64_t>(capacity) > end_ - at_)
      capacity = static_cast<std::size_t>(end_ - at_);
    if (capacity == 0) return 0;
    long got = platform::readBytesAt(file_, into, capacity, at_);
    if (got < 0) {
      error_ = errno;
      return -1;
    }
    at_ += got;
    return got;
  }
  int errorNumber() const override { return error_; }

 private:
  int file_;
  std::int64_t at_;
  std::int64_t end_;
  int error_ = 0;
};

}  // namespace

FileSlices::FileSlices(const char* path, std::int64_t size, int count, InputEncoding encoding,
                       ReportFormat format)
    : path_(path),
      size_(size),
      count_(count),
      format_(format),
      parts_(static_cast<std::size_t>(count)),
      givenUp_(static_cast<std::size_t>(count), false),
      closed_(static_cast<std::size_t>(count), false),
      sniffer_(encoding) {}

// Where slice `index` starts: after the first LF from the byte before its share on, so
// that a line that starts at its share is its own; the file's size where none is.
std::int64_t FileSlices::boundary(int index, int file, char* block) const {
  if (index == 0) return 0;
  std::int64_t at = size_ * index / count_ - 1;
  for (;;) {
    long got = platform::readBytesAt(file, block, readBlockSize, at);
    if (got <= 0) return size_;
    const void* found = std::memchr(block, '\n', static_cast<std::size_t>(got));
    if (found != nullptr) return at + (static_cast<const char*>(found) - block) + 1;
    at += got;
  }
}

void FileSlices::tell(int index, const Part& part) {
  monitor_.enter();
  parts_[static_cast<std::size_t>(index)] = part;
  parts_[static_cast<std::size_t>(index)].counted = true;
  monitor_.signalAll();
  monitor_.leave();
}

bool FileSlices::awaitBefore(int index, std::int64_t& linesBefore) {
  linesBefore = 0;
  bool alive = true;
  monitor_.enter();
  for (int before = 0; before < index; ++before) {
    const Part& part = parts_[static_cast<std::size_t>(before)];
    while (!part.counted) monitor_.wait();
    linesBefore += part.lines;
    alive = alive && !part.endsText;
  }
  monitor_.leave();
  return alive;
}

// The first slice's sniffer, once that slice is checked; null where the plan gives no hint.
const EncodingSniffer* FileSlices::awaitSniffer(const RulePlan& plan) {
  if (!plan.hintsAtEncoding()) return nullptr;
  monitor_.enter();
  while (!sniffed_) monitor_.wait();
  monitor_.leave();
  return &sniffer_;
}

FileResult FileSlices::check(int index, const RulePlan& plan, ReportPrinter& printer,
                             const Diagnostics& notes) {
  FileReport report{printer, printer.out(), notes, plan.encoding(), nullptr, path_.c_str()};
  report.name = path_.c_str() + platform::folderPartLength(path_.c_str());
  // A report that can no longer be written ends the text here for the slices after it,
  // which wait for this one's word.
  if (printer.out().failed()) {
    tell(index, Part{true, 0, true});
    if (index == 0) handSniffer();
    return FileResult{false, false};
  }
  if (index == 0) {
    printer.fileStarts(report.name, report.path, report.encoding);
    // What is known goes out before a long read, as for a file read whole.
    printer.out().flush();
  }
  char* allocation = static_cast<char*>(platform::allocateMemory(readBlockAllocation));
  int file = allocation != nullptr ? platform::openForReading(path_.c_str()) : -1;
  int failure = allocation == nullptr ? ENOMEM : errno;
  FileResult result{false, true};
  if (file >= 0) {
    char* block = alignToPage(allocation);
    Range own{index, boundary(index, file, block),
              index + 1 < count_ ? boundary(index + 1, file, block) : -1};
    result = checkCounted(own, file, block, plan, report);
    platform::closeFile(file);
  } else {
    // The text ends here for the slices after it. The first says why, as one job does;
    // a later one as a read that failed there, with the total of the lines before it.
    tell(index, Part{true, 0, true});
    std::int64_t linesBefore = 0;
    bool alive = awaitBefore(index, linesBefore);
    if (alive && index == 0) {
      printer.failure(failure == ENOMEM ? Failure::notEnoughMemory : Failure::cannotOpen,
                      failure == ENOMEM ? nullptr : platform::errorText(failure));
    } else if (alive) {
      printer.fileContinues(report.name, report.path, report.encoding);
      printer.failure(failure == ENOMEM ? Failure::notEnoughMemory : Failure::readError,
                      failure == ENOMEM ? nullptr : platform::errorText(failure));
      if (failure != ENOMEM) printer.total(linesBefore);
    }
  }
  platform::releaseMemory(allocation);
  if (index == 0) handSniffer();
  return result;
}

void FileSlices::handSniffer() {
  monitor_.enter();
  sniffed_ = true;
  monitor_.signalAll();
  monitor_.leave();
}

// True when the text ends with the range: the file's last, or one that a 0x1A or a read
// error ends.
bool FileSlices::endsWith(int range) {
  monitor_.enter();
  bool ends = range + 1 == count_ || parts_[static_cast<std::size_t>(range)].endsText;
  monitor_.leave();
  return ends;
}

// Checks one range's lines into the report, numbered after `linesBefore`; one with which
// the text ends is read to the file's end.
FileOutcome FileSlices::checkRange(const Range& range, std::int64_t linesBefore, int file,
                                   char* block, const RulePlan& plan, const FileReport& report) {
  RangeSource text(file, range.begin, endsWith(range.index) ? -1 : range.end);
  EncodingSniffer* sniffer = range.index == 0 && plan.hintsAtEncoding() ? &sniffer_ : nullptr;
  return checkText(text, block, plan, report, sniffer, TextStart{linesBefore, range.index == 0});
}

// The slice gives up its range, whose report outgrew what it may keep, to the slice
// before it, which checks it after its own as one job would; false once that one has
// ended without it.
bool FileSlices::givesUp(int index) {
  monitor_.enter();
  bool given = !closed_[static_cast<std::size_t>(index - 1)];
  if (given) givenUp_[static_cast<std::size_t>(index)] = true;
  monitor_.leave();
  return given;
}

// At the end of `range`: true when the slice after it gave its range up, which the caller
// then checks; else no slice may give that one up any more.
bool FileSlices::takesOn(int range) {
  monitor_.enter();
  bool taken = givenUp_[static_cast<std::size_t>(range + 1)];
  if (!taken) closed_[static_cast<std::size_t>(range)] = true;
  monitor_.leave();
  return taken;
}

namespace {

// What a slice prints before it knows that it keeps its range: at most so many bytes.
struct KeptReport {
  std::string bytes;
  static constexpr std::size_t bound = 256 * 1024;
};

bool keepBounded(void* context, const char* bytes, std::size_t count) {
  KeptReport& kept = *static_cast<KeptReport*>(context);
  if (kept.bytes.size() + count > KeptReport::bound) return false;
  kept.bytes.append(bytes, count);
  return true;
}

}  // namespace

// A later slice checks its range into a report of its own first, so that one whose
// report outgrows the bound gives the range up instead of waiting with it; false then.
bool FileSlices::checkOwnRange(const Range& range, std::int64_t linesBefore, int file, char* block,
                               const RulePlan& plan, const FileReport& report,
                               FileOutcome& outcome) {
  KeptReport kept;
  {
    ReportOutput own(keepBounded, &kept);
    PrinterStorage storage;
    ReportPrinter* printer = makePrinter(format_, storage, own, report.notes);
    printer->fileContinues(report.name, report.path, report.encoding);
    FileReport ownReport{*printer, own, report.notes, report.encoding, report.name, report.path};
    outcome = checkRange(range, linesBefore, file, block, plan, ownReport);
    own.flush();
    bool whole = !own.failed();
    printer->~ReportPrinter();
    if (!whole && givesUp(range.index)) return false;
    report.printer.fileContinues(report.name, report.path, report.encoding);
    if (whole) {
      report.out.bytes(kept.bytes.data(), kept.bytes.size());
      return true;
    }
  }
  // The slice before has ended: this one checks its range again, into the run's report.
  outcome = checkRange(range, linesBefore, file, block, plan, report);
  return true;
}

// Counts the slice's lines, waits for those before it, and checks it if the text reaches
// it, then the ranges after it that their slices gave up.
FileResult FileSlices::checkCounted(const Range& own, int file, char* block, const RulePlan& plan,
                                    const FileReport& report) {
  int index = own.index;
  RangeSource counted(file, own.begin, own.end);
  ChunkReader counter(counted, block, true, MarkReading{plan.markReading().endsText, false});
  FileOutcome count = countLines(counter);
  bool endsText = counter.stoppedAtMark() || count.readError != 0;
  tell(index, Part{true, count.lines, endsText});
  std::int64_t linesBefore = 0;
  if (!awaitBefore(index, linesBefore)) return FileResult{false, false};
  FileOutcome outcome;
  if (index == 0) {
    outcome = checkRange(own, 0, file, block, plan, report);
    handSniffer();
  } else if (!checkOwnRange(own, linesBefore, file, block, plan, report, outcome)) {
    return FileResult{false, false};
  }
  FileResult found{outcome.reported, false};
  Range range = own;
  while (!endsWith(range.index) && takesOn(range.index)) {
    // The range given up starts where this one ends.
    int next = range.index + 1;
    range = Range{next, range.end, next + 1 < count_ ? boundary(next + 1, file, block) : -1};
    outcome = checkRange(range, outcome.lines, file, block, plan, report);
    found.reported = found.reported || outcome.reported;
  }
  if (!endsWith(range.index)) return found;
  FileResult ended = endFileReport(
      outcome, report, plan, index == 0 && plan.hintsAtEncoding() ? &sniffer_ : awaitSniffer(plan));
  ended.reported = ended.reported || found.reported;
  return ended;
}

bool judgesLinesAlone(const RulePlan& plan) {
  return !plan.remembersFile() && !plan.judgesLineEnds() && !plan.readsDictionary() &&
         !plan.checksAffixFiles() && !plan.choosesEncoding() && !plan.reportsNothing();
}

int slicesOf(const RulePlan& plan, std::int64_t size, int jobs) {
  if (!judgesLinesAlone(plan) || jobs < 2 || size < 2 * sliceBytes) return 1;
  std::int64_t count = size / sliceBytes;
  return count < jobs ? static_cast<int>(count) : jobs;
}
