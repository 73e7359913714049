// A large regular file checked by several jobs, a slice each: the lines that start in
// its Nth part, numbered as one job numbers them. Where no entry names another line, each
// slice checks its lines at once, numbered from its own first, and prints them numbered
// after the slices before it once those have counted theirs; else, and where its entries
// outgrow a bound, it counts its lines first and then checks them. A 0x1A that ends the
// text in a slice makes that slice the file's last: the slices after it print nothing.
//
// Under D the jobs first keep every line of the file in a table split by hash, a part
// each, and each slice then looks its lines up in all of them; under I a slice reads
// the file's first line end, and under O the last entry before it. A dictionary's .aff
// is read by the first slice, whose plan the others wait for, and its count line is
// judged by the range that ends the text, once the ranges before it are checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/rules/file_memory.h"
#include "encoding_sniffer.h"
#include "line_checker.h"
#include "platform/system.h"

class FileSlices {
 public:
  FileSlices(const char* path, std::int64_t size, int count, const RulePlan& plan);
  ~FileSlices();
  FileSlices(const FileSlices&) = delete;
  FileSlices& operator=(const FileSlices&) = delete;

  int count() const { return count_; }
  // Checks slice `index` and prints what one job prints of that part of the file: the
  // first its header, the last its total and the hints after it.
  FileResult check(int index, const RulePlan& plan, ReportPrinter& printer,
                   const Diagnostics& notes);

 private:
  struct Part {
    bool counted = false;
    std::int64_t lines = 0;
    bool endsText = false;  // a 0x1A or a read error ends the text in it
  };

  // What the count line of a dictionary asks of one range.
  class RangeCount : public SlicedCount {
   public:
    RangeCount(FileSlices& slices, int range) : slices_(slices), range_(range) {}
    void keepCountLine(const Chunk& line) override { slices_.keepCountLine(line); }
    bool awaitRangesBefore(std::int64_t& nonEntries, Chunk& countLine) override {
      return slices_.awaitRangesBefore(range_, nonEntries, countLine);
    }

   private:
    FileSlices& slices_;
    int range_;
  };

  // The plan of a dictionary: the first slice reads its .aff, as one job does before its
  // report, and the others wait for it. Null for every slice where the .aff fails.
  const RulePlan* dictionaryPlanOf(int index, const RulePlan& given, ReportPrinter& printer,
                                   const Diagnostics& notes);
  void keepCountLine(const Chunk& line);
  bool awaitRangesBefore(int range, std::int64_t& nonEntries, Chunk& countLine);
  // The range's check is the one that counts: its entries are known.
  void rangeChecked(int range, const FileOutcome& outcome);
  FileResult checkPlanned(int index, const RulePlan& plan, ReportPrinter& printer,
                          const Diagnostics& notes);
  std::int64_t boundary(int index, int file, char* block) const;
  // The parts of the file's lines are kept, by this job and the others: false when one
  // of them could not have the memory, or where the lines repeat much.
  bool keepsLines(int file, char* block, const RulePlan& plan);
  // Keeps the lines of part `part`; false when no memory can be had for them, or once
  // the file's first bytes show lines that repeat much.
  bool keepPart(int part, int file, char* block, const RulePlan& plan);
  // The file's first line end, for I in a slice that does not open the text.
  void readFirstEnd(int file, char* block, const RulePlan& plan);
  // The file whole, checked by the first slice as one job checks it, where its lines
  // could not be kept apart.
  FileResult checkWhole(int index, int file, char* block, const RulePlan& plan,
                        const FileReport& report);
  void tell(int index, const Part& part);
  // Waits for the slices before `index`; false when one of them ends the text.
  bool awaitBefore(int index, std::int64_t& linesBefore);
  const EncodingSniffer* awaitSniffer(const RulePlan& plan);
  // The first slice is checked: the last may read its sniffer.
  void handSniffer();
  // A slice's bytes: from `begin`, a line's start, to `end`, after a LF (-1: the file's end).
  struct Range {
    int index;
    std::int64_t begin;
    std::int64_t end;
  };
  static bool numbersLater(const RulePlan& plan);
  enum class FirstCheck { checked, textEnded, startAgain };
  FirstCheck checkBeforeCounting(const Range& own, int file, char* block, const RulePlan& plan,
                                 const FileReport& report, FileOutcome& outcome);
  std::optional<FileResult> countThenCheck(const Range& own, int file, char* block,
                                           const RulePlan& plan, const FileReport& report,
                                           FileOutcome& outcome);
  FileResult checkCounted(const Range& own, int file, char* block, const RulePlan& plan,
                          const FileReport& report);
  bool checkOwnRange(const Range& range, std::int64_t linesBefore, int file, char* block,
                     const RulePlan& plan, const FileReport& report, FileOutcome& outcome);
  FileOutcome checkRange(const Range& range, std::int64_t linesBefore, int file, char* block,
                         const RulePlan& plan, const FileReport& report);
  bool endsWith(int range);
  bool givesUp(int index);
  bool takesOn(int range);

  std::string path_;
  std::int64_t size_;
  int count_;
  platform::Monitor monitor_;  // guards the parts, what was given up and `sniffed_`
  std::vector<Part> parts_;
  std::vector<bool> givenUp_;  // the slice gave its range up to the one before it
  std::vector<bool> closed_;   // the range's checker has ended: the next is no longer taken on
  // The first slice's, which the last one's hints read. Its check writes it all along:
  // on cache lines of its own, or the other slices' reads of the fields beside it stall.
  alignas(64) std::optional<EncodingSniffer> sniffer_;
  alignas(64) bool sniffed_ = false;
  // Under D: the lines of the file, and which parts a job has taken and ended.
  std::unique_ptr<SplitLines> lines_;
  std::vector<bool> partTaken_;
  int partsEnded_ = 0;
  bool partFailed_ = false;
  std::atomic<bool> repeatsMuch_{false};  // so many lines repeat that one job checks the file
  TextStart::FirstEnd firstEnd_ = TextStart::FirstEnd::unknown;
  // Of a dictionary: its .aff and plan, each range's count line and what its check
  // found, and line 1's copy.
  AffixFacts affix_;
  std::unique_ptr<RulePlan> dictionary_;
  bool planned_ = false;
  std::vector<RangeCount> rangeCounts_;
  std::vector<bool> rangeChecked_;
  std::vector<std::int64_t> nonEntries_;
  char* countLine_ = nullptr;
  Chunk countChunk_{nullptr, 0, false, true};
};

// True when the slices of a file can settle every verdict of the plan as one job does:
// each rule judges a line by itself, or is D, I or O over lines that are no dictionary's,
// or G, P or the count line over a dictionary's; a count alone too.
bool checksInSlices(const RulePlan& plan);
// The slices in which `jobs` jobs check a regular file of `size` bytes under the plan:
// 1 where a verdict depends on more than the line itself, or where the file is small.
int slicesOf(const RulePlan& plan, std::int64_t size, int jobs);
