// Buffered standard output in text mode: every LF goes out as CR LF.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check/core/digits.h"

// Takes the bytes of a full buffer, or a run of half a buffer or more; false when they
// cannot be written, ever.
using OutputSink = bool (*)(void* context, const char* bytes, std::size_t count);

// The one place that knows how a line feed goes out: as CR LF. Writes it, returns its end.
constexpr std::size_t lineFeedWidth = 2;
inline char* putLineFeed(char* into) {
  into[0] = '\r';
  into[1] = '\n';
  return into + lineFeedWidth;
}

class ReportOutput {
 public:
  // Room that one reserve() may ask for at most.
  static constexpr std::size_t capacity = 32 * 1024;

  ReportOutput(OutputSink sink, void* context) : sink_(sink), context_(context) {}
  ~ReportOutput() { flush(); }
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  // Writes NUL-terminated text; each LF in it becomes CR LF.
  void text(const char* text);
  void text(const char* bytes, std::size_t count);
  void lineFeed() { text("\n", 1); }
  // Writes bytes as they are, a LF among them as a LF; a run of half a buffer or more
  // goes to the sink whole, uncopied.
  void bytes(const char* bytes, std::size_t count);
  // Writes a number right-aligned in at least `width` columns, as "%*lld" would.
  void number(std::int64_t value, int width);

  // Fast path for callers that format in place: a pointer to `count` free bytes,
  // which commit() then takes up to its argument. The bytes go out untranslated, so
  // such callers write their line feeds with putLineFeed().
  char* reserve(std::size_t count) {
    if (capacity - used_ < count) spill();
    return buffer_ + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

  // Hands the buffer to the sink; after one refusal, nothing more is offered.
  void flush();
  // True once the sink has refused bytes, or once `stop` is true: the report can no
  // longer reach its reader.
  bool failed() const {
    return !healthy_ || (stop_ != nullptr && stop_->load(std::memory_order_relaxed));
  }
  // Ties failed() to a flag that another job's refused write sets, so that this one
  // reads no further.
  void stopsWith(const std::atomic<bool>* stop) { stop_ = stop; }
  // The flag that failed() is tied to, or null.
  const std::atomic<bool>* stopFlag() const { return stop_; }
  // Makes each flush reach the sink once more with no bytes, after what was buffered: a
  // sink that keeps bytes of its own then knows where they were to go out.
  void marksFlushes() { marksFlushes_ = true; }

 private:
  // Hands the buffer to the sink because it is full, or a long run follows.
  void spill();

  OutputSink sink_;
  void* context_;
  std::size_t used_ = 0;
  bool healthy_ = true;
  const std::atomic<bool>* stop_ = nullptr;
  bool marksFlushes_ = false;
  char buffer_[capacity];
};

// Writes a file's line numbers, which mostly rise by a few: each is the last one
// stepped up, digit by digit, where spelling it afresh would cost a division a digit.
class NumberStepper {
 public:
  static constexpr std::size_t field = 24;  // the widest number, its blanks included

  // Writes the number right-aligned in at least `width` columns, at most `field`; returns
  // the end of what it wrote. The room from `into` must hold `field` bytes: past the end
  // it returns, bytes may be written that the caller writes over.
  char* put(char* into, std::int64_t number, std::size_t width) {
    // The usual case, the next line with no carry: a copy of one size and two digits.
    char& lastDigit = digits_[field - 1];
    if (number - number_ == 1 && number < nextPower_ && lastDigit != '9') {
      std::size_t shown = digitCount_ > width ? digitCount_ : width;
      // The digits are read before they are stepped: reading bytes just written in
      // pieces would stall the processor.
      std::memcpy(into, digits_ + field - shown, field);
      ++lastDigit;
      ++into[shown - 1];
      number_ = number;
      return into + shown;
    }
    return putStepped(into, number, width);
  }

 private:
  // Any other number: stepped up by up to 1,000 with carries, or spelled afresh.
  char* putStepped(char* into, std::int64_t number, std::size_t width);
  // Spells a number afresh in digits_.
  void restart(std::int64_t number);
  // Adds `step` to the number in digits_ and to its copy that ends at `shownEnd`.
  void carryStep(char* shownEnd, std::int64_t step);

  std::int64_t number_ = 0;
  std::int64_t nextPower_ = 0;  // the least number with one digit more; 0: none spelled yet
  // The last number, right-aligned in blanks in the first field; the second is read by
  // the copy of one size.
  char digits_[2 * field] = {};
  std::size_t digitCount_ = 0;
};
