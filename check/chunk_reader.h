// Text-mode input cut into chunks: a CR LF pair reads as LF, a 0x1A byte ends the
// text, and no chunk is longer than the line buffer's capacity after that translation.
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

// One chunk of the translated text. Its bytes stay as read: a chunk that ends with a
// line feed may end with CR LF there, which the translation reads as one LF.
struct Chunk {
  const char* bytes;
  std::size_t length;     // after the translation, its LF counted
  bool completesLine;     // ends with LF, or the text ends right after it
  bool endsWithLineFeed;  // bytes[textLength()] starts its CR LF or LF

  // The bytes before the line end; identical in the file and in the translation.
  std::size_t textLength() const { return length - (endsWithLineFeed ? 1 : 0); }
  unsigned char firstByte() const {
    return textLength() > 0 ? static_cast<unsigned char>(bytes[0]) : '\n';
  }
};

// The chunk at `start` of a line whose LF is lineEnd[-1]: the rest of the line, or
// a full chunk of it when the rest does not fit.
inline Chunk chunkOfLine(const char* start, const char* lineEnd) {
  std::size_t raw = static_cast<std::size_t>(lineEnd - start);
  bool pairedCr = raw >= 2 && lineEnd[-2] == '\r';
  std::size_t length = raw - (pairedCr ? 1 : 0);
  // A full chunk never reaches the CR of the line's CR LF, so it is text throughout.
  if (length > chunkCapacity) return Chunk{start, chunkCapacity, false, false};
  return Chunk{start, length, true, true};
}

class ChunkReader {
 public:
  // `block` must hold readBlockSize bytes and outlive the reader.
  ChunkReader(ByteSource& source, char* block)
      : source_(source), block_(block), head_(0), tail_(0) {}

  // The next chunk of the text; false once the text has ended.
  bool next(Chunk& chunk);
  // Batch access for callers that cut whole lines themselves: the bytes buffered now,
  // as read up to the end mark, read first if none are; false once the text has ended.
  bool buffered(const char*& begin, const char*& end);
  // Takes the first `count` bytes of what buffered() gave.
  void consume(std::size_t count) { head_ += count; }
  // The error number of the read that ended the text early, 0 if none did.
  int readError() const { return readError_; }

 private:
  void refill();

  ByteSource& source_;
  char* block_;
  std::size_t head_;  // first byte not yet taken
  std::size_t tail_;  // end of the bytes read, or of those before the end mark
  bool ended_ = false;
  int readError_ = 0;
};

struct LineCount {
  std::int64_t lines;
  int readError;
};

// Counts the lines of the translated text without cutting it into chunks.
LineCount countLines(ByteSource& source, char* block);
