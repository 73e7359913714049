// Owns the text and the line end of every message on standard error.
#include "diagnostics.h"

#include <cstring>

#include "platform/system.h"
#include "report_output.h"

namespace {

void toStandardError(void*, const char* bytes, std::size_t count) {
  platform::writeStandardError(bytes, count);
}

}  // namespace

Diagnostics::Diagnostics(bool quiet, MessageSink sink, void* context)
    : quiet_(quiet), sink_(sink != nullptr ? sink : toStandardError), context_(context) {}

void Diagnostics::keepsOrderWith(ReportOutput& out) {
  if (platform::standardOutputIsTerminal()) before_ = &out;
}

void Diagnostics::hint(std::initializer_list<const char*> parts) const {
  if (!quiet_) write(parts);
}

void Diagnostics::error(std::initializer_list<const char*> parts) const {
  write(parts);
}

std::size_t Diagnostics::join(std::initializer_list<const char*> parts, char* into,
                              std::size_t capacity) {
  std::size_t length = 0;
  for (const char* part : parts) {
    std::size_t count = std::strlen(part);
    if (count > capacity - length) count = capacity - length;
    std::memcpy(into + length, part, count);
    length += count;
  }
  return length;
}

void Diagnostics::write(std::initializer_list<const char*> parts) const {
  // Paths and patterns are bounded by the finder, so a line fits; a longer one is cut,
  // never overrun, and keeps its line end.
  static constexpr char lead[] = "quibra: ";
  char line[4096];
  std::size_t endLength = platform::nativeLineEndLength;
  std::memcpy(line, lead, sizeof lead - 1);
  std::size_t length = sizeof lead - 1;
  length += join(parts, line + length, sizeof line - endLength - length);
  std::memcpy(line + length, platform::nativeLineEnd, endLength);
  if (before_ != nullptr) before_->flush();
  sink_(context_, line, length + endLength);
}
