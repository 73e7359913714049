// Owns the order in which the jobs' transcripts go out: the step whose turn it is writes
// straight through; the others keep what they write until their turn comes.
#include "run_jobs.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/report/report_tally.h"
#include "check/walk/file_slices.h"
#include "platform/system.h"

namespace {

// A step's bytes past which its job waits for its turn, and the bytes of all steps past
// which no job takes a new one: the jobs' memory stays bounded, however much they print.
constexpr std::size_t transcriptBound = 1024 * 1024;
constexpr std::size_t keptBound = 4 * 1024 * 1024;
// The most steps that a job takes at once, and that the walk hands over at once: the
// lock that the jobs share is taken about once a step.
constexpr std::size_t stepsTaken = 16;
constexpr std::size_t stepsHanded = 32;
// The most steps that the walk hands over ahead of the one whose turn it is.
constexpr std::size_t stepsAhead = 1024;
// The files of a run whose size decides whether they are checked in slices.
constexpr std::size_t filesLookedAt = 256;

// What a step wrote before its turn: runs of bytes, each for one stream, and where it
// flushed its report, so that standard output goes out there as with one job and
// keeps its place among the messages of a stream that joins both.
struct Transcript {
  struct Run {
    bool toErrors;
    std::size_t length;
    bool flushes;  // a flush of the report, with no bytes
  };
  std::string bytes;
  std::vector<Run> runs;

  void add(bool toErrors, const char* data, std::size_t count) {
    if (count == 0) return;
    if (!runs.empty() && runs.back().toErrors == toErrors && !runs.back().flushes) {
      runs.back().length += count;
    } else {
      runs.push_back(Run{toErrors, count, false});
    }
    bytes.append(data, count);
  }
  void markFlush() {
    if (runs.empty() || !runs.back().flushes) runs.push_back(Run{false, 0, true});
  }
  void add(const Transcript& other) {
    const char* at = other.bytes.data();
    for (const Run& run : other.runs) {
      if (run.flushes) markFlush();
      add(run.toErrors, at, run.length);
      at += run.length;
    }
  }
};

struct Slot {
  RunStep step;
  StepKind kind = StepKind::any;
  bool done = false;
  bool flushes = false;  // it flushed before its turn: once the turn comes, all goes out
  Transcript kept;
  // Under --summary or --max-count: a step's counts are a kilobyte, which a run of many
  // small files would copy and clear for every step without them.
  std::unique_ptr<TallyingPrinter::Counts> counts;
};

}  // namespace

struct JobQueue {
  JobQueue(int jobs, const JobPrinting& printing, ReportOutput& out, TallyingPrinter* tallied,
           RunSteps& steps)
      : jobs(jobs),
        printing(printing),
        out(out),
        tallied(tallied),
        steps(steps),
        keepsOrder(platform::standardOutputIsTerminal()) {}

  void hand(std::vector<Slot>& handed);
  void work();
  std::size_t stepsToTake();
  void runSteps(Slot* const* taken, std::size_t count, std::size_t first);
  bool write(Slot& slot, std::size_t index, bool toErrors, const char* bytes, std::size_t count,
             bool flushesThrough);
  void advance();
  void finishSteps(Slot* const* taken, std::size_t count, std::size_t first, const Transcript& tail,
                   const FileResult& found);
  bool send(bool toErrors, const char* bytes, std::size_t count);
  bool send(const Transcript& transcript);
  bool flushOut();
  Slot& slotAt(std::size_t index) { return slots[index - base]; }
  std::size_t end() const { return base + slots.size(); }
  // What a job waits for: a step to take, its step's turn to write, or, for the walk,
  // the steps ahead of the turn to go out. Each has its own signal, so that a job that
  // ends a step wakes no job that would find nothing to do.
  enum Wait { forStep, forTurn, forRoom };
  bool stepIsReady() const;
  void await(Wait wait);
  void wake(Wait wait);
  void wakeAll();
  void wakeOneJob();
  void refuse();

  const int jobs;
  const JobPrinting printing;
  ReportOutput& out;
  TallyingPrinter* const tallied;
  RunSteps& steps;        // what the steps found goes there
  const bool keepsOrder;  // standard output is flushed before each message, as one job does

