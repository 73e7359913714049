// Owns the output buffer and the one place where a LF goes out as CR LF.
#include "report_output.h"

#include <cstdint>
#include <cstring>

#include "check/core/bytes.h"

void ReportOutput::text(const char* text) {
  this->text(text, std::strlen(text));
}

void ReportOutput::text(const char* bytes, std::size_t count) {
  while (count > 0) {
    const char* lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', count));
    std::size_t run = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - bytes) : count;
    this->bytes(bytes, run);
    bytes += run;
    count -= run;
    if (lineFeed != nullptr) {
      commit(putLineFeed(reserve(lineFeedWidth)));
      ++bytes;
      --count;
    }
  }
}

void ReportOutput::bytes(const char* bytes, std::size_t count) {
  // A run of half a buffer or more goes to the sink as it is, after what is buffered:
  // no copy. A job's transcript comes in runs of nearly a full buffer.
  if (count >= capacity / 2) {
    spill();
    if (healthy_) healthy_ = sink_(context_, bytes, count);
    return;
  }
  while (count > 0) {
    std::size_t piece = count < capacity ? count : capacity;
    char* into = reserve(piece);
    std::memcpy(into, bytes, piece);
    commit(into + piece);
    bytes += piece;
    count -= piece;
  }
}

void ReportOutput::number(std::int64_t value, int width) {
  char* into = reserve(static_cast<std::size_t>(width) + 24);
  commit(formatNumber(into, value, width));
}

void ReportOutput::spill() {
  if (used_ == 0) return;
  if (healthy_) healthy_ = sink_(context_, buffer_, used_);
  used_ = 0;
}

void ReportOutput::flush() {
  spill();
  if (marksFlushes_ && healthy_) healthy_ = sink_(context_, buffer_, 0);
}

char* NumberStepper::putStepped(char* into, std::int64_t lineNumber, std::size_t minimum) {
  std::int64_t step = lineNumber - number_;
  // nextPower_ is 0 until the first number, so that one is spelled afresh.
  bool stepsUp = step >= 0 && step <= 1000 && lineNumber < nextPower_;
  if (!stepsUp) restart(lineNumber);
  std::size_t width = digitCount_ > minimum ? digitCount_ : minimum;
  // The last number goes out first and is then stepped up in both places, digit by
  // digit; reading digits just written in pieces would stall the processor.
  copyShort(into, digits_ + field - width, width);
  char* end = into + width;
  if (stepsUp) carryStep(end, step);
  number_ = lineNumber;
  return end;
}

[[gnu::noinline]] void NumberStepper::restart(std::int64_t lineNumber) {
  // Right-aligned in the whole field: the blanks before the digits pad them.
  formatNumber(digits_, lineNumber, static_cast<int>(field));
  digitCount_ = 0;
  nextPower_ = 1;
  while (digitCount_ < field && digits_[field - 1 - digitCount_] != ' ') {
    ++digitCount_;
    nextPower_ = nextPower_ > INT64_MAX / 10 ? INT64_MAX : nextPower_ * 10;
  }
}

[[gnu::noinline]] void NumberStepper::carryStep(char* shownEnd, std::int64_t step) {
  char* kept = digits_ + field;
  char* shown = shownEnd;
  // Adds the step from the last digit up, carrying as on paper; it never needs a new
  // digit, since the number stays below nextPower_.
  for (std::int64_t carry = step; carry != 0;) {
    std::int64_t sum = *--kept - '0' + carry;
    char digit = static_cast<char>('0' + sum % 10);
    *kept = digit;
    *--shown = digit;
    carry = sum / 10;
  }
}
