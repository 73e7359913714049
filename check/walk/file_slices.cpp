// Owns the cuts of a file into slices and what each slice needs of those before it.
#include "file_slices.h"

#include <cerrno>
#include <cstring>

#include "check/read/chunk_reader.h"
#include "check/report/kept_entries.h"
#include "check/rules/duplicates.h"
#include "check/scan/scan.h"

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

// A file's lines read back from a line's start, a block at a time, so that a long run of
// empty lines costs a read a block, not one a line.
class LinesBackward {
 public:
  LinesBackward(int file, char* block, std::int64_t end)
      : file_(file), block_(block), start_(end), end_(end) {}

  // Where the line that ends just before `end`, after its LF, starts: after the LF
  // before it, or at 0; -1 when the bytes cannot be read.
  std::int64_t startOfLineBefore(std::int64_t end) {
    std::int64_t limit = end - 1;  // the line's own LF, which is not searched for
    for (;;) {
      std::int64_t top = limit < end_ ? limit : end_;
      if (top > start_) {
        const char* found = findLastByte(block_, static_cast<std::size_t>(top - start_), '\n');
        if (found != nullptr) return start_ + (found - block_) + 1;
      }
      if (start_ == 0) return 0;
      std::size_t take = start_ < static_cast<std::int64_t>(readBlockSize)
                             ? static_cast<std::size_t>(start_)
                             : readBlockSize;
      std::int64_t from = start_ - static_cast<std::int64_t>(take);
      if (platform::readBytesAt(file_, block_, take, from) != static_cast<long>(take)) return -1;
      end_ = start_;
      start_ = from;
    }
  }
  // Copies the bytes from `from` on, out of the block where it holds them; false when
  // they cannot be read.
  bool copy(std::int64_t from, std::size_t count, char* into) const {
    if (from >= start_ && from + static_cast<std::int64_t>(count) <= end_) {
      std::memcpy(into, block_ + (from - start_), count);
      return true;
    }
    return platform::readBytesAt(file_, into, count, from) == static_cast<long>(count);
  }

 private:
  int file_;
  char* block_;
  std::int64_t start_, end_;  // the block holds the file's bytes from start_ to end_
};

// The last line before `end` that O compares, an empty one passed over, its first chunk
// read into `room`; the line just before `end` is line `linesBefore`. None where the
// lines before are empty, or where they cannot be read.
EntryAbove readEntryAbove(int file, char* block, char* room, std::int64_t end,
                          std::int64_t linesBefore) {
  LinesBackward lines(file, block, end);
  for (std::int64_t line = linesBefore; line > 0 && end > 0; --line) {
    std::int64_t start = lines.startOfLineBefore(end);
    if (start < 0) break;
    // A line longer than that is compared by its first full piece.
    std::int64_t raw = end - start;
    std::size_t take = raw < static_cast<std::int64_t>(chunkCapacity + 1)
                           ? static_cast<std::size_t>(raw)
                           : chunkCapacity + 1;
    if (!lines.copy(start, take, room)) break;
    std::size_t length = take == static_cast<std::size_t>(raw)
                             ? chunkOfLine(room, room + raw).textLength
                             : chunkCapacity;
    if (length > 0) return EntryAbove{room, length, line, false};
    end = start;
  }
  return EntryAbove{};
}

}  // namespace

FileSlices::FileSlices(const char* path, std::int64_t size, int count, const RulePlan& plan)
    : path_(path),
      size_(size),
      count_(count),
      parts_(static_cast<std::size_t>(count)),
      givenUp_(static_cast<std::size_t>(count), false),
      closed_(static_cast<std::size_t>(count), false),
      sniffer_(std::in_place, plan.encoding()) {
  if (plan.readsDictionary()) {
    for (int range = 0; range < count; ++range) rangeCounts_.emplace_back(*this, range);
    rangeChecked_.assign(static_cast<std::size_t>(count), false);
    nonEntries_.assign(static_cast<std::size_t>(count), 0);
  }
  if (plan.reportsRule('D')) {
    lines_.reset(new SplitLines(count));
    partTaken_.assign(static_cast<std::size_t>(count), false);
  }
}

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
  return &*sniffer_;
}

FileSlices::~FileSlices() {
  platform::releaseMemory(countLine_);
}