  platform::Monitor monitor;  // guards all below but `refused`
  std::deque<Slot> slots;     // those from `base` on; a slot's place stays as more are added
  std::size_t base = 0;
  std::size_t turn = 0;         // the step whose bytes go out now
  std::size_t next = 0;         // the first step that no job has taken
  std::size_t kept = 0;         // the bytes that the steps after the turn keep
  std::size_t waiting[3] = {};  // the jobs that wait for each signal
  bool closed = false;          // no step is to come
  bool sending = false;         // a job sends what the step at the turn kept; that step waits
  std::atomic<bool> refused{false};
  std::vector<platform::Thread*> threads;
  // The walk's own, which it hands over a few at a time.
  std::vector<Slot> pending;
  std::size_t added = 0;
  std::size_t looked = 0;  // the files whose size slicesOf() asked for
};

namespace {

// Where a step's report and messages go: through the queue while it runs, and its last
// flush into `tail`, which its end hands over with the lock that it takes anyway.
struct StepSink {
  JobQueue* queue;
  Slot* slot;
  std::size_t index;
  Transcript* tail = nullptr;
};

bool toTranscript(void* context, const char* bytes, std::size_t count) {
  StepSink& sink = *static_cast<StepSink*>(context);
  if (sink.tail == nullptr)
    return sink.queue->write(*sink.slot, sink.index, false, bytes, count, true);
  if (count > 0) sink.tail->add(false, bytes, count);
  return !sink.queue->refused.load();
}

void messageToTranscript(void* context, const char* bytes, std::size_t count) {
  StepSink& sink = *static_cast<StepSink*>(context);
  sink.queue->write(*sink.slot, sink.index, true, bytes, count, false);
}

void runJob(void* queue) {
  static_cast<JobQueue*>(queue)->work();
}

}  // namespace

// True when a job may take the next step: one is there, the steps after the turn keep
// few bytes, and a step that waits for all the others has the turn.
bool JobQueue::stepIsReady() const {
  return next < end() && kept <= keptBound &&
         (slots[next - base].kind != StepKind::afterAll || turn == next);
}

void JobQueue::await(Wait wait) {
  ++waiting[wait];
  monitor.wait(wait);
  --waiting[wait];
}

// Signals only when a job waits: mostly none does, and a signal costs every job a wake.
void JobQueue::wake(Wait wait) {
  if (waiting[wait] > 0) monitor.signalAll(wait);
}

// Wakes one job for the steps that are ready: a wake costs the waker microseconds, so
// the walk pays for one, and a job that takes steps and leaves some wakes the next.
void JobQueue::wakeOneJob() {
  if (waiting[forStep] > 0) monitor.signalOne(forStep);
}

void JobQueue::wakeAll() {
  wake(forStep);
  wake(forTurn);
  wake(forRoom);
}

void JobQueue::refuse() {
  refused.store(true);
  monitor.enter();
  wakeAll();
  monitor.leave();
}

// Only the job whose turn it is sends, so standard output and error take one at a time.
bool JobQueue::send(bool toErrors, const char* bytes, std::size_t count) {
  if (toErrors) {
    if (keepsOrder) out.flush();
    platform::writeStandardError(bytes, count);
  } else {
    out.bytes(bytes, count);
  }
  if (!out.failed()) return true;
  refuse();
  return false;
}

bool JobQueue::flushOut() {
  out.flush();
  if (!out.failed()) return true;
  refuse();
  return false;
}

bool JobQueue::send(const Transcript& transcript) {
  const char* at = transcript.bytes.data();
  for (const Transcript::Run& run : transcript.runs) {
    if (run.flushes ? !flushOut() : !send(run.toErrors, at, run.length)) return false;
    at += run.length;
  }
  return true;
}

// What a step writes while it runs goes straight out while it has the turn, and its
// report's flushes then reach standard output: it may be about to wait for a slow input,
// before which what is known goes out, as with one job.
bool JobQueue::write(Slot& slot, std::size_t index, bool toErrors, const char* bytes,
                     std::size_t count, bool flushesThrough) {
  monitor.enter();
  while (turn == index && sending && !refused.load()) await(forTurn);
  if (refused.load()) {
    monitor.leave();
    return false;
  }
  // A flush before the turn: once the turn comes, what the steps before sent goes out,
  // and this one's report up to the flush.
  if (count == 0 && (turn != index || !slot.kept.runs.empty())) {
    slot.kept.markFlush();
    if (turn != index) {
      slot.flushes = true;
      monitor.leave();
      return true;
    }
  }
  if (turn == index && slot.kept.runs.empty()) {
    monitor.leave();
    bool sent = send(toErrors, bytes, count);
    return sent && (!flushesThrough || flushOut());
  }
  slot.kept.add(toErrors, bytes, count);
  kept += count;
  if (turn != index && slot.kept.bytes.size() <= transcriptBound) {
    monitor.leave();
    return true;
  }
  while ((turn != index || sending) && !refused.load()) await(forTurn);
  Transcript own = std::move(slot.kept);
  slot.kept = Transcript();
  kept -= own.bytes.size();
  monitor.leave();
  return !refused.load() && send(own) && (!flushesThrough || flushOut());
}

