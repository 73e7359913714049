// Owns the layout of a unified diff: its header, its hunks and their ranges.
#include "unified_diff.h"

#include <cstring>
#include <utility>

bool UnifiedDiff::line(LineBytes before, LineBytes after, bool changed) {
  if (!changed) {
    keep(before);
    return !out_.failed();
  }
  if (!inHunk_) startHunk();
  // A kept line among the changes closes nothing: the gap is the hunk's context.
  keptSinceChange_ = 0;
  if (before.bytes != nullptr) {
    hunk_.push_back(DiffLine{'-', std::string(before.bytes, before.length)});
    ++oldLine_;
  }
  // A run of changes reads as its old lines, then its new ones, as diff writes it.
  if (after.bytes != nullptr) {
    added_.push_back(DiffLine{'+', std::string(after.bytes, after.length)});
    ++newLine_;
  }
  return !out_.failed();
}

void UnifiedDiff::keep(LineBytes line) {
  ++oldLine_;
  ++newLine_;
  std::string bytes(line.bytes, line.length);
  if (inHunk_) {
    takeAdded();
    hunk_.push_back(DiffLine{' ', bytes});
    // Changes further apart than twice the context are hunks of their own.
    if (++keptSinceChange_ > 2 * context) closeHunk(keptSinceChange_);
    return;
  }
  before_.push_back(bytes);
  if (before_.size() > context) before_.erase(before_.begin());
}

void UnifiedDiff::takeAdded() {
  for (DiffLine& line : added_) hunk_.push_back(std::move(line));
  added_.clear();
}

void UnifiedDiff::startHunk() {
  inHunk_ = true;
  hunkOld_ = oldLine_ + 1 - static_cast<std::int64_t>(before_.size());
  hunkNew_ = newLine_ + 1 - static_cast<std::int64_t>(before_.size());
  for (const std::string& kept : before_) hunk_.push_back(DiffLine{' ', kept});
  before_.clear();
  keptSinceChange_ = 0;
}

namespace {

// A hunk's range as diff writes it: "START" for one line, else "START,COUNT", and for
// none the line before it.
void putRange(ReportOutput& out, std::int64_t start, std::int64_t count) {
  out.number(count == 0 ? start - 1 : start, 0);
  if (count == 1) return;
  out.bytes(",", 1);
  out.number(count, 0);
}

}  // namespace

void UnifiedDiff::closeHunk(std::size_t trailing) {
  // Of the kept lines after the last change, the context closes the hunk and the last
  // ones may open the next.
  takeAdded();
  std::size_t cut = trailing > context ? trailing - context : 0;
  std::vector<DiffLine> rest(hunk_.end() - static_cast<std::ptrdiff_t>(cut), hunk_.end());
  hunk_.resize(hunk_.size() - cut);
  std::int64_t oldCount = 0, newCount = 0;
  for (const DiffLine& line : hunk_) {
    oldCount += line.mark != '+' ? 1 : 0;
    newCount += line.mark != '-' ? 1 : 0;
  }
  if (!headerWritten_) {
    out_.bytes("--- a/", 6);
    out_.bytes(path_, std::strlen(path_));
    out_.bytes("\n+++ b/", 7);
    out_.bytes(path_, std::strlen(path_));
    out_.bytes("\n", 1);
    headerWritten_ = true;
  }
  out_.bytes("@@ -", 4);
  putRange(out_, hunkOld_, oldCount);
  out_.bytes(" +", 2);
  putRange(out_, hunkNew_, newCount);
  out_.bytes(" @@\n", 4);
  for (const DiffLine& line : hunk_) putLine(line);
  hunk_.clear();
  inHunk_ = false;
  keptSinceChange_ = 0;
  before_.clear();
  std::size_t from = rest.size() > context ? rest.size() - context : 0;
  for (std::size_t index = from; index < rest.size(); ++index) before_.push_back(rest[index].bytes);
}

void UnifiedDiff::putLine(const DiffLine& line) {
  out_.bytes(&line.mark, 1);
  out_.bytes(line.bytes.data(), line.bytes.size());
  if (!line.bytes.empty() && line.bytes.back() == '\n') return;
  static constexpr char noNewline[] = "\n\\ No newline at end of file\n";
  out_.bytes(noNewline, sizeof noNewline - 1);
}

bool UnifiedDiff::finish() {
  if (inHunk_) closeHunk(keptSinceChange_);
  return headerWritten_;
}
