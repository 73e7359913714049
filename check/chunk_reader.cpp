#include "chunk_reader.h"

#include <cstring>

namespace {

constexpr char endOfFileMark = 0x1A;

char* findByte(char* from, char* end, char byte) {
  return static_cast<char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

// Drops the CR of each CR LF pair in [from, end); returns the new end.
char* joinCarriageReturns(char* from, char* end) {
  char* in = findByte(from, end, '\r');
  if (in == nullptr) return end;
  char* out = in;
  while (in < end) {  // here *in is a CR
    if (in + 1 < end && in[1] == '\n') {
      ++in;  // the LF goes with the run below
    } else {
      *out++ = *in++;
    }
    char* next = findByte(in, end, '\r');
    if (next == nullptr) next = end;
    std::size_t run = static_cast<std::size_t>(next - in);
    std::memmove(out, in, run);
    out += run;
    in = next;
  }
  return out;
}

}  // namespace

bool ChunkReader::next(Chunk& chunk) {
  for (;;) {
    std::size_t available = tail_ - head_;
    std::size_t window = available < chunkCapacity ? available : chunkCapacity;
    const char* start = block_ + head_;
    const void* lineFeed = std::memchr(start, '\n', window);
    if (lineFeed != nullptr) {
      take(chunk, static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) + 1, true);
      return true;
    }
    // A full chunk with more text behind it is only part of its line.
    if (available > chunkCapacity) {
      take(chunk, chunkCapacity, false);
      return true;
    }
    if (ended_) {
      if (available == 0) return false;
      take(chunk, available, true);
      return true;
    }
    refill();
  }
}

void ChunkReader::take(Chunk& chunk, std::size_t length, bool completesLine) {
  chunk.bytes = block_ + head_;
  chunk.length = length;
  chunk.completesLine = completesLine;
  head_ += length;
}

void ChunkReader::refill() {
  std::size_t kept = rawEnd_ - head_;
  std::memmove(block_, block_ + head_, kept);
  tail_ -= head_;
  rawEnd_ = kept;
  head_ = 0;
  long got = source_.read(block_ + rawEnd_, readBlockSize - rawEnd_);
  if (got <= 0) {
    if (got < 0) readError_ = source_.errorNumber();
    ended_ = true;
    tail_ = rawEnd_;  // a CR held back is the text's last byte
    return;
  }
  std::size_t from = tail_;  // a CR held back is looked at again with what follows it
  rawEnd_ += static_cast<std::size_t>(got);
  translate(from);
}

void ChunkReader::translate(std::size_t from) {
  char* start = block_ + from;
  char* end = block_ + rawEnd_;
  if (char* mark = findByte(start, end, endOfFileMark)) {
    end = mark;
    ended_ = true;
  }
  end = joinCarriageReturns(start, end);
  rawEnd_ = static_cast<std::size_t>(end - block_);
  tail_ = rawEnd_;
  // A CR at the end may yet pair with an LF from the next read.
  if (!ended_ && end > start && end[-1] == '\r') --tail_;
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

std::size_t countByte(const char* bytes, std::size_t count, char byte) {
  std::size_t found = 0;
  for (std::size_t index = 0; index < count; ++index) found += bytes[index] == byte;
  return found;
}