FileResult FileSlices::check(int index, const RulePlan& plan, ReportPrinter& printer,
                             const Diagnostics& notes) {
  if (!plan.readsDictionary()) return checkPlanned(index, plan, printer, notes);
  const RulePlan* own = dictionaryPlanOf(index, plan, printer, notes);
  // The first slice has reported why the .aff gives no plan.
  if (own == nullptr) return FileResult{false, index == 0 && !printer.out().failed()};
  return checkPlanned(index, *own, printer, notes);
}

const RulePlan* FileSlices::dictionaryPlanOf(int index, const RulePlan& given,
                                             ReportPrinter& printer, const Diagnostics& notes) {
  if (index == 0) {
    FileReport report{printer, printer.out(), notes, given.encoding(), nullptr, path_.c_str()};
    report.name = path_.c_str() + platform::folderPartLength(path_.c_str());
    InputEncoding encoding = given.encoding();
    bool read = !printer.out().failed() &&
                chooseDictionaryReading(path_.c_str(), report, given, encoding, affix_);
    monitor_.enter();
    if (read) {
      dictionary_.reset(new RulePlan(dictionaryPlan(given, encoding, affix_)));
      sniffer_.emplace(encoding);  // as one job's, in the dictionary's encoding
    }
    planned_ = true;
    monitor_.signalAll();
    monitor_.leave();
  }
  monitor_.enter();
  while (!planned_) monitor_.wait();
  const RulePlan* plan = dictionary_.get();
  monitor_.leave();
  return plan;
}

void FileSlices::keepCountLine(const Chunk& line) {
  if (line.text == nullptr || countLine_ != nullptr) return;
  // Without the memory, line 1's entry shows no text, as in one job.
  countLine_ = static_cast<char*>(platform::allocateMemory(line.textLength + 1));
  if (countLine_ == nullptr) return;
  std::memcpy(countLine_, line.text, line.textLength);
  countChunk_ = Chunk{countLine_, line.textLength, false, true};
}

bool FileSlices::awaitRangesBefore(int range, std::int64_t& nonEntries, Chunk& countLine) {
  if (!endsWith(range)) return false;
  monitor_.enter();
  for (int before = 0; before < range; ++before) {
    while (!rangeChecked_[static_cast<std::size_t>(before)]) monitor_.wait();
    nonEntries += nonEntries_[static_cast<std::size_t>(before)];
  }
  // The range that opens the text keeps its own copy.
  if (range > 0) countLine = countChunk_;
  monitor_.leave();
  return true;
}

void FileSlices::rangeChecked(int range, const FileOutcome& outcome) {
  if (rangeChecked_.empty()) return;
  monitor_.enter();
  nonEntries_[static_cast<std::size_t>(range)] = outcome.nonEntries;
  rangeChecked_[static_cast<std::size_t>(range)] = true;
  monitor_.signalAll();
  monitor_.leave();
}

FileResult FileSlices::checkPlanned(int index, const RulePlan& plan, ReportPrinter& printer,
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
  EncodingSniffer* sniffer = range.index == 0 && plan.hintsAtEncoding() ? &*sniffer_ : nullptr;
  // O's entry above the range, which the check copies before it reads.
  EntryAbove above;
  char* room = nullptr;
  if (range.begin > 0 && plan.reportsRule('O')) {
    room = static_cast<char*>(platform::allocateMemory(chunkCapacity + 1));
    above = room != nullptr ? readEntryAbove(file, block, room, range.begin, linesBefore)
                            : EntryAbove{nullptr, 0, 0, true};
  }
  monitor_.enter();
  SlicedCount* count =
      rangeCounts_.empty() ? nullptr : &rangeCounts_[static_cast<std::size_t>(range.index)];
  TextStart start{linesBefore, range.index == 0, firstEnd_, lines_.get(), above, count};
  monitor_.leave();
  FileOutcome outcome = checkText(text, block, plan, report, sniffer, start);
  platform::releaseMemory(room);
  return outcome;
}

namespace {

// How a slice's own reader meets a 0x1A: as the plan's does, but it finds it itself.
MarkReading ownMarkReading(const RulePlan& plan) {
  return MarkReading{plan.markReading().endsText, false};
}

// The file's text from its first byte, as one job reads it.
struct WholeText {
  WholeText(int file, const RulePlan& plan, char* block)
      : bytes(file, 0, -1),
        marked(bytes, plan, true),
        reader(marked.source, block, false, ownMarkReading(plan)) {}
  RangeSource bytes;
  MarkedText marked;
  ChunkReader reader;
};

}  // namespace

