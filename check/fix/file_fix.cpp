// Owns the order of --fix and --diff for one file: the check as it was, then the mends,
// and the failures that leave a file as it is.
#include "file_fix.h"

#include <cerrno>
#include <cstring>

#include "check/core/digits.h"
#include "line_mender.h"
#include "mended_file.h"
#include "unified_diff.h"

namespace {

// Stands in front of the format's printer: notes the findings that no mend makes, and
// with --diff passes on only those.
class UnmendedFindings : public ReportPrinter {
 public:
  UnmendedFindings(ReportPrinter& format, const Diagnostics& notes, MendRun& run, RuleSet mended)
      : ReportPrinter(format.out(), notes), format_(format), run_(run), mended_(mended) {}

  void fileStarts(const char* name, const char* path, InputEncoding encoding) override {
    encoding_ = encoding;
    format_.fileStarts(name, path, encoding);
  }
  void entry(std::int64_t line, const Chunk& chunk, RuleSet held,
             const EntryFacts& facts) override {
    RuleSet unmended = held & ~mended_;
    constexpr RuleSet encoding = ruleBit(ruleIndex('V'));
    bool encodes = (held & mended_ & encoding) != 0;
    if (encodes && !(chunk.completesLine && mendsEncoding(chunk.text, chunk.textLength, encoding_)))
      unmended |= encoding;
    run_.unmended = run_.unmended || unmended != 0;
    notesCopies(line, chunk, held, encodes && (unmended & encoding) == 0);
    if (run_.mode != MendMode::diff) return format_.entry(line, chunk, held, facts);
    if (unmended != 0) format_.entry(line, chunk, unmended, facts);
  }
  // Keeps D's lines, which the mends take as they are while no mend changes a text.
  void notesCopies(std::int64_t line, const Chunk& chunk, RuleSet held, bool encodes) {
    // Found once, by the compiler: an entry costs no look through the table of rules.
    constexpr RuleSet copies = ruleBit(ruleIndex('D'));
    constexpr RuleSet texts =
        ruleBit(ruleIndex('T')) | ruleBit(ruleIndex('W')) | ruleBit(ruleIndex('B'));
    constexpr RuleSet ends =
        ruleBit(ruleIndex('N')) | ruleBit(ruleIndex('I')) | ruleBit(ruleIndex('F'));
    if ((held & copies) != 0) run_.copies.push_back(line);
    // A CR before a line end that becomes LF goes with it.
    bool crBeforeEnd = chunk.textLength > 0 && chunk.text[chunk.textLength - 1] == '\r';
    if (encodes || (held & mended_ & texts) != 0 || ((held & mended_ & ends) != 0 && crBeforeEnd))
      run_.textMended = true;
  }
  void notice(std::int64_t line, const char* message) override { format_.notice(line, message); }
  void total(std::int64_t lines) override { format_.total(lines); }
  void failure(Failure failure, const char* reason) override { format_.failure(failure, reason); }
  void encodingChosen(InputEncoding encoding) override {
    encoding_ = encoding;
    format_.encodingChosen(encoding);
  }
  void rewritten(const char* message) override { format_.rewritten(message); }
  void summary(const char*, const RuleTally*, int, std::int64_t) override {}
  void runEnds() override {}

 private:
  ReportPrinter& format_;
  MendRun& run_;
  const RuleSet mended_;
  InputEncoding encoding_ = InputEncoding::Classic1251;
};

// A file read from an offset on, so that the mends can read it again from its start.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(int file) : file_(file) {}
  long read(char* into, std::size_t capacity) override {
    long got = platform::readBytesAt(file_, into, capacity, at_);
    if (got < 0) error_ = errno;
    if (got > 0) at_ += got;
    return got < 0 ? -1 : got;
  }
  int errorNumber() const override { return error_; }

 private:
  int file_;
  std::int64_t at_ = 0;
  int error_ = 0;
};

// Takes lines and keeps nothing: the first pass, which counts a dictionary's entries.
class NoSink : public MendSink {
 public:
  bool line(LineBytes, LineBytes, bool) override { return true; }
  bool unchanged(const char*, std::size_t, std::int64_t) override { return true; }
};

// Hands the source's lines to the mender; false when the mends stopped, with `reason`
// where they know one, else null: the sink's own.
bool runMends(ByteSource& source, LineMender& mender, const char*& reason) {
  int readError = 0;
  reason = nullptr;
  if (mendSource(source, mender, readError)) return true;
  if (mender.refusal() != nullptr) {
    reason = mender.refusal();
  } else if (readError != 0) {
    reason = platform::errorText(readError);
  } else if (mender.outOfMemory()) {
    reason = "not enough memory";
  }
  return false;
}

