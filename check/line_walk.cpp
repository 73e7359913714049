// Owns every walk over the lines of a span and the check of one line, piece by piece.
#include "line_walk.h"

#include <cstring>

namespace {

const char* findByte(const char* from, const char* end, char byte) {
  return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

// The bits up to the mask's highest: the lines that end in the window.
std::uint64_t upToLast(std::uint64_t lineFeeds) {
  return ~std::uint64_t{0} >> __builtin_clzll(lineFeeds);
}

}  // namespace

void LineWalk::check(Chunk& chunk) {
  if (plan_.needsCutContext()) addCutContext(chunk);
  RuleSet held = plan_.heldRules(chunk);
  if (plan_.isReported(held)) entries_.print(lines_ + 1, chunk, held);
  if (chunk.completesLine) ++lines_;
}

// What the rules that read around a cut need: the last bytes of the piece before, and
// whether the chunk opens the text. Every chunk passes here in order when such a rule
// is on, since none of them lets the walk skip a line.
void LineWalk::addCutContext(Chunk& chunk) {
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

void LineWalk::checkLines(const char* begin, const char* end) {
  lineStart_ = begin;
  // The line that opens the text is left pending, so that the walk checks it whole.
  pending_ = opening_ && plan_.checksOpening();
  switch (walk_) {
    case RulePlan::Walk::linesWithAt:
      return checkLinesWithAt(end);
    case RulePlan::Walk::everyLine:
      return checkEveryLine(end);
    case RulePlan::Walk::windows:
    case RulePlan::Walk::countOnly:
      break;
  }
  walkWindows(begin, end);
}

// Scans the span a batch of windows at a time and visits the windows that hold the end
// of a line that may be reported: the rest is only counted.
void LineWalk::walkWindows(const char* begin, const char* end) {
  const ScanSets& sets = plan_.scanSets();
  if (sets.starts.memberCount == 0 && sets.anywhere.memberCount == 0 && !plan_.reportsOverLong()) {
    // Nothing to look for but the opening line: it is checked, the rest only counted.
    if (pending_) checkLine(findByte(lineStart_, end, '\n') + 1);
    pending_ = false;
    return countLinesUpTo(end);
  }
  BatchMasks masks;
  bool afterLineFeed = true;  // a span starts a line
  for (const char* batch = begin; batch < end;) {
    std::int64_t linesBefore = lines_;
    std::size_t count = static_cast<std::size_t>(end - batch) / windowSize;
    if (count > batchWindows) count = batchWindows;
    std::size_t scanned = count > 0 ? count : 1;
    // The line open before the batch may grow longer than a chunk in it; its pieces
    // start lines of their own, so it is checked whole.
    if (batch + scanned * windowSize - lineStart_ > static_cast<std::ptrdiff_t>(chunkCapacity)) {
      pending_ = true;
    }
    scanBatch(batch, count, static_cast<std::size_t>(end - batch), afterLineFeed, masks);
    if (masks.loud != 0 || pending_) visitBatch(batch, scanned, masks);
    lines_ = linesBefore + masks.lineFeedCount;
    moveAfterLastLineFeed(batch, scanned, masks);
    afterLineFeed = (masks.lineFeeds[scanned - 1] >> 63) != 0;
    batch += scanned * windowSize;
  }
}

// Steps through the windows that need a look, from one with a candidate or an "@" to the
// next, and through those that end a line left pending.
void LineWalk::visitBatch(const char* batch, std::size_t scanned, const BatchMasks& masks) {
  std::int64_t linesBefore = lines_;
  // A quiet batch has no counts: it is only stepped through while a long line is
  // pending, window by window from the first, so the counts add up on the way.
  std::int64_t stepped = 0;
  for (std::size_t window = 0; window < scanned; ++window) {
    if (!pending_) {
      std::uint64_t later = window < 64 ? masks.loud >> window : 0;
      if (later == 0) break;
      std::size_t next = window + static_cast<std::size_t>(lowestBit(later));
      // The windows skipped are quiet: the line open before the next one starts after
      // the last LF among them.
      for (std::size_t skipped = next; skipped-- > window;) {
        if (masks.lineFeeds[skipped] == 0) continue;
        lineStart_ = batch + skipped * windowSize + highestBit(masks.lineFeeds[skipped]) + 1;
        break;
      }
      window = next;
    }
    lines_ = linesBefore + (masks.loud != 0 ? masks.lineFeedsBefore[window] : stepped);
    stepWindow(batch + window * windowSize, masks.lineFeeds[window], masks.starts[window],
               masks.anywhere[window]);
    stepped += countBits(masks.lineFeeds[window]);
  }
  lines_ = linesBefore;
}

// Just after the batch's last LF, where the line open after it starts.
void LineWalk::moveAfterLastLineFeed(const char* batch, std::size_t scanned,
                                     const BatchMasks& masks) {
  for (std::size_t window = scanned; window-- > 0;) {
    if (masks.lineFeeds[window] == 0) continue;
    lineStart_ = batch + window * windowSize + highestBit(masks.lineFeeds[window]) + 1;
    return;
  }
}

// The kernel reads whole windows, so the span's last bytes go through a copy. The zeros
// after them hold no LF, so nothing found there ends a line.
void LineWalk::scanBatch(const char* batch, std::size_t count, std::size_t rest, bool afterLineFeed,
                         BatchMasks& masks) const {
  if (count > 0) return plan_.kernel()(batch, count, afterLineFeed, plan_.scanSets(), masks);
  char padded[windowSize] = {};
  std::memcpy(padded, batch, rest);
  plan_.kernel()(padded, 1, afterLineFeed, plan_.scanSets(), masks);
}

// Counts the window's lines, and visits it when a line that ends in it may be reported.
void LineWalk::stepWindow(const char* window, std::uint64_t lineFeeds, std::uint64_t starts,
                          std::uint64_t anywhere) {
  std::uint64_t interesting = starts | anywhere;
  if (lineFeeds == 0) {
    pending_ = pending_ || interesting != 0;  // the open line goes on
    return;
  }
  std::uint64_t closed = upToLast(lineFeeds);
  if (pending_ || (interesting & closed) != 0) {
    visitWindow(window, lineFeeds, starts, (anywhere & closed) != 0, pending_);
  }
  lineStart_ = window + highestBit(lineFeeds) + 1;
  pending_ = interesting > closed;
}

// Checks the lines that end in the window: all of them when an "anywhere" byte is among
// them, else the first one if it was left pending and those that start with a candidate.
void LineWalk::visitWindow(const char* window, std::uint64_t lineFeeds, std::uint64_t starts,
                           bool anywhereInLines, bool firstLineOpen) {
  std::uint64_t ends = lineFeeds;
  if (anywhereInLines) {
    for (; ends != 0; ends &= ends - 1) checkLine(window + lowestBit(ends) + 1);
    return;
  }
  if (firstLineOpen) {
    int first = lowestBit(ends);
    checkLine(window + first + 1);
    ends &= ends - 1;
    // A candidate up to that LF started the line just checked: the opening line, which
    // is left pending in the window where it starts.
    starts &= ~std::uint64_t{0} << first << 1;
  }
  if (starts != 0) checkCandidates(window, ends, starts);
}

// Checks the lines that end at `ends` and start with a candidate byte. They start and end
// in the window, so they are short and, with no "anywhere" byte among them, only their
// first character can make a rule hold.
void LineWalk::checkCandidates(const char* window, std::uint64_t ends, std::uint64_t candidates) {
  if (ends == 0) return;
  // Every candidate up to the last LF starts one of these lines; those after it start
  // the line still open.
  std::uint64_t picks = candidates & upToLast(ends);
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
void LineWalk::checkEveryLine(const char* end) {
  while (const char* lineFeed = findByte(lineStart_, end, '\n')) checkLine(lineFeed + 1);
}

// Only lines that hold an "@" can be reported: goes from one to the next.
void LineWalk::checkLinesWithAt(const char* end) {
  while (const char* at = findByte(lineStart_, end, '@')) {
    // The span ends with an LF, so every "@" in it has one after it.
    const char* lineFeed = findByte(at, end, '\n');
    const char* before = findLastByte(lineStart_, static_cast<std::size_t>(at - lineStart_), '\n');
    countLinesUpTo(before != nullptr ? before + 1 : lineStart_);
    checkLine(lineFeed + 1);
  }
  countLinesUpTo(end);
}

// Checks the line from lineStart_ to lineEnd, which ends with its LF; a line longer than
// the buffer is read as full pieces and a last one.
void LineWalk::checkLine(const char* lineEnd) {
  for (;;) {
    Chunk chunk = chunkOfLine(lineStart_, lineEnd);
    check(chunk);
    if (chunk.completesLine) break;
    lineStart_ += chunk.textLength;
  }
  lineStart_ = lineEnd;
}

// Counts the lines that end before `position`, from lineStart_ on, and moves there.
void LineWalk::countLinesUpTo(const char* position) {
  lines_ += static_cast<std::int64_t>(
      countByte(lineStart_, static_cast<std::size_t>(position - lineStart_), '\n'));
  lineStart_ = position;
}
