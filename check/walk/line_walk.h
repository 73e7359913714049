// The walks over the lines of a text: every one of them, the lines that hold an "@",
// and the walk over a kernel's masks that visits only the windows where a line may be
// reported. Written once for every instruction set.
#pragma once

#include <cstdint>

#include "check/core/chunk.h"
#include "check/report/report_format.h"
#include "check/rules/file_rules.h"
#include "check/rules/rule_plan.h"
#include "check/scan/scan.h"

// Tests chunks, prints the entries of those that are reported and counts the lines.
class LineWalk {
 public:
  // `start`: where the text that the walk is given stands in its file.
  LineWalk(const RulePlan& plan, const FileReport& file, bool byteOrderMark,
           const TextStart& start = {})
      : plan_(plan),
        entries_{file.printer},
        walk_(plan.walk()),
        byteOrderMark_(byteOrderMark),
        atFirstChunk_(start.opensText),
        lines_(start.linesBefore),
        slicedCount_(start.count),
        opensText_(start.opensText),
        fileRules_(plan.wholeFileRules(),
                   FileFacts{plan.encoding(), plan.readsDictionary(), plan.flags(), plan.order(),
                             plan.affixFlags(), plan.affixFaults(), start.fileLines, start.above}) {
    if (start.firstEnd != TextStart::FirstEnd::unknown)
      takeFirstEnd(start.firstEnd == TextStart::FirstEnd::crLf);
  }
  ~LineWalk();
  LineWalk(const LineWalk&) = delete;
  LineWalk& operator=(const LineWalk&) = delete;

  // Tests the chunk, prints its entry if it is reported, and counts the line it completes;
  // the context of a cut is added to it first where a rule reads it.
  void check(Chunk& chunk);
  // Checks one span of whole lines, the last of which ends at `end` with its LF. Where
  // the walk's kernel finds a 0x1A, stops there and returns it, for the reader to end the
  // text at; the lines before it were checked. Else null.
  const char* checkLines(const char* begin, const char* end);
  // Passes over a span of whole lines that ends at `end` and holds `lineFeeds` LFs, where
  // the plan only counts them (countsPastFirstLine) and the span is not the text's first.
  void passLines(const char* end, std::uint64_t lineFeeds) {
    lines_ += static_cast<std::int64_t>(lineFeeds);
    lineStart_ = end;
  }

  std::int64_t lines() const { return lines_; }
  // Of a dictionary: its empty and comment lines after line 1, in this text.
  std::int64_t nonEntries() const { return nonEntries_; }
  // After the text: in a dictionary, reports line 1 when its count is wrong.
  void finish();
  // The first line whose flags FLAG num could not read, or 0.
  std::int64_t badFlagLine() const { return fileRules_.badFlagLine(); }
  // True once a rule that remembers the file ran out of memory: the check ends there.
  bool outOfMemory() const { return fileRules_.outOfMemory(); }
  bool reported() const { return entries_.printedAny(); }

 private:
  void addCutContext(Chunk& chunk);
  void checkWhole(const Chunk& chunk);
  // In a dictionary: handles line 1 and comments, which no rule but B reads, and counts
  // the lines that are no entries; false when the chunk is read no further.
  bool passesAsEntry(const Chunk& chunk, bool startsLine);
  // The first-character rules of a short line that starts with a candidate.
  RuleSet candidateRules(const Chunk& chunk);
  void keepCountLine(const Chunk& chunk);
  void chooseWalkByFirstEnd(const char* begin, const char* end);
  void takeFirstEnd(bool crLf);
  const char* walkWindows(const char* begin, const char* end);
  // Scans `count` whole windows, or with none the `rest` bytes of the span's last one.
  void scanBatch(const char* batch, std::size_t count, std::size_t rest, BatchStart start,
                 BatchMasks& masks) const;
  const char* visitBatch(const char* batch, const BatchMasks& masks);
  void passQuietWindows(const char* from, const char* to, std::uint64_t lastLineFeeds);
  void stepWindow(const char* window, std::uint64_t lineFeeds, std::uint64_t starts,
                  std::uint64_t anywhere);
  void visitWindow(const char* window, std::uint64_t lineFeeds, std::uint64_t starts,
                   std::uint64_t anywhere, bool firstLineOpen);
  void checkCandidate(const char* lineEnd);
  void checkEveryLine(const char* end);
  void checkEveryLineAhead(const char* end);
  void checkFoundLines(const char* end);
  void checkKnownLines(const char* end);
  void checkLinesWithAt(const char* end);
  void checkLine(const char* lineEnd);
  void countLinesUpTo(const char* position);

  const RulePlan& plan_;
  // Hands the entries to the printer, and remembers that one was printed.
  struct Entries {
    ReportPrinter& printer;
    bool printed = false;
    void print(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts = {}) {
      printer.entry(line, chunk, held, facts);
      printed = true;
    }
    bool printedAny() const { return printed; }
  };
  Entries entries_;
  RulePlan::Walk walk_;       // the plan's, until the file's first line end chooses
  const bool byteOrderMark_;  // the file starts with one
  bool atFirstChunk_;         // no chunk has been checked yet, and the text opens with it
  char carried_[CutContext::width];
  std::uint8_t carriedLength_ = 0;
  std::int64_t lines_;
  SlicedCount* slicedCount_;  // a dictionary's count in slices, or null
  bool opensText_;
  const char* lineStart_ = nullptr;  // the start of the line not yet counted
  bool pending_ = false;             // the open line may be reported
  FileRules fileRules_;
  bool firstEndKnown_ = false;  // the file's first line end, once a rule asks for it
  bool firstEndIsCrLf_ = false;
  bool afterPiece_ = false;      // the last chunk was a full piece of its line
  bool inComment_ = false;       // the line going on is a dictionary's comment
  std::int64_t nonEntries_ = 0;  // a dictionary's empty and comment lines after line 1
  char* countLine_ = nullptr;    // a copy of line 1's first chunk, for its entry
  Chunk countChunk_{nullptr, 0, false, true};
};