// Gives the mender D's verdicts from the check where they stand: everywhere when no mend
// changes a line's text, else, outside a dictionary, for the lines whose texts are none
// of the changed ones, which `changed` holds.
void tellCopies(LineMender& mender, const MendRules& rules, const MendReading& reading,
                const MendRun& run, const ChangedTexts* changed) {
  if (!rules.duplicates || (run.textMended && (reading.dictionary || changed == nullptr))) return;
  mender.knowCopies(run.copies.data(), run.copies.size());
  if (run.textMended) mender.knowChanges(changed);
}

// The first pass where mends change texts: the texts of the lines changed, before and
// after; false with the reason when it stopped.
bool collectChanges(int file, const MendRules& rules, const MendReading& reading,
                    ChangedTexts& changed, const char*& reason) {
  MendRules textsOnly = rules;
  textsOnly.duplicates = false;
  NoSink none;
  LineMender mender(textsOnly, reading, none);
  mender.collectChanges(&changed);
  FileBytes source(file);
  bool ran = runMends(source, mender, reason);
  changed.seal();
  return ran;
}

// The number of entries that the mended dictionary holds, or -1 for a list that is no
// dictionary; false with the reason when the first pass stopped.
bool countEntries(int file, const MendRules& rules, const MendReading& reading, const MendRun& run,
                  std::int64_t& count, const char*& reason) {
  count = -1;
  if (!reading.dictionary || !rules.countLine) return true;
  NoSink none;
  LineMender mender(rules, reading, none);
  tellCopies(mender, rules, reading, run, nullptr);
  FileBytes source(file);
  bool ran = runMends(source, mender, reason);
  count = mender.entries();
  return ran;
}

// The run of the mends over the file into the sink; false when they stopped, with the
// reason where the mends know one, else null: the sink's own.
bool mendInto(int file, const MendRules& rules, const MendReading& reading, const MendRun& run,
              MendSink& sink, const char*& reason) {
  std::int64_t count;
  if (!countEntries(file, rules, reading, run, count, reason)) return false;
  ChangedTexts changed;
  bool collects = rules.duplicates && run.textMended && !reading.dictionary;
  if (collects && !collectChanges(file, rules, reading, changed, reason)) return false;
  LineMender mender(rules, reading, sink, count);
  tellCopies(mender, rules, reading, run, collects ? &changed : nullptr);
  FileBytes source(file);
  return runMends(source, mender, reason);
}

// Why a file cannot be mended safely before it is read, or null: a diff is shown of
// any file that can be read twice.
const char* whyNotRewritable(const platform::FileIdentity& identity, MendMode mode, char* into,
                             std::size_t capacity) {
  if (!identity.regular) return "it is no regular file";
  if (identity.links <= 1 || mode == MendMode::diff) return nullptr;
  char count[24];
  *formatNumber(count, static_cast<std::int64_t>(identity.links), 0) = '\0';
  into[Diagnostics::join({"it has ", count, " hard links, which a new file would part"}, into,
                         capacity - 1)] = '\0';
  return into;
}

bool wasWritten(const MendRun& run, const platform::FileIdentity& identity) {
  for (const platform::FileIdentity& written : run.written) {
    if (written.isSameAs(identity)) return true;
  }
  return false;
}

// The notice of a file written anew: how many of its lines changed, went and came.
void tellRewritten(const char* path, const MendedFile& mended, ReportPrinter& printer,
                   const Diagnostics& notes) {
  char changed[24], removed[24], added[24];
  *formatNumber(changed, mended.changedLines(), 0) = '\0';
  *formatNumber(removed, mended.removedLines(), 0) = '\0';
  *formatNumber(added, mended.addedLines(), 0) = '\0';
  char message[256];
  message[Diagnostics::join({"rewritten with its faults mended: ", changed, " line(s) changed, ",
                             removed, " removed, ", added, " added"},
                            message, sizeof message - 1)] = '\0';
  notes.notice({path, ": ", message});
  printer.rewritten(message);
}

// Copies a failure that its writer's end takes with it into `into`.
const char* keptFailure(const char* failure, char* into, std::size_t capacity) {
  into[Diagnostics::join({failure}, into, capacity - 1)] = '\0';
  return into;
}

// Mends the open file and puts the mended text in its place; the failure, in `into`,
// or null. The original is closed before the rename, and `file` is then -1.
const char* rewrite(const char* path, const char* target, int& file,
                    const platform::FileIdentity& identity, const MendRules& rules,
                    const MendReading& reading, ReportPrinter& printer, const Diagnostics& notes,
                    MendRun& run, char* into, std::size_t capacity) {
  MendedFile mended(target, file, identity);
  const char* reason = nullptr;
  if (!mendInto(file, rules, reading, run, mended, reason)) {
    if (mended.failure() != nullptr) return keptFailure(mended.failure(), into, capacity);
    return reason != nullptr ? reason : "not enough memory";
  }
  if (!mended.changedAny()) return nullptr;
  platform::FileIdentity written;
  if (!mended.finishWriting(written)) return keptFailure(mended.failure(), into, capacity);
  platform::closeFile(file);
  file = -1;
  if (!mended.replaceOriginal()) return keptFailure(mended.failure(), into, capacity);
  run.written.push_back(written);
  tellRewritten(path, mended, printer, notes);
  return nullptr;
}

