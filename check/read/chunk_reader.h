// Where a line ends. Text-mode input read in blocks: a CR LF pair reads as LF, a 0x1A
// byte ends the text, and no chunk is longer than the line buffer's capacity after that
// translation. The reader hands out spans; the chunks of a span are cut by chunkOfLine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/core/chunk.h"
#include "check/core/types.h"

// Where the raw bytes come from: a file, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `capacity` bytes: >0 bytes read, 0 at the end, -1 on an error.
  virtual long read(char* into, std::size_t capacity) = 0;
  // The error number of the last failed read.
  virtual int errorNumber() const = 0;
};

// Bytes in memory as a source.
class BytesSource : public ByteSource {
 public:
  BytesSource(const char* bytes, std::size_t length) : bytes_(bytes), length_(length) {}
  long read(char* into, std::size_t capacity) override;
  int errorNumber() const override { return 0; }

 private:
  const char* bytes_;
  std::size_t length_;
  std::size_t at_ = 0;
};

// The block a reader works in. A read fills it from the first page boundary after the
// part of a line left over from the last read, which stays just before it. Reads land
// on a page boundary when the block starts on one; the kernel copies into aligned
// memory much faster.
constexpr std::size_t readBlockSize = 128 * 1024;
// What to allocate so that a page-aligned block fits, and where it starts.
constexpr std::size_t pageSize = 4096;
constexpr std::size_t readBlockAllocation = readBlockSize + pageSize;
char* alignToPage(char* allocation);

// A stretch of the text that the reader hands out whole.
struct Span {
  enum Kind {
    lines,  // whole lines: `end` follows an LF; the first may be the rest of a line
    piece,  // a full chunk of a line that goes on; it holds no line end
    tail,   // the text's last bytes, which no LF ends
  };
  const char* begin;
  const char* end;
  Kind kind;
  std::uint8_t following;  // after a piece: bytes of its line read just after it, at most 3
};

// The one chunk of a span that is not whole lines: a full piece, or the last bytes.
inline Chunk chunkOfSpan(const Span& span) {
  std::size_t length = static_cast<std::size_t>(span.end - span.begin);
  Chunk chunk{span.begin, length, false, span.kind == Span::tail};
  chunk.cut.after = span.end;
  chunk.cut.afterLength = span.following;
  return chunk;
}

// What the reader is told about the 0x1A end mark, which it alone acts on: whether it
// ends the text in this reading, and whether a kernel scans every byte of the spans of
// lines anyway, so that the reader takes its find there instead of looking itself.
struct MarkReading {
  bool endsText = true;
  bool kernelScansLines = false;
};

class ChunkReader {
 public:
  // `block` must hold readBlockSize bytes and outlive the reader. A reader that
  // `countsLineFeeds` counts them in the pass that looks for the end mark.
  ChunkReader(ByteSource& source, char* block, bool countsLineFeeds = false, MarkReading marks = {})
      : source_(source),
        block_(block),
        countsLineFeeds_(countsLineFeeds),
        walkFindsMark_(marks.endsText && marks.kernelScansLines),
        marksEnd_(marks.endsText) {}
  // The next span of the text; false once the text has ended.
  bool next(Span& span);
  // Ends the text at `mark`, a 0x1A in the span of lines last handed out; the line open
  // before it comes next, as the text's last bytes. Returns where that span's lines end.
  const char* endTextAt(const char* mark);
  // The error number of the read that ended the text early, 0 if none did.
  int readError() const { return readError_; }
  // True once a 0x1A has ended the text before the file's last byte.
  bool stoppedAtMark() const { return stoppedAtMark_; }
  // True when the last span handed out was the text's last bytes, which no LF ends.
  bool endedInsideLine() const { return endedInsideLine_; }
  // The LFs of the text read so far, when the reader counts them.
  std::uint64_t lineFeedsRead() const { return lineFeeds_; }

 private:
  void refill();
  // Ends the text at the first 0x1A in [from, tail_) not yet looked at; false if none.
  bool endsAtMarkIn(std::size_t from);
  void endAt(std::size_t mark);

  ByteSource& source_;
  char* block_;
  bool countsLineFeeds_;
  // The kernel finds the 0x1A in the spans of lines, and endTextAt() says where; the
  // reader still looks for it in every other byte it hands out or reads on past.
  bool walkFindsMark_;
  bool marksEnd_;  // a 0x1A ends the text; else it is a byte like any other
  bool markFound_ = false;
  std::size_t spanBegin_ = 0;  // of the span of lines last handed out
  std::size_t searched_ = 0;   // bytes before it hold no 0x1A
  std::size_t head_ = 0;       // first byte not yet handed out
  std::size_t linesEnd_ = 0;   // just after the last LF read, or head_ when none is left
  std::size_t tail_ = 0;       // end of the bytes read, or of those before the end mark
  bool ended_ = false;
  bool stoppedAtMark_ = false;
  bool endedInsideLine_ = false;
  std::uint64_t lineFeeds_ = 0;
  int readError_ = 0;
};

// The file's first bytes: notes a byte order mark there and, when asked, leaves a UTF-8
// one out of the text.
class ByteOrderMarkSource : public ByteSource {
 public:
  ByteOrderMarkSource(ByteSource& source, bool skipsUtf8Mark)
      : source_(source), skipsUtf8Mark_(skipsUtf8Mark) {}
  long read(char* into, std::size_t capacity) override;
  int errorNumber() const override { return source_.errorNumber(); }
  // After the first read: the file starts with a UTF-8 or a UTF-16 byte order mark.
  bool startsWithMark() const { return mark_; }

 private:
  void open();

  ByteSource& source_;
  bool skipsUtf8Mark_;
  bool opened_ = false;
  bool mark_ = false;
  char held_[3];
  std::size_t heldLength_ = 0;
  std::size_t heldAt_ = 0;
  long endAfterHeld_ = 1;  // a read's end or error met while the first bytes were read
};

// Counts the lines of the translated text: its LFs, and a last line without one.
FileOutcome countLines(ByteSource& source, char* block);
// The same with a reader that has handed out nothing yet.
FileOutcome countLines(ChunkReader& reader);