// Sends what the steps from the turn on kept, with the monitor held on entry and on
// return, and hands the turn on past those that are done. A step not done yet has what
// it kept sent and flushed, as it may be waiting for a slow input; its job waits while
// this one sends, and a step that ends meanwhile is taken on in the next round.
void JobQueue::advance() {
  sending = true;
  for (;;) {
    std::vector<Transcript> sent;
    bool flushes = false;
    for (; turn < end(); ++turn) {
      Slot& at = slotAt(turn);
      if (!at.kept.runs.empty()) {
        kept -= at.kept.bytes.size();
        sent.push_back(std::move(at.kept));
        at.kept = Transcript();
        flushes = !at.done;
      }
      if (!at.done) {
        flushes = flushes || at.flushes;
        at.flushes = false;
        break;
      }
      if (at.counts != nullptr) tallied->addCounts(std::move(*at.counts));
    }
    for (; base < turn; ++base) slots.pop_front();
    if ((sent.empty() && !flushes) || refused.load()) break;
    monitor.leave();
    bool whole = true;
    for (const Transcript& transcript : sent) whole = whole && send(transcript);
    if (whole && flushes) flushOut();
    sent.clear();  // freed outside the lock
    monitor.enter();
  }
  sending = false;
}

// Marks the steps done, the first with their last bytes, and what they found; when the
// first has the turn and no job sends, sends them and those after them.
void JobQueue::finishSteps(Slot* const* taken, std::size_t count, std::size_t first,
                           const Transcript& tail, const FileResult& found) {
  monitor.enter();
  steps.reported = steps.reported || found.reported;
  steps.troubled = steps.troubled || found.troubled;
  taken[0]->kept.add(tail);
  kept += tail.bytes.size();
  for (std::size_t step = 0; step < count; ++step) taken[step]->done = true;
  // Only a turn that moves frees a job that waits: for its turn, for room, or for the
  // bytes kept to go out.
  if (turn == first && !sending) {
    advance();
    wakeAll();
  } else if (stepIsReady()) {
    wakeOneJob();
  }
  monitor.leave();
}

// Runs steps that follow one another, as one job would: one printer of the run's format
// prints them all into the first one's transcript, which holds their bytes in order.
void JobQueue::runSteps(Slot* const* taken, std::size_t count, std::size_t first) {
  Transcript tail;  // outlives the steps' output, whose end flushes once more
  StepSink sink{this, taken[0], first};
  ReportOutput stepOut(toTranscript, &sink);
  stepOut.stopsWith(&refused);
  stepOut.marksFlushes();
  Diagnostics notes(printing.quiet, messageToTranscript, &sink);
  if (keepsOrder) notes.keepsOrderWith(stepOut);
  PrinterStorage storage;
  ReportPrinter* format = makePrinter(printing.format, storage, stepOut, notes);
  TallyingPrinter counted(*format, notes, printing.summary, printing.maxCount);
  ReportPrinter& printer = tallied != nullptr ? static_cast<ReportPrinter&>(counted) : *format;
  FileResult found{false, false};
  // After a refused write no further file is opened; a slice runs all the same, since
  // the slices after it wait for its word, which it then gives at once.
  for (std::size_t step = 0; step < count; ++step) {
    if (refused.load() && taken[step]->kind != StepKind::alone) break;
    FileResult result = taken[step]->step(printer, notes);
    found.reported = found.reported || result.reported;
    found.troubled = found.troubled || result.troubled;
    taken[step]->step = nullptr;
  }
  sink.tail = &tail;
  stepOut.flush();
  if (tallied != nullptr) taken[0]->counts.reset(new TallyingPrinter::Counts(counted.takeCounts()));
  format->~ReportPrinter();
  finishSteps(taken, count, first, tail, found);
}