// Mends the file at `path` after its check; the reason it was left as it is, or null.
const char* mendChecked(const char* path, const MendRules& rules, const MendReading& reading,
                        ReportPrinter& printer, const Diagnostics& notes, MendRun& run,
                        char* reason, std::size_t capacity) {
  // A link is followed: the file it leads to is rewritten in its own folder.
  char target[4096];
  if (!platform::followLinks(path, target, sizeof target)) return platform::errorText(errno);
  int file = platform::openForReading(target);
  if (file < 0) return platform::errorText(errno);
  platform::FileIdentity identity;
  const char* failure = nullptr;
  if (!platform::identityOfOpenFile(file, identity)) {
    failure = platform::errorText(errno);
  } else if ((failure = whyNotRewritable(identity, run.mode, reason, capacity)) == nullptr &&
             !wasWritten(run, identity)) {
    if (run.mode == MendMode::diff) {
      UnifiedDiff diff(*run.diffOut, path);
      if (mendInto(file, rules, reading, run, diff, failure))
        run.pending = diff.finish() || run.pending;
    } else {
      failure = rewrite(path, target, file, identity, rules, reading, printer, notes, run, reason,
                        capacity);
    }
  }
  if (file >= 0) platform::closeFile(file);
  return failure;
}

}  // namespace

FileResult mendFile(const char* name, const char* path, const RulePlan& plan,
                    ReportPrinter& printer, const Diagnostics& notes, const ShortReadFolder& folder,
                    MendRun& run) {
  MendRules rules = mendsOf(plan.switchedOn());
  run.copies.clear();
  run.textMended = false;
  UnmendedFindings findings(printer, notes, run, mendedRules() & plan.switchedOn());
  FileResult checked = checkFile(name, path, plan, findings, notes, folder);
  if (checked.troubled || printer.out().failed() || !rules.any()) return checked;
  MendReading reading{checked.encoding, plan.readsDictionary(), checked.flags};
  char reason[256];
  const char* failure =
      mendChecked(path, rules, reading, findings, notes, run, reason, sizeof reason);
  if (failure == nullptr) return checked;
  printer.failure(Failure::notRewritten, failure);
  checked.troubled = true;
  return checked;
}

namespace {

// Takes the mended lines to an output as they come: a filter's.
class FilterSink : public MendSink {
 public:
  explicit FilterSink(ReportOutput& out) : out_(out) {}
  bool line(LineBytes, LineBytes after, bool) override {
    if (after.bytes != nullptr) out_.bytes(after.bytes, after.length);
    return !out_.failed();
  }
  bool unchanged(const char* bytes, std::size_t length, std::int64_t) override {
    out_.bytes(bytes, length);
    return !out_.failed();
  }

 private:
  ReportOutput& out_;
};

// Reads all of standard input into `text`; the error number of a read that failed, or 0.
int readAllInput(LineBuffer& text, std::size_t& length) {
  constexpr std::size_t step = 1 << 20;
  int input = platform::standardInput();
  length = 0;
  for (;;) {
    char* into = text.room(length + step);
    if (into == nullptr) return ENOMEM;
    long got = platform::readBytes(input, into + length, step);
    if (got == platform::readWouldWait) {
      if (!platform::awaitInput(input)) return errno;
      continue;
    }
    if (got < 0) return errno;
    if (got == 0) return 0;
    length += static_cast<std::size_t>(got);
  }
}

}  // namespace

FileResult mendStandardInput(const RulePlan& plan, ReportOutput& out, const Diagnostics& notes) {
  // Read whole: a dictionary's count needs a first pass, auto a look at the lines, and a
  // text that cannot be mended goes out as it came.
  LineBuffer text;
  std::size_t length = 0;
  if (int error = readAllInput(text, length)) {
    notes.error({standardInputName, ": not mended: ", platform::errorText(error)});
    return FileResult{false, true};
  }
  MendReading reading{plan.encoding(), plan.readsDictionary(), plan.flags()};
  if (plan.choosesEncoding()) reading.encoding = encodingOfText(text.data(), length);
  MendRules rules = mendsOf(plan.switchedOn());
  NoSink none;
  LineMender first(rules, reading, none);
  BytesSource firstSource(text.data(), length);
  const char* reason;
  if (!runMends(firstSource, first, reason)) {
    out.bytes(text.data(), length);
    notes.error(
        {standardInputName, ": not mended: ", reason != nullptr ? reason : "not enough memory"});
    return FileResult{false, true};
  }
  FilterSink sink(out);
  LineMender mender(rules, reading, sink, first.entries());
  BytesSource source(text.data(), length);
  runMends(source, mender, reason);
  return FileResult{false, false};
}
