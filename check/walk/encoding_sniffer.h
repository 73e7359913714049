// What the lines that end within a file's first 64 KiB tell of the encoding that it is
// read in: whether they are UTF-8 text read in a legacy code page, all of them or one
// pasted among others, and whether the reading is wrong and which one reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/read/chunk_reader.h"
#include "check/rules/predicates.h"
#include "check/text/encoding_guess.h"

class EncodingSniffer {
 public:
  explicit EncodingSniffer(InputEncoding encoding) : encoding_(encoding) {}

  void look(const Span& span);
  // True when some line reads as UTF-8 text and none is ill-formed UTF-8.
  bool found() const { return firstLine_ != 0 && !illFormed_; }
  // The first line that reads as UTF-8 text among lines that are not UTF-8, or 0.
  std::int64_t pastedLine() const { return illFormed_ ? firstLine_ : 0; }

  // Why the reading is wrong, judged on the lines seen: none, not UTF-8 though read as
  // such, UTF-8 read in a single-byte encoding whose scripts its words then mix, or
  // letters of another single-byte encoding than the one read in.
  enum class Wrong { none, notUtf8, utf8, otherLetters };
  // The verdict; `guess` is the encoding that reads the lines best, and `fits` whether
  // it reads them with no fault. Letters of another encoding are said only where that
  // one's words mix no scripts.
  Wrong wrongReading(InputEncoding& guess, bool& fits) const;

 private:
  static constexpr std::size_t sniffedBytes = 64 * 1024;

  void lookAtLines(const Span& span);
  bool knowsEnough() const;
  void judge(const Chunk& line);

  InputEncoding encoding_;
  std::size_t offset_ = 0;
  std::size_t lineFeeds_ = 0;  // before the line looked at
  std::int64_t firstLine_ = 0;
  bool illFormed_ = false;   // a line there is ill-formed UTF-8
  bool wellFormed_ = false;  // a line there is well-formed UTF-8 beyond ASCII
  EncodingSample sample_;
};
