// Messages on standard error: one line each, "quibra: " first and the platform's line
// end last. Hints may be silenced; errors may not.
#pragma once

#include <cstddef>
#include <initializer_list>

class ReportOutput;

// Takes one whole message line.
using MessageSink = void (*)(void* context, const char* bytes, std::size_t count);

class Diagnostics {
 public:
  explicit Diagnostics(bool quiet = false, MessageSink sink = nullptr, void* context = nullptr);

  // Sends the report so far out before each message, so that on a terminal both come
  // in the order they were made; a pipe or a file keeps its full buffers.
  void keepsOrderWith(ReportOutput& out);

  // A hint about how the run may have been meant; nothing with `quiet`.
  void hint(std::initializer_list<const char*> parts) const;
  // A failure that the report does not show; always written.
  void error(std::initializer_list<const char*> parts) const;
  // What the run did besides its report, such as a file written anew; always written.
  void notice(std::initializer_list<const char*> parts) const { write(parts); }
  // The message that `parts` make, without "quibra: " and line end, cut to fit `into`.
  static std::size_t join(std::initializer_list<const char*> parts, char* into,
                          std::size_t capacity);

 private:
  void write(std::initializer_list<const char*> parts) const;

  bool quiet_;
  MessageSink sink_;
  void* context_;
  ReportOutput* before_ = nullptr;
};
