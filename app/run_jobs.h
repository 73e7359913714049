// The steps of a run, each the check of a file or a message about a pattern: run one
// after the other, or by several jobs at a time, whose report and messages go out in the
// order of the steps, byte for byte as one job sends them.
#pragma once

#include <functional>

#include "check/report/format_table.h"
#include "check/report/report_tally.h"
#include "check/walk/line_checker.h"

// The most jobs that --jobs takes, and the most that the processors choose by default.
constexpr int maxJobs = 64;
constexpr int defaultJobs = 8;

// One step: it writes to the printer and the messages that it is given, and says what
// it found.
using RunStep = std::function<FileResult(ReportPrinter& printer, const Diagnostics& notes)>;

// How a job takes a step: with those that follow it, once the steps before it have ended
// (as the readers of standard input must), or alone (a slice of a file that the other
// jobs check beside it).
enum class StepKind { any, afterAll, alone };

// Where the walk over the patterns hands its steps, in the order of the report.
class RunSteps {
 public:
  virtual ~RunSteps() = default;
  virtual void add(RunStep step, StepKind kind = StepKind::any) = 0;
  // True once the report cannot be written: no further file is to be opened.
  virtual bool stopped() const = 0;
  // The slices in which the jobs check the file at `path` under the plan, with its
  // size: 1 but where several jobs can share it.
  virtual int slicesOf(const char* /*path*/, const RulePlan& /*plan*/, std::int64_t& /*size*/) {
    return 1;
  }
  // What the steps found so far; after finish(), all of them.
  bool reported = false;
  bool troubled = false;

 protected:
  void take(const FileResult& result) {
    reported = reported || result.reported;
    troubled = troubled || result.troubled;
  }
};

// Runs each step at once, with the run's own printer.
class StepsInPlace : public RunSteps {
 public:
  StepsInPlace(ReportPrinter& printer, const Diagnostics& notes)
      : printer_(printer), notes_(notes) {}
  void add(RunStep step, StepKind = StepKind::any) override { take(step(printer_, notes_)); }
  bool stopped() const override { return printer_.out().failed(); }

 private:
  ReportPrinter& printer_;
  const Diagnostics& notes_;
};

// How each job prints: the run's format, its messages and what stands in front of it.
struct JobPrinting {
  ReportFormat format;
  bool quiet;
  bool summary;
  std::int64_t maxCount;  // < 0: no bound
};

struct JobQueue;

// Runs the steps on `jobs` threads of their own, which start with the second step, while
// the caller adds them; on the caller's own once it has added the last, where one step
// is all or fewer threads could start. Each step prints into a transcript of its own,
// which goes out once the steps before it have, and meanwhile is kept up to a bound,
// past which its job waits.
class StepsInJobs : public RunSteps {
 public:
  // `tallied`, when not null, takes each step's counts for the run's summary.
  StepsInJobs(int jobs, const JobPrinting& printing, ReportOutput& out, TallyingPrinter* tallied);
  ~StepsInJobs() override;
  StepsInJobs(const StepsInJobs&) = delete;
  StepsInJobs& operator=(const StepsInJobs&) = delete;

  void add(RunStep step, StepKind kind = StepKind::any) override;
  bool stopped() const override;
  int slicesOf(const char* path, const RulePlan& plan, std::int64_t& size) override;
  // Runs the steps left and waits for every job; their report has then gone out.
  void finish();

 private:
  JobQueue* queue_;
};

// The number of jobs that the settings ask for: `jobs`, or with 0 one a processor, up
// to defaultJobs.
int jobsToRun(int jobs);