void FileSlices::readFirstEnd(int file, char* block, const RulePlan& plan) {
  WholeText text(file, plan, block);
  Span span;
  TextStart::FirstEnd end = TextStart::FirstEnd::unknown;
  while (end == TextStart::FirstEnd::unknown && text.reader.next(span)) {
    if (span.kind != Span::lines) continue;
    end = isCrLfAtFirstEnd(span.begin, span.end) ? TextStart::FirstEnd::crLf
                                                 : TextStart::FirstEnd::lineFeed;
  }
  monitor_.enter();
  firstEnd_ = end;
  monitor_.leave();
}

namespace {

// Keeps the lines of the file whose hash falls in one part, in order, as D compares them.
// The lines of a span are kept a few behind the ones found, which the part's table is
// told of meanwhile, as the walk tells one table of the lines ahead.
class PartKeeper {
 public:
  PartKeeper(SplitLines& lines, int part) : lines_(lines), table_(lines.part(part)), part_(part) {}
  // False when no memory can be had for a text.
  bool keeps(const Chunk& chunk) { return takes(chunk) && keepsAhead(0); }
  // True when more than a quarter of the part's lines so far repeat an earlier one.
  bool repeatsMuch() const { return repeated_ * 4 > compared_; }
  // The lines of a span of whole lines; each long one as its pieces.
  bool keepsLines(const char* begin, const char* end) {
    for (const char* start = begin; start < end;) {
      const char* lineEnd = static_cast<const char*>(
                                std::memchr(start, '\n', static_cast<std::size_t>(end - start))) +
                            1;
      bool kept = visitChunksOfLine(start, lineEnd, [this](const Chunk& chunk) {
        return takes(chunk) && keepsAhead(depth - 1);
      });
      if (!kept) return false;
      start = lineEnd;
    }
    return keepsAhead(0);  // the span's bytes go with the next read
  }

 private:
  static constexpr std::size_t depth = ExpectedTexts::depth;
  struct Ahead {
    const char* text;
    std::size_t length;
    std::int64_t line;
  };

  // Numbers the chunk and, when D compares it and it is the part's, puts it ahead.
  bool takes(const Chunk& chunk) {
    bool compared = comparesChunk(chunk, afterPiece_);
    afterPiece_ = !chunk.completesLine;
    std::int64_t line = linesBefore_ + 1;
    if (chunk.completesLine) ++linesBefore_;
    if (!compared) return true;
    std::uint64_t hash = hashOfText(chunk.text, chunk.textLength);
    if (lines_.partOf(hash) != part_) return true;
    table_.prefetch(hash);
    ahead_[(first_ + count_++) % depth] = Ahead{chunk.text, chunk.textLength, line};
    return true;
  }
  // Keeps the oldest lines ahead until at most `left` are.
  bool keepsAhead(std::size_t left) {
    for (; count_ > left; --count_, first_ = (first_ + 1) % depth) {
      const Ahead& oldest = ahead_[first_];
      std::int64_t first = table_.find(oldest.text, oldest.length, oldest.line);
      if (first < 0) return false;
      ++compared_;
      if (first > 0) ++repeated_;
    }
    return true;
  }

