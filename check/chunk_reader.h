// Where a line ends. Text-mode input read in blocks: a CR LF pair reads as LF, a 0x1A
// byte ends the text, and no chunk is longer than the line buffer's capacity after that
// translation. The reader hands out spans; the chunks of a span are cut by chunkOfLine.
#pragma once

#include <cstddef>
#include <cstdint>

// Where the raw bytes come from: a file, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `capacity` bytes: >0 bytes read, 0 at the end, -1 on an error.
  virtual long read(char* into, std::size_t capacity) = 0;
  // The error number of the last failed read.
  virtual int errorNumber() const = 0;
};

// The most bytes one chunk holds: the 64 KB line buffer less its terminator.
constexpr std::size_t chunkCapacity = 65534;
// The block a reader works in. A read fills it from the first page boundary after the
// part of a line left over from the last read, which stays just before it. Reads land
// on a page boundary when the block starts on one; the kernel copies into aligned
// memory much faster.
constexpr std::size_t readBlockSize = 128 * 1024;
// What to allocate so that a page-aligned block fits, and where it starts.
constexpr std::size_t pageSize = 4096;
constexpr std::size_t readBlockAllocation = readBlockSize + pageSize;
char* alignToPage(char* allocation);

// One chunk: a line, or a piece of one, as the line buffer would hold it. `text` points
// at the bytes as read; the line end, when there is one, follows them in the file as LF
// or as CR LF, and counts as one byte.
struct Chunk {
  const char* text;
  std::size_t textLength;  // bytes before the line end, the same in the file and translated
  bool hasLineFeed;        // the chunk ends with its line's end
  bool completesLine;      // false for a full piece that more of its line follows

  // The chunk's length after the translation, its LF counted.
  std::size_t length() const { return textLength + (hasLineFeed ? 1 : 0); }
  // An empty text starts with its LF.
  unsigned char firstByte() const {
    return textLength > 0 ? static_cast<unsigned char>(text[0]) : '\n';
  }
};

// The chunk at `start` of a line whose LF is lineEnd[-1]: the rest of the line, or
// a full piece of it when the rest does not fit.
inline Chunk chunkOfLine(const char* start, const char* lineEnd) {
  std::size_t raw = static_cast<std::size_t>(lineEnd - start);
  bool pairedCr = raw >= 2 && lineEnd[-2] == '\r';
  std::size_t textLength = raw - (pairedCr ? 2 : 1);
  // A full piece never reaches the CR of the line's CR LF, so it is text throughout.
  if (textLength + 1 > chunkCapacity) return Chunk{start, chunkCapacity, false, false};
  return Chunk{start, textLength, true, true};
}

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
};

// The one chunk of a span that is not whole lines: a full piece, or the last bytes.
inline Chunk chunkOfSpan(const Span& span) {
  std::size_t length = static_cast<std::size_t>(span.end - span.begin);
  return Chunk{span.begin, length, false, span.kind == Span::tail};
}

class ChunkReader {
 public:
  // `block` must hold readBlockSize bytes and outlive the reader.
  ChunkReader(ByteSource& source, char* block) : source_(source), block_(block) {}

  // The next span of the text; false once the text has ended.
  bool next(Span& span);
  // The error number of the read that ended the text early, 0 if none did.
  int readError() const { return readError_; }

 private:
  void refill();

  ByteSource& source_;
  char* block_;
  std::size_t head_ = 0;      // first byte not yet handed out
  std::size_t linesEnd_ = 0;  // just after the last LF read, or head_ when none is left
  std::size_t tail_ = 0;      // end of the bytes read, or of those before the end mark
  bool ended_ = false;
  int readError_ = 0;
};

struct LineCount {
  std::int64_t lines;
  int readError;
  bool reported = false;  // an entry was printed for one of its chunks
};

// Counts the lines of the translated text: its LFs, and a last line without one.
LineCount countLines(ByteSource& source, char* block);
