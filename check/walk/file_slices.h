// A large regular file checked by several jobs, a slice each: the lines that start in
// its Nth part. Each slice counts its lines first, then checks them, numbered as one job
// numbers them, once the slices before it have counted theirs. A 0x1A that ends the text
// in a slice makes that slice the file's last: the slices after it print nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoding_sniffer.h"
#include "line_checker.h"
#include "platform/system.h"

class FileSlices {
 public:
  FileSlices(const char* path, std::int64_t size, int count, InputEncoding encoding,
             ReportFormat format);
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

  std::int64_t boundary(int index, int file, char* block) const;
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
  ReportFormat format_;
  platform::Monitor monitor_;  // guards the parts, what was given up and `sniffed_`
  std::vector<Part> parts_;
  std::vector<bool> givenUp_;  // the slice gave its range up to the one before it
  std::vector<bool> closed_;   // the range's checker has ended: the next is no longer taken on
  EncodingSniffer sniffer_;    // the first slice's, which the last one's hints read
  bool sniffed_ = false;
};

// True when every rule of the plan judges a line by itself, so that a file's slices
// may be checked apart.
bool judgesLinesAlone(const RulePlan& plan);
// The slices in which `jobs` jobs check a regular file of `size` bytes under the plan:
// 1 where a verdict depends on more than the line itself, or where the file is small.
int slicesOf(const RulePlan& plan, std::int64_t size, int jobs);
