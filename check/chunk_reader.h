// Text-mode input cut into chunks: a CR LF pair reads as LF, a 0x1A byte ends the
// text, and no chunk is longer than the line buffer's capacity.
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
// The block a reader works in; it must hold a chunk and still leave room to read.
constexpr std::size_t readBlockSize = 256 * 1024;

struct Chunk {
  const char* bytes;
  std::size_t length;
  bool completesLine;  // ends with LF, or the text ends right after it
};

class ChunkReader {
 public:
  // `block` must hold readBlockSize bytes and outlive the reader.
  ChunkReader(ByteSource& source, char* block) : source_(source), block_(block) {}

  // The next chunk of the translated text; false once the text has ended.
  bool next(Chunk& chunk);
  // The error number of the read that ended the text early, 0 if none did.
  int readError() const { return readError_; }

 private:
  void refill();
  void translate(std::size_t from);
  void take(Chunk& chunk, std::size_t length, bool completesLine);

  ByteSource& source_;
  char* block_;
  std::size_t head_ = 0;    // first byte not yet taken
  std::size_t tail_ = 0;    // end of the translated bytes
  std::size_t rawEnd_ = 0;  // end of the bytes read; past tail_ only by a CR held back
  bool ended_ = false;
  int readError_ = 0;
};

struct LineCount {
  std::int64_t lines;
  int readError;
};

// Counts the lines of the translated text without cutting it into chunks.
LineCount countLines(ByteSource& source, char* block);

// Number of `byte` in the range.
std::size_t countByte(const char* bytes, std::size_t count, char byte);
