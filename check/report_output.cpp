/*
 * Builds report text in a buffer that a sink empties. Text and numbers are written straight into
 * reserved room, then committed by the pointer just past their last byte. Each LF goes out as CR
 * LF. Once the sink has failed, a flush drops its bytes without calling it again.
 */
#include "report_output.h"

#include <cstring>

void ReportOutput::text(const char* text) {
  this->text(text, std::strlen(text));
}

void ReportOutput::text(const char* bytes, std::size_t count) {
  while (count > 0) {
    const char* lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', count));
    std::size_t run = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - bytes) : count;
    // A run longer than the buffer is cut into pieces of at most capacity bytes, so no single
    // reservation asks for more.
    while (run > 0) {
      std::size_t piece = run < capacity ? run : capacity;
      char* into = reserve(piece);
      std::memcpy(into, bytes, piece);
      commit(into + piece);
      bytes += piece;
      count -= piece;
      run -= piece;
    }
    if (lineFeed != nullptr) {
      char* into = reserve(2);
      into[0] = '\r';
      into[1] = '\n';
      commit(into + 2);
      ++bytes;
      --count;
    }
  }
}

void ReportOutput::number(std::int64_t value, int width) {
  char* into = reserve(static_cast<std::size_t>(width) + 24);
  commit(formatNumber(into, value, width));
}

void ReportOutput::flush() {
  if (used_ == 0) return;
  if (healthy_) healthy_ = sink_(context_, buffer_, used_);
  used_ = 0;
}

char* formatNumber(char* into, std::int64_t value, int width) {
  char digits[24];
  int count = 0;
  std::uint64_t rest = value < 0 ? 0 : static_cast<std::uint64_t>(value);
  // The body runs once even for 0, which gives "0". Digits come out lowest first: 42 at width 5 is
  // stored as 2, 4, then written as three blanks and "42".
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  for (int pad = width - count; pad > 0; --pad) *into++ = ' ';
  while (count > 0) *into++ = digits[--count];
  return into;
}
