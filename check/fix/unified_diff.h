// --diff: the mends of a file as a unified diff, which patch -p1 applies to give exactly
// what --fix writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/report/report_output.h"
#include "line_mender.h"

// Takes the mended lines of one file and writes the hunks of its changes, with three
// lines of context, under "--- a/PATH" and "+++ b/PATH".
class UnifiedDiff : public MendSink {
 public:
  UnifiedDiff(ReportOutput& out, const char* path) : out_(out), path_(path) {}
  bool line(LineBytes before, LineBytes after, bool changed) override;
  // Writes the last hunk; true when the file had a change.
  bool finish();

 private:
  static constexpr std::size_t context = 3;
  struct DiffLine {
    char mark;  // ' ', '-' or '+'
    std::string bytes;
  };
  void keep(LineBytes line);
  void takeAdded();
  void startHunk();
  void closeHunk(std::size_t trailing);
  void putLine(const DiffLine& line);

  ReportOutput& out_;
  const char* path_;
  bool headerWritten_ = false;
  std::int64_t oldLine_ = 0;  // lines of the original and the mended file so far
  std::int64_t newLine_ = 0;
  std::vector<std::string> before_;  // up to `context` kept lines before any hunk
  bool inHunk_ = false;
  std::int64_t hunkOld_ = 0;  // the first lines of the open hunk
  std::int64_t hunkNew_ = 0;
  std::vector<DiffLine> hunk_;
  std::vector<DiffLine> added_;  // the new lines of the run of changes going on
  std::size_t keptSinceChange_ = 0;
};
