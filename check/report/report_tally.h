// What --summary and --max-count add to any format: a printer in front of the format's
// own that counts each rule's lines per file and shows at most so many entries a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_printer.h"

class TallyingPrinter : public ReportPrinter {
 public:
  // `maxCount` < 0: no bound; `summary`: the counts end the run.
  TallyingPrinter(ReportPrinter& format, const Diagnostics& notes, bool summary,
                  std::int64_t maxCount)
      : ReportPrinter(format.out(), notes),
        format_(format),
        summary_(summary),
        maxCount_(maxCount) {}

  void fileStarts(const char* name, const char* path, InputEncoding encoding) override;
  // A later part of a file in slices: its counts are the part's, which the run's printer
  // adds to those of the parts before it.
  void fileContinues(const char* name, const char* path, InputEncoding encoding) override;
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held, const EntryFacts& facts) override;
  void notice(std::int64_t line, const char* message) override { format_.notice(line, message); }
  void total(std::int64_t lines) override;
  void failure(Failure failure, const char* reason) override { format_.failure(failure, reason); }
  void searchFailure(const char* pattern, const char* message) override {
    format_.searchFailure(pattern, message);
  }
  void encodingChosen(InputEncoding encoding) override { format_.encodingChosen(encoding); }
  void rewritten(const char* message) override { format_.rewritten(message); }
  // The format's own printer writes the counts.
  void summary(const char*, const RuleTally*, int, std::int64_t) override {}
  void runEnds() override;

  // Each file's counts, for the summary at the run's end; of the last part of a file in
  // slices, the part's alone.
  struct FileTally {
    std::string path;
    std::vector<RuleTally> rules;
    std::int64_t lines;
    bool continued = false;  // the file's parts before this one are counted apart
  };
  // The counts of the files printed so far, and of a part of a file whose total is not
  // printed yet.
  struct Counts {
    std::vector<FileTally> files;
    std::int64_t rules[64] = {};
    std::int64_t lines = 0;
    bool open = false;           // a part of a file ends the counts, with no total
    bool openContinued = false;  // and it is not the file's first part
    std::int64_t openRules[64] = {};
  };
  // Hands the counts on, where several printers print the files of one run: the run's
  // own printer adds them, in the order of the files, as though it had printed them.
  Counts takeCounts();
  void addCounts(Counts&& counts);

 private:
  void tellHidden();
  // Adds the counts of the file's parts before its last to its tally and the run's.
  void addEarlierParts(FileTally& file);

  ReportPrinter& format_;
  const bool summary_;
  const std::int64_t maxCount_;
  std::string path_;
  std::int64_t counts_[64] = {};  // this file's lines per rule
  std::int64_t shown_ = 0;        // this file's entries shown, the count line's aside
  std::int64_t hidden_ = 0;       // and those that the bound held back
  std::int64_t firstHidden_ = 0;
  bool open_ = false;       // a file or a part of it started, whose total is not printed
  bool continued_ = false;  // and it is a part after the file's first
  Counts run_;
  // Of the run's printer: the parts of a file before its last, not yet added to it.
  std::int64_t earlierParts_[64] = {};
};
