// Owns the order in which the jobs' transcripts go out: the step whose turn it is writes
// straight through; the others keep what they write until their turn comes.
#include "run_jobs.h"

#include <atomic>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "check/report/report_tally.h"
#include "platform/system.h"

namespace {

// A step's bytes past which its job waits for its turn, and the bytes of all steps past
// which no job takes a new one: the jobs' memory stays bounded, however much they print.
constexpr std::size_t transcriptBound = 1024 * 1024;
constexpr std::size_t keptBound = 4 * 1024 * 1024;

// What a step wrote before its turn: runs of bytes, each for one stream.
struct Transcript {
  struct Run {
    bool toErrors;
    std::size_t length;
  };
  std::string bytes;
  std::vector<Run> runs;

  void add(bool toErrors, const char* data, std::size_t count) {
    if (!runs.empty() && runs.back().toErrors == toErrors) {
      runs.back().length += count;
    } else {
      runs.push_back(Run{toErrors, count});
    }
    bytes.append(data, count);
  }
};

struct Slot {
  RunStep step;
  bool afterAll = false;
  bool done = false;
  bool flushes = false;  // it flushed before its turn: once the turn comes, all goes out
  Transcript kept;
  TallyingPrinter::Counts counts;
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

  void add(RunStep step, bool afterAll);
  void work();
  void runStep(Slot& slot, std::size_t index);
  bool write(Slot& slot, std::size_t index, bool toErrors, const char* bytes, std::size_t count,
             bool ending);
  void sendKept(Slot& slot);
  void finishStep(Slot& slot, std::size_t index);
  bool send(bool toErrors, const char* bytes, std::size_t count);
  bool send(const Transcript& transcript);
  bool flushOut();
  Slot& slotAt(std::size_t index) { return slots[index - base]; }
  std::size_t end() const { return base + slots.size(); }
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
  std::size_t turn = 0;  // the step whose bytes go out now
  std::size_t next = 0;  // the first step that no job has taken
  std::size_t kept = 0;  // the bytes that the steps after the turn keep
  bool closed = false;   // no step is to come
  bool sending = false;  // a job sends what the step at the turn kept; that step waits
  std::atomic<bool> refused{false};
  std::vector<platform::Thread*> threads;
};

namespace {

struct StepSink {
  JobQueue* queue;
  Slot* slot;
  std::size_t index;
  bool ending = false;  // the step's last flush, which need not reach standard output yet
};

bool toTranscript(void* context, const char* bytes, std::size_t count) {
  StepSink& sink = *static_cast<StepSink*>(context);
  return sink.queue->write(*sink.slot, sink.index, false, bytes, count, sink.ending);
}

void messageToTranscript(void* context, const char* bytes, std::size_t count) {
  StepSink& sink = *static_cast<StepSink*>(context);
  sink.queue->write(*sink.slot, sink.index, true, bytes, count, true);
}

void runJob(void* queue) {
  static_cast<JobQueue*>(queue)->work();
}

}  // namespace

void JobQueue::refuse() {
  refused.store(true);
  monitor.enter();
  monitor.signalAll();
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
    if (!send(run.toErrors, at, run.length)) return false;
    at += run.length;
  }
  return true;
}

// A step's flush before its end goes straight out while it has the turn: it may be about
// to wait for a slow input, before which what is known goes out, as with one job.
bool JobQueue::write(Slot& slot, std::size_t index, bool toErrors, const char* bytes,
                     std::size_t count, bool ending) {
  if (count == 0 && ending) return !refused.load();
  monitor.enter();
  while (turn == index && sending && !refused.load()) monitor.wait();
  if (refused.load()) {
    monitor.leave();
    return false;
  }
  // A flush with nothing new before the turn: once the turn comes, what the steps
  // before sent goes out.
  if (turn != index && count == 0) {
    slot.flushes = true;
    monitor.leave();
    return true;
  }
  if (turn == index && slot.kept.runs.empty()) {
    monitor.leave();
    bool sent = send(toErrors, bytes, count);
    return sent && (ending || flushOut());
  }
  slot.kept.add(toErrors, bytes, count);
  kept += count;
  if (turn != index && slot.kept.bytes.size() <= transcriptBound) {
    monitor.leave();
    return true;
  }
  while ((turn != index || sending) && !refused.load()) monitor.wait();
  Transcript own = std::move(slot.kept);
  slot.kept = Transcript();
  kept -= own.bytes.size();
  monitor.leave();
  return !refused.load() && send(own);
}

