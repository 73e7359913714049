// Messages on standard error: one line each, "quibra: " first and the platform's line
// end last. Hints may be silenced; errors may not.
#pragma once

#include <cstddef>
#include <initializer_list>

// Takes one whole message line.
using MessageSink = void (*)(const char* bytes, std::size_t count);

class Diagnostics {
 public:
  explicit Diagnostics(bool quiet = false, MessageSink sink = nullptr);

  // A hint about how the run may have been meant; nothing with `quiet`.
  void hint(std::initializer_list<const char*> parts) const;
  // A failure that the report does not show; always written.
  void error(std::initializer_list<const char*> parts) const;

 private:
  void write(std::initializer_list<const char*> parts) const;

  bool quiet_;
  MessageSink sink_;
};