  SplitLines& lines_;
  SeenLines& table_;
  const int part_;
  std::int64_t compared_ = 0;
  std::int64_t repeated_ = 0;
  std::int64_t linesBefore_ = 0;
  bool afterPiece_ = false;
  Ahead ahead_[depth];
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

// Where the lines of a file's first bytes repeat much, D's report is long: the slices
// after the first would give their ranges up, and one job then checks the file whole
// after the parts had been kept for nothing. The parts look at so many bytes first.
constexpr std::int64_t bytesLookedAt = 8 * 1024 * 1024;

bool FileSlices::keepPart(int part, int file, char* block, const RulePlan& plan) {
  WholeText text(file, plan, block);
  PartKeeper keeper(*lines_, part);
  Span span;
  std::int64_t read = 0;
  while (text.reader.next(span) && !repeatsMuch_.load()) {
    bool kept = span.kind == Span::lines ? keeper.keepsLines(span.begin, span.end)
                                         : keeper.keeps(chunkOfSpan(span));
    if (!kept) return false;
    if (read < bytesLookedAt && (read += span.end - span.begin) >= bytesLookedAt &&
        keeper.repeatsMuch())
      repeatsMuch_.store(true);
  }
  return !repeatsMuch_.load();
}

// Each job takes the parts that no job has taken yet, so that none waits for a part
// that no job works on; then it waits for those that the others took.
bool FileSlices::keepsLines(int file, char* block, const RulePlan& plan) {
  monitor_.enter();
  // A slice that comes late may find the parts failed and the table already given back
  // by the first, which checks the file whole: it must not take that for no table at all.
  if (lines_ == nullptr || partFailed_) {
    bool kept = !partFailed_;
    monitor_.leave();
    return kept;
  }
  for (int part = 0; part < count_; ++part) {
    if (partTaken_[static_cast<std::size_t>(part)]) continue;
    partTaken_[static_cast<std::size_t>(part)] = true;
    monitor_.leave();
    bool kept = keepPart(part, file, block, plan);
    monitor_.enter();
    partFailed_ = partFailed_ || !kept;
    ++partsEnded_;
    if (partsEnded_ == count_) monitor_.signalAll();
  }
  while (partsEnded_ < count_) monitor_.wait();
  bool kept = !partFailed_;
  monitor_.leave();
  return kept;
}

// As one job does, which keeps the lines itself and finds when its memory runs out, and
// where the lines repeat much.
FileResult FileSlices::checkWhole(int index, int file, char* block, const RulePlan& plan,
                                  const FileReport& report) {
  if (index != 0) return FileResult{false, false};
  monitor_.enter();
  lines_->release();
  lines_.reset();
  monitor_.leave();
  RangeSource text(file, 0, -1);
  EncodingSniffer* sniffer = plan.hintsAtEncoding() ? &*sniffer_ : nullptr;
  FileOutcome outcome = checkText(text, block, plan, report, sniffer);
  handSniffer();
  return endFileReport(outcome, report, plan, sniffer);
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

// What a slice keeps of its entries before it knows that it prints them: at most so
// many bytes.
constexpr std::size_t keptBound = 256 * 1024;

}  // namespace

// A later slice checks its range into a report of its own first, so that one whose
// report outgrows the bound gives the range up instead of waiting with it; false then.
bool FileSlices::checkOwnRange(const Range& range, std::int64_t linesBefore, int file, char* block,
                               const RulePlan& plan, const FileReport& report,
                               FileOutcome& outcome) {
  KeptEntries kept(report.out, report.notes, keptBound);
  FileReport keptReport{kept, kept.out(), report.notes, report.encoding, report.name, report.path};
  outcome = checkRange(range, linesBefore, file, block, plan, keptReport);
  bool whole = kept.keptAll();
  if (!whole && givesUp(range.index)) return false;
  report.printer.fileContinues(report.name, report.path, report.encoding);
  if (whole) {
    rangeChecked(range.index, outcome);
    kept.printInto(report.printer, 0);  // numbered already
    return true;
  }
  // The slice before has ended: this one checks its range again, into the run's report.
  outcome = checkRange(range, linesBefore, file, block, plan, report);
  rangeChecked(range.index, outcome);
  return true;
}

// True when the slices may check their ranges before the lines before them are counted:
// no entry of the plan's names another line, and no count of a dictionary's entries.
bool FileSlices::numbersLater(const RulePlan& plan) {
  return plan.wholeFileRules() == 0 && !plan.readsDictionary();
}

// The range is checked first, its entries numbered from its own first line and kept,
// and its lines counted with them: once the slices before it have counted theirs, the
// entries go out numbered after them. Where the entries outgrow the bound, or a 0x1A
// or a read error ends the range early, the range is checked again, after a count.
FileSlices::FirstCheck FileSlices::checkBeforeCounting(const Range& own, int file, char* block,
                                                       const RulePlan& plan,
                                                       const FileReport& report,
                                                       FileOutcome& outcome) {
  int index = own.index;
  if (index > 0 && plan.judgesLineEnds()) readFirstEnd(file, block, plan);
  KeptEntries kept(report.out, report.notes, keptBound);
  FileReport keptReport{kept, kept.out(), report.notes, report.encoding, report.name, report.path};
  outcome = checkRange(own, 0, file, block, plan, keptReport);
  if (!kept.keptAll() || outcome.readError != 0 || outcome.endMarkLine != 0 ||
      outcome.outOfMemory) {
    // The count and the check start again, the sniffer too.
    if (index == 0 && plan.hintsAtEncoding()) sniffer_.emplace(plan.encoding());
    return FirstCheck::startAgain;
  }
  tell(index, Part{true, outcome.lines, false});
  std::int64_t linesBefore = 0;
  if (!awaitBefore(index, linesBefore)) return FirstCheck::textEnded;
  if (index > 0) report.printer.fileContinues(report.name, report.path, report.encoding);
  kept.printInto(report.printer, linesBefore);
  outcome.lines += linesBefore;
  if (index == 0) handSniffer();
  return FirstCheck::checked;
}

// Counts the slice's lines, waits for those before it, and checks it if the text reaches
// it; a slice's result where its part ends there.
std::optional<FileResult> FileSlices::countThenCheck(const Range& own, int file, char* block,
                                                     const RulePlan& plan, const FileReport& report,
                                                     FileOutcome& outcome) {
  int index = own.index;
  RangeSource counted(file, own.begin, own.end);
  ChunkReader counter(counted, block, true, ownMarkReading(plan));
  FileOutcome count = countLines(counter);
  bool endsText = counter.stoppedAtMark() || count.readError != 0;
  tell(index, Part{true, count.lines, endsText});
  if (!keepsLines(file, block, plan)) return checkWhole(index, file, block, plan, report);
  if (index > 0 && plan.judgesLineEnds()) readFirstEnd(file, block, plan);
  std::int64_t linesBefore = 0;
  if (!awaitBefore(index, linesBefore)) return FileResult{false, false};
  if (index == 0) {
    outcome = checkRange(own, 0, file, block, plan, report);
    rangeChecked(own.index, outcome);
    handSniffer();
  } else if (!checkOwnRange(own, linesBefore, file, block, plan, report, outcome)) {
    return FileResult{false, false};
  }
  return std::nullopt;
}

// Checks the slice, then the ranges after it that their slices gave up.
FileResult FileSlices::checkCounted(const Range& own, int file, char* block, const RulePlan& plan,
                                    const FileReport& report) {
  int index = own.index;
  FileOutcome outcome;
  FirstCheck first = numbersLater(plan)
                         ? checkBeforeCounting(own, file, block, plan, report, outcome)
                         : FirstCheck::startAgain;
  if (first == FirstCheck::textEnded) return FileResult{false, false};
  if (first == FirstCheck::startAgain) {
    std::optional<FileResult> ended = countThenCheck(own, file, block, plan, report, outcome);
    if (ended) return *ended;
  }
  FileResult found{outcome.reported, false};
  Range range = own;
  while (!endsWith(range.index) && takesOn(range.index)) {
    // The range given up starts where this one ends.
    int next = range.index + 1;
    range = Range{next, range.end, next + 1 < count_ ? boundary(next + 1, file, block) : -1};
    outcome = checkRange(range, outcome.lines, file, block, plan, report);
    rangeChecked(range.index, outcome);
    found.reported = found.reported || outcome.reported;
  }
  if (!endsWith(range.index)) return found;
  FileResult ended =
      endFileReport(outcome, report, plan,
                    index == 0 && plan.hintsAtEncoding() ? &*sniffer_ : awaitSniffer(plan));
  ended.reported = ended.reported || found.reported;
  return ended;
}

bool checksInSlices(const RulePlan& plan) {
  // A dictionary's entries are judged each by itself, and its count line by the range
  // that ends the text, once the others have counted their entries.
  RuleSet settled =
      plan.readsDictionary()
          ? ruleBit(ruleIndex('G')) | ruleBit(ruleIndex('P')) | ruleBit(countRule)
          : ruleBit(ruleIndex('D')) | ruleBit(ruleIndex('I')) | ruleBit(ruleIndex('O'));
  return (plan.wholeFileRules() & ~settled) == 0 && !plan.checksAffixFiles() &&
         !plan.choosesEncoding();
}

int slicesOf(const RulePlan& plan, std::int64_t size, int jobs) {
  if (!checksInSlices(plan) || jobs < 2 || size < 2 * sliceBytes) return 1;
  std::int64_t count = size / sliceBytes;
  if (count > jobs) count = jobs;
  // Under D each slice's job keeps a part of the table.
  return count < SplitLines::mostParts ? static_cast<int>(count) : SplitLines::mostParts;
}
