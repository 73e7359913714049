// Owns the look at a file's first lines that the hints about its encoding come from.
#include "encoding_sniffer.h"

#include <cstring>

#include "check/scan/scan.h"
#include "check/text/utf8.h"

void EncodingSniffer::look(const Span& span) {
  std::size_t length = static_cast<std::size_t>(span.end - span.begin);
  if (offset_ < sniffedBytes && span.kind != Span::piece) lookAtLines(span);
  offset_ += length;
}

// Only a line with a byte from 0x80 up can be ill-formed, read as UTF-8 beyond ASCII or
// read differently in another encoding, so the lines in between are passed over, and
// counted.
void EncodingSniffer::lookAtLines(const Span& span) {
  const char* from = span.begin;
  while (from < span.end && !knowsEnough()) {
    const char* inside = findHighByte(from, static_cast<std::size_t>(span.end - from));
    if (inside == nullptr) break;
    const char* before = findLastByte(from, static_cast<std::size_t>(inside - from), '\n');
    const char* start = before != nullptr ? before + 1 : from;
    lineFeeds_ += countByte(from, static_cast<std::size_t>(start - from), '\n');
    const char* lineFeed = static_cast<const char*>(
        std::memchr(inside, '\n', static_cast<std::size_t>(span.end - inside)));
    const char* lineEnd = lineFeed != nullptr ? lineFeed + 1 : span.end;
    if (offset_ + static_cast<std::size_t>(lineEnd - span.begin) > sniffedBytes) return;
    Chunk line = lineFeed != nullptr
                     ? chunkOfLine(start, lineEnd)
                     : Chunk{start, static_cast<std::size_t>(lineEnd - start), false, true};
    line.isFirstChunk = offset_ == 0 && start == span.begin;
    if (line.completesLine) judge(line);
    lineFeeds_ += lineFeed != nullptr ? 1 : 0;
    from = lineEnd;
  }
  lineFeeds_ += countByte(from, static_cast<std::size_t>(span.end - from), '\n');
}

// Read as UTF-8, one well-formed line beyond ASCII settles it; otherwise the sample
// fills up.
bool EncodingSniffer::knowsEnough() const {
  if (encoding_ == InputEncoding::Utf8) return wellFormed_;
  return illFormed_ && firstLine_ != 0 && sample_.isFull();
}

void EncodingSniffer::judge(const Chunk& line) {
  // A byte order mark that opens the text is no letter of it.
  bool markFirst =
      line.isFirstChunk && line.textLength >= 3 && std::memcmp(line.text, "\xEF\xBB\xBF", 3) == 0;
  std::size_t skipped = markFirst ? 3 : 0;
  // The mark is well-formed UTF-8, so the line's verdict is the sample's too.
  bool illFormed = hasWrongEncoding(line, InputEncoding::Utf8);
  sample_.add(line.text + skipped, line.textLength - skipped, !illFormed);
  if (illFormed) {
    illFormed_ = true;
    return;
  }
  wellFormed_ = true;
  if (firstLine_ == 0 && encoding_ != InputEncoding::Utf8 && hasWrongEncoding(line, encoding_)) {
    firstLine_ = static_cast<std::int64_t>(lineFeeds_) + 1;
  }
}

EncodingSniffer::Wrong EncodingSniffer::wrongReading(InputEncoding& guess, bool& fits) const {
  if (encoding_ == InputEncoding::Utf8) {
    if (!sample_.isNoUtf8()) return Wrong::none;
    fits = bestReading(sample_, guess).fits();
    return Wrong::notUtf8;
  }
  // Lines that are UTF-8 have a hint of their own.
  if (found() || !mostWordsMix(sample_, encoding_)) return Wrong::none;
  if (sample_.isUtf8()) return Wrong::utf8;
  // A line pasted in another encoding may not fit the guess: its words must not mix.
  SampleReading best = bestReading(sample_, guess);
  fits = best.fits();
  return best.mixed == 0 ? Wrong::otherLetters : Wrong::none;
}
