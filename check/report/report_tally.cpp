// Owns the counts of --summary and the bound of --max-count.
#include "report_tally.h"

#include "check/core/bytes.h"
#include "check/core/digits.h"

void TallyingPrinter::fileStarts(const char* name, const char* path, InputEncoding encoding) {
  path_ = path;
  for (std::int64_t& count : counts_) count = 0;
  shown_ = hidden_ = firstHidden_ = 0;
  open_ = true;
  continued_ = false;
  format_.fileStarts(name, path, encoding);
}

// Leaves shown_, hidden_ and firstHidden_ as they stand; only fileStarts sets them back to zero.
void TallyingPrinter::fileContinues(const char* name, const char* path, InputEncoding encoding) {
  path_ = path;
  for (std::int64_t& count : counts_) count = 0;
  open_ = continued_ = true;
  format_.fileContinues(name, path, encoding);
}

void TallyingPrinter::entry(std::int64_t line, const Chunk& chunk, RuleSet held,
                            const EntryFacts& facts) {
  // Each pass clears the lowest set bit, so a held of binary 1010 counts one line for rule 1 and
  // one for rule 3. This comes before the bound, so entries held back still count in the summary.
  for (RuleSet rules = held; rules != 0; rules &= rules - 1) ++counts_[lowestBit(rules)];
  // The count line's entry is the file's, not one of its lines'.
  bool countLine = (held & ruleBit(countRule)) != 0;
  if (!countLine && maxCount_ >= 0 && shown_ >= maxCount_) {
    // With a bound of 2, the third entry finds shown_ at 2 and sets firstHidden_; later ones only
    // raise hidden_.
    if (hidden_++ == 0) firstHidden_ = line;
    return;
  }
  if (!countLine) ++shown_;
  format_.entry(line, chunk, held, facts);
}

// Says once how many entries the bound held back.
void TallyingPrinter::tellHidden() {
  if (hidden_ == 0) return;
  char count[24], bound[24];
  *formatNumber(count, hidden_, 0) = '\0';
  *formatNumber(bound, maxCount_, 0) = '\0';
  char message[160];
  message[Diagnostics::join({count, " more entries not shown, past --max-count=", bound}, message,
                            sizeof message - 1)] = '\0';
  format_.notice(firstHidden_, message);
  notes_.hint({path_.c_str(), ": ", message});
}

void TallyingPrinter::total(std::int64_t lines) {
  // Must precede the format's total, so that the notice still falls within the file's report.
  tellHidden();
  format_.total(lines);
  if (!summary_) return;
  open_ = false;
  FileTally file{path_, {}, lines, continued_};
  for (int rule = 0; rule < ruleCount; ++rule) {
    // Rules without a line get no row, so the list is sparse and in rising rule order.
    if (counts_[rule] == 0) continue;
    file.rules.push_back(RuleTally{rule, counts_[rule]});
    run_.rules[rule] += counts_[rule];
  }
  run_.lines += lines;
  run_.files.push_back(std::move(file));
}

void TallyingPrinter::runEnds() {
  format_.runEnds();
  if (!summary_) return;
  for (const FileTally& file : run_.files)
    format_.summary(file.path.c_str(), file.rules.data(), static_cast<int>(file.rules.size()),
                    file.lines);
  std::vector<RuleTally> run;
  for (int rule = 0; rule < ruleCount; ++rule) {
    if (run_.rules[rule] != 0) run.push_back(RuleTally{rule, run_.rules[rule]});
  }
  format_.summary(nullptr, run.data(), static_cast<int>(run.size()), run_.lines);
}

// The move takes the file list but merely copies the arrays, so a printer's counts are to be taken
// once, after its last file.
TallyingPrinter::Counts TallyingPrinter::takeCounts() {
  if (summary_ && open_) {
    run_.open = true;
    run_.openContinued = continued_;
    for (int rule = 0; rule < ruleCount; ++rule) run_.openRules[rule] = counts_[rule];
  }
  return std::move(run_);
}

void TallyingPrinter::addCounts(Counts&& counts) {
  // Finished files go first: a continued one uses up earlierParts_ before the open part below
  // writes to it.
  for (FileTally& file : counts.files) {
    if (file.continued) addEarlierParts(file);
    run_.files.push_back(std::move(file));
  }
  for (int rule = 0; rule < ruleCount; ++rule) run_.rules[rule] += counts.rules[rule];
  run_.lines += counts.lines;
  if (!counts.open) return;
  // A file's first part begins its counts; a later one adds to them.
  for (int rule = 0; rule < ruleCount; ++rule) {
    earlierParts_[rule] = (counts.openContinued ? earlierParts_[rule] : 0) + counts.openRules[rule];
  }
}

// If two open parts left 5 and 2 lines for a rule and the last part has 1, the row becomes 8. The
// run gains the 7 here and the 1 in addCounts.
void TallyingPrinter::addEarlierParts(FileTally& file) {
  std::int64_t counts[64] = {};
  for (const RuleTally& tally : file.rules) counts[tally.rule] = tally.lines;
  // The rows are rebuilt because a rule may have held only in earlier parts and so have no row
  // yet.
  file.rules.clear();
  for (int rule = 0; rule < ruleCount; ++rule) {
    counts[rule] += earlierParts_[rule];
    run_.rules[rule] += earlierParts_[rule];
    earlierParts_[rule] = 0;
    if (counts[rule] != 0) file.rules.push_back(RuleTally{rule, counts[rule]});
  }
}
