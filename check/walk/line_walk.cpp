// Owns every walk over the lines of a span and the check of one line, piece by piece.
#include "line_walk.h"

#include <cstring>

#include "check/hunspell/dictionary_entry.h"
#include "platform/system.h"

namespace {

const char* findByte(const char* from, const char* end, char byte) {
  return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

}  // namespace

LineWalk::~LineWalk() {
  platform::releaseMemory(countLine_);
}

void LineWalk::check(Chunk& chunk) {
  if (plan_.needsCutContext()) addCutContext(chunk);
  atFirstChunk_ = false;
  bool startsLine = !afterPiece_;
  afterPiece_ = !chunk.completesLine;
  if (plan_.readsDictionary() && !passesAsEntry(chunk, startsLine)) {
    if (chunk.completesLine) ++lines_;
    return;
  }
  if (plan_.remembersFile() || plan_.readsDictionary()) return checkWhole(chunk);
  RuleSet held = plan_.heldRules(chunk);
  if (plan_.isReported(held)) entries_.print(lines_ + 1, chunk, held);
  if (chunk.completesLine) ++lines_;
}

// The check of a dictionary's entry, or of a line that the whole-file rules judge too:
// out of line, so that the check of a plain line stays small enough to inline.
void LineWalk::checkWhole(const Chunk& chunk) {
  RuleSet held;
  std::size_t word = chunk.textLength;
  if (plan_.readsDictionary()) {
    word = wordLengthOf(chunk.text, chunk.textLength);
    held = plan_.heldRulesOfEntry(chunk, Chunk{chunk.text, word, false, chunk.completesLine});
  } else {
    held = plan_.heldRules(chunk);
  }
  EntryFacts facts;
  if (plan_.remembersFile()) {
    held |= fileRules_.judge(JudgedLine{chunk, lines_ + 1, word, firstEndIsCrLf_}, facts);
    // Nothing is printed that the rules could not judge whole.
    if (fileRules_.outOfMemory()) return;
  }
  if (plan_.isReported(held)) entries_.print(lines_ + 1, chunk, held, facts);
  if (chunk.completesLine) ++lines_;
}

bool LineWalk::passesAsEntry(const Chunk& chunk, bool startsLine) {
  if (lines_ == 0) {
    // Line 1, the count: B may hold for it, and its copy waits for the count check.
    if (startsLine) keepCountLine(chunk);
    RuleSet held = plan_.heldRules(chunk) & (ruleBit(ruleIndex('B')) | ruleBit(overLongRule));
    if (plan_.isReported(held)) entries_.print(1, chunk, held);
    return false;
  }
  if (startsLine) {
    inComment_ = isCommentLine(chunk.text, chunk.textLength);
    if (inComment_ || (chunk.textLength == 0 && chunk.completesLine)) ++nonEntries_;
  }
  return !inComment_;
}

void LineWalk::keepCountLine(const Chunk& chunk) {
  countLine_ = static_cast<char*>(platform::allocateMemory(chunk.textLength + 1));
  if (countLine_ == nullptr) return;  // the entry then shows no text
  std::memcpy(countLine_, chunk.text, chunk.textLength);
  countChunk_ = Chunk{countLine_, chunk.textLength, false, true};
}

void LineWalk::finish() {
  if (fileRules_.outOfMemory()) return;
  std::int64_t nonEntries = nonEntries_;
  if (slicedCount_ != nullptr) {
    if (opensText_) slicedCount_->keepCountLine(countChunk_);
    std::int64_t before = 0;
    if (!slicedCount_->awaitRangesBefore(before, countChunk_)) return;
    nonEntries += before;
  }
  std::int64_t entries = lines_ > 0 ? lines_ - 1 - nonEntries : 0;
  EntryFacts facts;
  RuleSet held = fileRules_.judgeEnd(FileEnd{lines_, entries, countChunk_}, facts);
  if (held != 0) entries_.print(1, countChunk_, held, facts);
}

RuleSet LineWalk::candidateRules(const Chunk& chunk) {
  if (!plan_.readsDictionary()) return plan_.firstCharacterRules(chunk) | plan_.quietRules();
  // Whole short lines: each starts its line, and none is line 1, which is checked whole.
  if (isCommentLine(chunk.text, chunk.textLength) || chunk.textLength == 0) ++nonEntries_;
  if (isCommentLine(chunk.text, chunk.textLength)) return 0;
  Chunk word{chunk.text, wordLengthOf(chunk.text, chunk.textLength), false, true};
  return plan_.heldRulesOfEntry(chunk, word);
}

// What the rules that read around a cut need: the last bytes of the piece before, and
// whether the chunk opens the text. Every chunk passes here in order when such a rule
// is on, since none of them lets the walk skip a line.
void LineWalk::addCutContext(Chunk& chunk) {
  // The first chunk checked opens the text only where no line was passed over before it.
  bool opensText = atFirstChunk_ && lines_ == 0 && !afterPiece_;
  chunk.isFirstChunk = opensText;
  chunk.byteOrderMark = opensText && byteOrderMark_;
  atFirstChunk_ = false;
  std::memcpy(chunk.cut.before, carried_, carriedLength_);
  chunk.cut.beforeLength = carriedLength_;
  carriedLength_ = 0;
  if (chunk.completesLine) return;
  std::size_t kept = chunk.textLength < CutContext::width ? chunk.textLength : CutContext::width;
  std::memcpy(carried_, chunk.text + chunk.textLength - kept, kept);
  carriedLength_ = static_cast<std::uint8_t>(kept);
}

void LineWalk::chooseWalkByFirstEnd(const char* begin, const char* end) {
  takeFirstEnd(isCrLfAtFirstEnd(begin, end));
}

void LineWalk::takeFirstEnd(bool crLf) {
  firstEndKnown_ = true;
  firstEndIsCrLf_ = crLf;
  walk_ = plan_.walk(crLf);
}

const char* LineWalk::checkLines(const char* begin, const char* end) {
  lineStart_ = begin;
  if (plan_.judgesLineEnds() && !firstEndKnown_) chooseWalkByFirstEnd(begin, end);
  // The line that opens the text is left pending, so that the walk checks it whole.
  pending_ = atFirstChunk_ && plan_.checksFirstLineWhole();
  // In a dictionary the rest of a long line after its pieces is checked whole too: only
  // check() knows whether that line is the count, a comment or an entry.
  if (afterPiece_ && plan_.readsDictionary()) pending_ = true;
  switch (walk_) {
    case RulePlan::Walk::linesWithAt:
      checkLinesWithAt(end);
      return nullptr;
    case RulePlan::Walk::everyLine:
      checkEveryLine(end);
      return nullptr;
    case RulePlan::Walk::windows:
    case RulePlan::Walk::countOnly:
      break;
  }
  return walkWindows(begin, end);
}

// Scans the span a batch of windows at a time and visits the windows that hold the end
// of a line that may be reported: the rest is only counted.
const char* LineWalk::walkWindows(const char* begin, const char* end) {
  if (plan_.looksOnlyAtFirstLine()) {
    // The first line is checked, the rest only counted; the reader found any 0x1A.
    if (pending_) checkLine(findByte(lineStart_, end, '\n') + 1);
    pending_ = false;
    countLinesUpTo(end);
    return nullptr;
  }
  BatchMasks masks;
  bool afterLineFeed = true;  // a span starts a line
  FlagRunState flagRun;       // and no dictionary's flags
  for (const char* batch = begin; batch < end;) {
    std::int64_t linesBefore = lines_;
    std::size_t count = static_cast<std::size_t>(end - batch) / windowSize;
    if (count > batchWindows) count = batchWindows;
    std::size_t scanned = count > 0 ? count : 1;
    const char* batchEnd = batch + scanned * windowSize;
    // The line open before the batch may grow longer than a chunk in it; its pieces
    // start lines of their own, so it is checked whole.
    if (batchEnd - lineStart_ > static_cast<std::ptrdiff_t>(chunkCapacity)) pending_ = true;
    scanBatch(batch, count, static_cast<std::size_t>(end - batch),
              {afterLineFeed, pending_, flagRun}, masks);
    // A 0x1A ends the text, and the batch with the window that holds it.
    if (masks.endMark != noEndMark)
      batchEnd = batch + (masks.endMark / windowSize + 1) * windowSize;
    const char* passed = visitBatch(batch, masks);
    lines_ = linesBefore + masks.lineFeedCount;
    if (passed < batchEnd) passQuietWindows(passed, batchEnd, masks.lastLineFeeds);
    if (masks.endMark != noEndMark) return batch + masks.endMark;
    afterLineFeed = (masks.lastLineFeeds >> 63) != 0;
    flagRun = masks.flagRunAfter;
    batch = batchEnd;
  }
  return nullptr;
}

// Steps through the loud windows, from one to the next, and returns the end of the last.
const char* LineWalk::visitBatch(const char* batch, const BatchMasks& masks) {
  std::int64_t linesBefore = lines_;
  const char* passed = batch;
  for (std::uint32_t loud = 0; loud < masks.loudCount; ++loud) {
    const WindowMasks& window = masks.loud[loud];
    const char* at = batch + window.index * windowSize;
    if (at > passed) passQuietWindows(passed, at, window.previousLineFeeds);
    lines_ = linesBefore + window.lineFeedsBefore;
    stepWindow(at, window.lineFeeds, window.starts, window.anywhere);
    passed = at + windowSize;
  }
  lines_ = linesBefore;
  return passed;
}

// Moves the start of the open line past the last LF of the quiet windows from `from`
// to `to`, the last of which holds `lastLineFeeds`. Nothing in them is pending, since
// a pending line keeps the windows after it loud.
void LineWalk::passQuietWindows(const char* from, const char* to, std::uint64_t lastLineFeeds) {
  const char* last = to - windowSize;
  if (lastLineFeeds != 0) {
    lineStart_ = last + highestBit(lastLineFeeds) + 1;
  } else if (const char* lineFeed =
                 findLastByte(from, static_cast<std::size_t>(last - from), '\n')) {
    lineStart_ = lineFeed + 1;
  }
}

// The kernel reads whole windows, so the span's last bytes go through a copy. The zeros
// after them hold no LF and no 0x1A, so nothing found there ends a line or the text.
void LineWalk::scanBatch(const char* batch, std::size_t count, std::size_t rest, BatchStart start,
                         BatchMasks& masks) const {
  if (count > 0) return plan_.kernel()(batch, count, start, plan_.scanSets(), masks);
  char padded[windowSize] = {};
  std::memcpy(padded, batch, rest);
  plan_.kernel()(padded, 1, start, plan_.scanSets(), masks);
}

// Counts the window's lines, and visits it when a line that ends in it may be reported.
void LineWalk::stepWindow(const char* window, std::uint64_t lineFeeds, std::uint64_t starts,
                          std::uint64_t anywhere) {
  std::uint64_t interesting = starts | anywhere;
  if (lineFeeds == 0) {
    pending_ = pending_ || interesting != 0;  // the open line goes on
    return;
  }
  std::uint64_t closed = bitsUpToHighest(lineFeeds);
  if (pending_ || (interesting & closed) != 0) {
    visitWindow(window, lineFeeds, starts, anywhere, pending_);
  }
  lineStart_ = window + highestBit(lineFeeds) + 1;
  pending_ = interesting > closed;
}

// Checks the lines that end in the window and may be reported: whole, one that holds
// an "anywhere" byte and the first when it was left pending; by its first character,
// one that starts with a candidate. The others are counted.
void LineWalk::visitWindow(const char* window, std::uint64_t lineFeeds, std::uint64_t starts,
                           std::uint64_t anywhere, bool firstLineOpen) {
  std::uint64_t from = 0;  // the bits before the next line's first byte
  bool open = firstLineOpen;
  for (std::uint64_t ends = lineFeeds; ends != 0; ends &= ends - 1) {
    std::uint64_t upToEnd = ends ^ (ends - 1);  // up to the LF and through it
    std::uint64_t line = upToEnd & ~from;
    const char* lineEnd = window + lowestBit(ends) + 1;
    if (open || (anywhere & line) != 0) {
      checkLine(lineEnd);
    } else {
      if ((starts & line) != 0) checkCandidate(lineEnd);
      ++lines_;
      lineStart_ = lineEnd;
    }
    open = false;
    from = upToEnd;
  }
}

// Checks the line from lineStart_ to lineEnd, which starts with a candidate byte: it
// starts and ends in the window, so it is short and, with no "anywhere" byte in it, only
// its first character can make a rule hold, but for the quiet rules, which all do.
void LineWalk::checkCandidate(const char* lineEnd) {
  Chunk chunk = chunkOfLine(lineStart_, lineEnd);
  RuleSet held = candidateRules(chunk);
  if (held != 0) entries_.print(lines_ + 1, chunk, held);
}

// Every line may be reported: each is checked.
void LineWalk::checkEveryLine(const char* end) {
  if (plan_.oneRuleFindsItsLines()) return checkFoundLines(end);
  if (plan_.rulesKnowTheirLines()) return checkKnownLines(end);
  if (plan_.remembersFile()) return checkEveryLineAhead(end);
  while (const char* lineFeed = findByte(lineStart_, end, '\n')) checkLine(lineFeed + 1);
}

// Only the lines that the one rule on names can be reported: from one to the next, the
// lines between only counted.
void LineWalk::checkFoundLines(const char* end) {
  FileRule* finder = fileRules_.firstLineRule();
  // The rest of a long line is no line of its own, and goes as every piece does.
  if (afterPiece_) checkLine(findByte(lineStart_, end, '\n') + 1);
  while (lineStart_ < end && !fileRules_.outOfMemory()) {
    const char* found = finder->findsNext(lineStart_, end, lines_ + 1);
    countLinesUpTo(found);
    if (found == end) break;
    checkLine(findByte(found, end, '\n') + 1);
  }
}

// Only the lines that the rules on know by number can be reported: the walk steps over
// the lines before each, one line end at a time, as there are few lines between.
void LineWalk::checkKnownLines(const char* end) {
  if (afterPiece_) checkLine(findByte(lineStart_, end, '\n') + 1);
  while (lineStart_ < end && !fileRules_.outOfMemory()) {
    std::int64_t next = fileRules_.knownLineFrom(lines_ + 1);
    if (next == 0) break;
    for (; lines_ + 1 < next && lineStart_ < end; ++lines_)
      lineStart_ = findByte(lineStart_, end, '\n') + 1;
    if (lineStart_ == end) return;
    checkLine(findByte(lineStart_, end, '\n') + 1);
  }
  countLinesUpTo(end);
}

// The same, with the ends of the next few lines found ahead and their lines told to the
// memory of the rules that remember the file, which fetches what it needs for them
// while the lines before are checked.
void LineWalk::checkEveryLineAhead(const char* end) {
  constexpr std::size_t depth = 8;
  const char* ends[depth];
  std::size_t first = 0, count = 0;
  const char* scanned = lineStart_;
  LinesAhead* ahead = fileRules_.linesAhead();
  while (!fileRules_.outOfMemory()) {
    for (; count < depth; ++count) {
      const char* lineFeed = findByte(scanned, end, '\n');
      if (lineFeed == nullptr) break;
      if (ahead != nullptr) ahead->expectLine(chunkOfLine(scanned, lineFeed + 1));
      scanned = lineFeed + 1;
      ends[(first + count) % depth] = scanned;
    }
    if (count == 0) break;
    checkLine(ends[first]);
    first = (first + 1) % depth;
    --count;
  }
  // The span's bytes are read over next: what was told of them is stale.
  if (ahead != nullptr) ahead->forgetExpected();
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
  visitChunksOfLine(lineStart_, lineEnd, [this](Chunk& chunk) {
    check(chunk);
    return chunk.completesLine || !fileRules_.outOfMemory();
  });
  lineStart_ = lineEnd;
}

// Counts the lines that end before `position`, from lineStart_ on, and moves there.
void LineWalk::countLinesUpTo(const char* position) {
  lines_ += static_cast<std::int64_t>(
      countByte(lineStart_, static_cast<std::size_t>(position - lineStart_), '\n'));
  lineStart_ = position;
}
