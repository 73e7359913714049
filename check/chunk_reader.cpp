#include "chunk_reader.h"

#include <cstring>

#include "byte_scan.h"

namespace {

constexpr char endOfFileMark = 0x1A;

char* findByte(char* from, char* end, char byte) {
  return static_cast<char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

}  // namespace

bool ChunkReader::next(Chunk& chunk) {
  for (;;) {
    const char* start = block_ + head_;
    std::size_t available = tail_ - head_;
    // One byte more than a chunk: a line that ends there in CR LF still fits.
    std::size_t window = available < chunkCapacity + 1 ? available : chunkCapacity + 1;
    std::size_t used;
    if (const void* lineFeed = std::memchr(start, '\n', window)) {
      const char* lineEnd = static_cast<const char*>(lineFeed) + 1;
      chunk = chunkOfLine(start, lineEnd);
      used = chunk.completesLine ? static_cast<std::size_t>(lineEnd - start) : chunk.length;
    } else if (available > chunkCapacity) {
      chunk = Chunk{start, chunkCapacity, false, false};  // only part of its line
      used = chunkCapacity;
    } else if (ended_) {
      if (available == 0) return false;
      chunk = Chunk{start, available, true, false};
      used = available;
    } else {
      refill();
      continue;
    }
    head_ += used;
    return true;
  }
}

bool ChunkReader::buffered(const char*& begin, const char*& end) {
  while (head_ == tail_) {
    if (ended_) return false;
    refill();
  }
  begin = block_ + head_;
  end = block_ + tail_;
  return true;
}

void ChunkReader::refill() {
  // A file fills each read, so the block is full by now and its rest moves to the
  // front; a pipe that gives a little at a time is read on where it stopped.
  if (readBlockSize - tail_ < pageSize) {
    // Less than a chunk is ever left, so a read still gets half of the block.
    std::size_t kept = tail_ - head_;
    std::size_t readAt = (kept + pageSize - 1) / pageSize * pageSize;
    std::memmove(block_ + readAt - kept, block_ + head_, kept);
    head_ = readAt - kept;
    tail_ = readAt;
  }
  long got = source_.read(block_ + tail_, readBlockSize - tail_);
  if (got <= 0) {
    if (got < 0) readError_ = source_.errorNumber();
    ended_ = true;
    return;
  }
  char* from = block_ + tail_;
  char* end = from + got;
  if (char* mark = findByte(from, end, endOfFileMark)) {
    end = mark;
    ended_ = true;
  }
  tail_ = static_cast<std::size_t>(end - block_);
}

char* alignToPage(char* allocation) {
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(allocation);
  return allocation + (pageSize - address % pageSize) % pageSize;
}

LineCount countLines(ByteSource& source, char* block) {
  // CR LF and a lone CR count alike here, so only the end mark needs looking at.
  LineCount count{0, 0};
  bool openLine = false;
  for (;;) {
    long got = source.read(block, readBlockSize);
    if (got <= 0) {
      if (got < 0) count.readError = source.errorNumber();
      break;
    }
    char* end = block + got;
    char* mark = findByte(block, end, endOfFileMark);
    if (mark != nullptr) end = mark;
    std::size_t length = static_cast<std::size_t>(end - block);
    count.lines += static_cast<std::int64_t>(countByte(block, length, '\n'));
    if (length > 0) openLine = end[-1] != '\n';
    if (mark != nullptr) break;
  }
  if (openLine) ++count.lines;
  return count;
}