// How many steps from `next` on a job takes: a share of those waiting, fewer near the
// end so that the jobs end together, and a step that waits for all the others alone.
std::size_t JobQueue::stepsToTake() {
  std::size_t waitingSteps = end() - next;
  if (slotAt(next).kind == StepKind::alone) return 1;
  std::size_t count = waitingSteps / (2 * static_cast<std::size_t>(jobs));
  if (count > stepsTaken) count = stepsTaken;
  if (count == 0) count = 1;
  for (std::size_t taken = 1; taken < count; ++taken) {
    if (slotAt(next + taken).kind != StepKind::any) return taken;
  }
  return count;
}

void JobQueue::work() {
  monitor.enter();
  for (;;) {
    while (!refused.load() && !stepIsReady() && !(next == end() && closed)) await(forStep);
    if (refused.load() || next == end()) break;
    std::size_t first = next, count = stepsToTake();
    Slot* taken[stepsTaken];
    for (std::size_t step = 0; step < count; ++step) taken[step] = &slotAt(first + step);
    next += count;
    if (stepIsReady()) wakeOneJob();
    monitor.leave();
    runSteps(taken, count, first);
    monitor.enter();
  }
  monitor.leave();
}

void JobQueue::hand(std::vector<Slot>& handed) {
  monitor.enter();
  for (Slot& slot : handed) slots.push_back(std::move(slot));
  // The jobs start with the second step: one file needs none of them. The walk goes on
  // in its own thread, which checks files only where a job could not start.
  if (end() >= 2 && threads.empty()) {
    for (int job = 0; job < jobs; ++job) {
      platform::Thread* thread = platform::startThread(runJob, this);
      if (thread != nullptr) threads.push_back(thread);
    }
  }
  wakeOneJob();
  // The walk runs no further ahead of the turn than so many steps, so that the queue's
  // memory does not grow with the number of files; without another job it never waits.
  // Once it is that far ahead, it waits until half of them have gone out.
  if (!threads.empty() && end() - turn > stepsAhead) {
    while (end() - turn > stepsAhead / 2 && !refused.load()) await(forRoom);
  }
  monitor.leave();
  handed.clear();
}

StepsInJobs::StepsInJobs(int jobs, const JobPrinting& printing, ReportOutput& out,
                         TallyingPrinter* tallied)
    : queue_(new JobQueue(jobs, printing, out, tallied, *this)) {}

StepsInJobs::~StepsInJobs() {
  finish();
  delete queue_;
}

// The first two steps go over at once, so that the jobs start; the others a few at a time.
void StepsInJobs::add(RunStep step, StepKind kind) {
  JobQueue& queue = *queue_;
  queue.pending.emplace_back();
  queue.pending.back().step = std::move(step);
  queue.pending.back().kind = kind;
  ++queue.added;
  if (queue.added <= 2 || queue.pending.size() >= stepsHanded) queue.hand(queue.pending);
}

// Only the first files of a run are looked at: a run of many files keeps the jobs busy
// without slices, and a look costs a system call.
int StepsInJobs::slicesOf(const char* path, const RulePlan& plan, std::int64_t& size) {
  JobQueue& queue = *queue_;
  // --max-count counts a file's entries in one printer; --summary adds its slices' counts.
  if ((queue.tallied != nullptr && queue.printing.maxCount >= 0) || queue.looked >= filesLookedAt ||
      queue.jobs < 2 || !checksInSlices(plan))
    return 1;
  ++queue.looked;
  platform::FileIdentity identity;
  if (!platform::identityOfPath(path, identity) || !identity.regular ||
      platform::isStandardOutput(path))
    return 1;
  size = identity.size;
  return ::slicesOf(plan, size, queue.jobs);
}

bool StepsInJobs::stopped() const {
  return queue_->refused.load();
}

void StepsInJobs::finish() {
  JobQueue& queue = *queue_;
  if (!queue.pending.empty()) queue.hand(queue.pending);
  queue.monitor.enter();
  bool finished = queue.closed && queue.threads.empty();
  queue.closed = true;
  queue.wake(JobQueue::forStep);
  queue.monitor.leave();
  if (finished) return;
  if (queue.threads.size() < static_cast<std::size_t>(queue.jobs)) queue.work();
  for (platform::Thread* thread : queue.threads) platform::joinThread(thread);
  queue.threads.clear();
}

int jobsToRun(int jobs) {
  if (jobs > 0) return jobs;
  int processors = platform::processorCount();
  return processors < defaultJobs ? processors : defaultJobs;
}
