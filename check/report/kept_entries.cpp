// Owns the copies of a part's entries: their texts, the bytes around their cuts and
// their flags, each referred to by its place, as the bytes move while they grow.
#include "kept_entries.h"

#include <cstring>
#include <new>

namespace {

// A kept part's own output refuses every byte: the one that spoil() writes makes it
// fail, and any other would spoil the part too.
bool refuseBytes(void*, const char*, std::size_t) {
  return false;
}

}  // namespace

KeptEntries::KeptEntries(const ReportOutput& report, const Diagnostics& notes, std::size_t bound)
    : ReportPrinter(unused_, notes), unused_(refuseBytes, nullptr), bound_(bound) {
  unused_.stopsWith(report.stopFlag());
}

void KeptEntries::spoil() {
  spoilt_ = true;
  unused_.text("!", 1);
  unused_.flush();
}

bool KeptEntries::keepBytes(const char* bytes, std::size_t count, std::size_t& at) {
  at = bytes_.size();
  if (count == 0) return keptAll();
  if (!keptAll() || at + count + (kept_.size() + 1) * sizeof(Kept) > bound_) {
    spoil();
    return false;
  }
  try {
    bytes_.append(bytes, count);
  } catch (const std::bad_alloc&) {
    spoil();
    return false;
  }
  return true;
}

void KeptEntries::entry(std::int64_t line, const Chunk& chunk, RuleSet held,
                        const EntryFacts& facts) {
  Kept kept{line, held, facts, chunk, 0, 0, 0, false};
  if (!keepBytes(chunk.text, chunk.textLength, kept.textAt)) return;
  if (chunk.cut.after != nullptr &&
      !keepBytes(chunk.cut.after, chunk.cut.afterLength, kept.afterAt))
    return;
  if (facts.flag != nullptr && !keepBytes(facts.flag, facts.flagLength, kept.flagAt)) return;
  try {
    kept_.push_back(kept);
  } catch (const std::bad_alloc&) {
    spoil();
  }
}

void KeptEntries::notice(std::int64_t line, const char* message) {
  Kept kept{line, 0, EntryFacts{}, Chunk{nullptr, 0, false, true}, 0, 0, 0, true};
  // The message's NUL is kept with it.
  if (!keepBytes(message, std::strlen(message) + 1, kept.textAt)) return;
  try {
    kept_.push_back(kept);
  } catch (const std::bad_alloc&) {
    spoil();
  }
}

void KeptEntries::printInto(ReportPrinter& printer, std::int64_t linesBefore) const {
  const char* bytes = bytes_.data();
  for (const Kept& kept : kept_) {
    if (kept.isNotice) {
      printer.notice(linesBefore + kept.line, bytes + kept.textAt);
      continue;
    }
    Chunk chunk = kept.chunk;
    chunk.text = bytes + kept.textAt;
    if (chunk.cut.after != nullptr) chunk.cut.after = bytes + kept.afterAt;
    EntryFacts facts = kept.facts;
    if (facts.flag != nullptr) facts.flag = bytes + kept.flagAt;
    printer.entry(linesBefore + kept.line, chunk, kept.held, facts);
  }
}