// Sends what the step at the turn kept, with the monitor held on entry and on return; a
// step not done yet has its bytes flushed, as it may be waiting for a slow input.
void JobQueue::sendKept(Slot& slot) {
  Transcript own = std::move(slot.kept);
  slot.kept = Transcript();
  kept -= own.bytes.size();
  bool done = slot.done, flushes = !done && (slot.flushes || !own.runs.empty());
  slot.flushes = false;
  if (done && tallied != nullptr) tallied->addCounts(std::move(slot.counts));
  if ((own.runs.empty() && !flushes) || refused.load()) return;
  sending = true;
  monitor.leave();
  if (send(own) && flushes) flushOut();
  monitor.enter();
  sending = false;
}

// Marks the step done; when it had the turn, sends the steps after it that are done, and
// hands the turn on to the first that is not, with what it kept so far.
void JobQueue::finishStep(Slot& slot, std::size_t index) {
  monitor.enter();
  // Another job may be sending what this step kept before its turn.
  while (sending) monitor.wait();
  slot.done = true;
  if (turn == index) {
    while (turn < end()) {
      Slot& at = slotAt(turn);
      sendKept(at);
      if (!at.done) break;
      ++turn;
      for (; base < turn; ++base) slots.pop_front();
    }
  }
  monitor.signalAll();
  monitor.leave();
}

// Prints the step into its transcript, through a printer of the run's format of its own.
void JobQueue::runStep(Slot& slot, std::size_t index) {
  StepSink sink{this, &slot, index};
  ReportOutput stepOut(toTranscript, &sink);
  stepOut.stopsWith(&refused);
  stepOut.offersEmptyFlushes();
  Diagnostics notes(printing.quiet, messageToTranscript, &sink);
  notes.keepsOrderWith(stepOut);
  PrinterStorage storage;
  ReportPrinter* format = makePrinter(printing.format, storage, stepOut, notes);
  TallyingPrinter counted(*format, notes, printing.summary, printing.maxCount);
  bool counts = tallied != nullptr;
  FileResult result = slot.step(counts ? static_cast<ReportPrinter&>(counted) : *format, notes);
  sink.ending = true;
  stepOut.flush();
  if (counts) slot.counts = counted.takeCounts();
  format->~ReportPrinter();
  slot.step = nullptr;
  monitor.enter();
  steps.reported = steps.reported || result.reported;
  steps.troubled = steps.troubled || result.troubled;
  monitor.leave();
  finishStep(slot, index);
}

void JobQueue::work() {
  monitor.enter();
  for (;;) {
    while (!refused.load() && ((next == end() && !closed) || kept > keptBound ||
                               (next < end() && slotAt(next).afterAll && turn != next)))
      monitor.wait();
    if (refused.load() || next == end()) break;
    std::size_t index = next++;
    Slot& slot = slotAt(index);
    monitor.leave();
    runStep(slot, index);
    monitor.enter();
  }
  monitor.leave();
}

void JobQueue::add(RunStep step, bool afterAll) {
  monitor.enter();
  slots.emplace_back();
  slots.back().step = std::move(step);
  slots.back().afterAll = afterAll;
  // The other jobs start with the second step: one file needs none of them.
  if (slots.size() + base >= 2 && threads.empty()) {
    for (int job = 1; job < jobs; ++job) {
      platform::Thread* thread = platform::startThread(runJob, this);
      if (thread != nullptr) threads.push_back(thread);
    }
  }
  monitor.signalAll();
  monitor.leave();
}

StepsInJobs::StepsInJobs(int jobs, const JobPrinting& printing, ReportOutput& out,
                         TallyingPrinter* tallied)
    : queue_(new JobQueue(jobs, printing, out, tallied, *this)) {}

StepsInJobs::~StepsInJobs() {
  finish();
  delete queue_;
}

void StepsInJobs::add(RunStep step, bool afterAll) {
  queue_->add(std::move(step), afterAll);
}

bool StepsInJobs::stopped() const {
  return queue_->refused.load();
}

void StepsInJobs::finish() {
  JobQueue& queue = *queue_;
  queue.monitor.enter();
  bool finished = queue.closed && queue.threads.empty();
  queue.closed = true;
  queue.monitor.signalAll();
  queue.monitor.leave();
  if (finished) return;
  queue.work();
  for (platform::Thread* thread : queue.threads) platform::joinThread(thread);
  queue.threads.clear();
}

int jobsToRun(int jobs) {
  if (jobs > 0) return jobs;
  int processors = platform::processorCount();
  return processors < defaultJobs ? processors : defaultJobs;
}
