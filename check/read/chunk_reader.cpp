// Owns where a line ends: reads, the end mark, read errors and the cut of a long line.
#include "chunk_reader.h"

#include <cstring>

#include "check/scan/scan.h"

bool ChunkReader::next(Span& span) {
  for (;;) {
    std::size_t available = tail_ - head_;
    if (linesEnd_ > head_) {
      span = Span{block_ + head_, block_ + linesEnd_, Span::lines, 0};
      spanBegin_ = head_;
      head_ = linesEnd_;
    } else if (available >= chunkCapacity + CutContext::width ||
               (ended_ && available > chunkCapacity)) {
      if (endsAtMarkIn(head_)) continue;
      // No LF in more than a chunk: the first chunk of it is only part of its line. A
      // few bytes after it are read first, for a character that the cut splits.
      std::size_t following = available - chunkCapacity;
      if (following > CutContext::width) following = CutContext::width;
      span = Span{block_ + head_, block_ + head_ + chunkCapacity, Span::piece,
                  static_cast<std::uint8_t>(following)};
      head_ += chunkCapacity;
    } else if (ended_) {
      if (endsAtMarkIn(head_)) continue;
      if (available == 0) return false;
      span = Span{block_ + head_, block_ + tail_, Span::tail, 0};
      head_ = tail_;
      endedInsideLine_ = true;
    } else {
      // The bytes read on past must not hide a mark: a FIFO might not give more.
      if (endsAtMarkIn(head_)) continue;
      refill();
      continue;
    }
    linesEnd_ = linesEnd_ > head_ ? linesEnd_ : head_;
    return true;
  }
}

bool ChunkReader::endsAtMarkIn(std::size_t from) {
  if (!walkFindsMark_ || markFound_ || !marksEnd_) return false;
  if (searched_ > from) from = searched_;
  searched_ = tail_;
  if (from >= tail_) return false;
  const void* mark = std::memchr(block_ + from, 0x1A, tail_ - from);
  if (mark == nullptr) return false;
  endAt(static_cast<std::size_t>(static_cast<const char*>(mark) - block_));
  return true;
}

const char* ChunkReader::endTextAt(const char* mark) {
  std::size_t at = static_cast<std::size_t>(mark - block_);
  const char* lineFeed = findLastByte(block_ + spanBegin_, at - spanBegin_, '\n');
  head_ = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed + 1 - block_) : spanBegin_;
  endAt(at);
  return block_ + head_;
}

void ChunkReader::endAt(std::size_t mark) {
  // Whether bytes follow the mark, which it leaves unread: one more read tells when
  // the mark is the last byte read.
  char probe;
  stoppedAtMark_ = mark + 1 < tail_ || (!ended_ && source_.read(&probe, 1) > 0);
  markFound_ = true;
  tail_ = mark;
  linesEnd_ = head_;
  ended_ = true;
}

void ChunkReader::refill() {
  // Only part of a line is left, less than a chunk. A file fills each read, so the
  // block is full by now and that part moves to the front; a pipe that gives a little
  // at a time is read on where it stopped.
  if (readBlockSize - tail_ < pageSize) {
    std::size_t kept = tail_ - head_;
    std::size_t readAt = (kept + pageSize - 1) / pageSize * pageSize;
    std::memmove(block_ + readAt - kept, block_ + head_, kept);
    head_ = readAt - kept;
    tail_ = readAt;
    linesEnd_ = head_;
    searched_ = tail_;  // what is kept was searched before this read
  }
  long got = source_.read(block_ + tail_, readBlockSize - tail_);
  if (got <= 0) {
    if (got < 0) readError_ = source_.errorNumber();
    ended_ = true;
    return;
  }
  const char* from = block_ + tail_;
  std::size_t count = static_cast<std::size_t>(got);
  // One pass finds the end mark and, when only counting, the LFs before it.
  ReadText text{count, 0};
  if (!marksEnd_) {
    if (countsLineFeeds_) text.lineFeeds = countByte(from, count, '\n');
  } else if (countsLineFeeds_) {
    text = scanRead(from, count);
  } else if (walkFindsMark_) {
    // Left to the walk over the lines, and to the reader for the other bytes.
  } else if (const void* mark = std::memchr(from, 0x1A, count)) {
    text.length = static_cast<std::size_t>(static_cast<const char*>(mark) - from);
  }
  lineFeeds_ += text.lineFeeds;
  if (text.length < count) {
    // Whether bytes follow the mark, which it leaves unread: one more read tells when
    // the mark is this read's last byte.
    char probe;
    stoppedAtMark_ = text.length + 1 < count || source_.read(&probe, 1) > 0;
    count = text.length;
    ended_ = true;
  }
  // The last LF of the whole read, found once; a CR LF split across two reads is
  // whole by the time its LF is read.
  if (const char* lineFeed = findLastByte(from, count, '\n')) {
    linesEnd_ = static_cast<std::size_t>(lineFeed + 1 - block_);
  }
  tail_ += count;
}

void ByteOrderMarkSource::open() {
  opened_ = true;
  while (heldLength_ < sizeof held_) {
    long got = source_.read(held_ + heldLength_, sizeof held_ - heldLength_);
    if (got <= 0) {
      endAfterHeld_ = got;
      break;
    }
    heldLength_ += static_cast<std::size_t>(got);
  }
  bool utf8Mark = heldLength_ == 3 && std::memcmp(held_, "\xEF\xBB\xBF", 3) == 0;
  bool utf16Mark = heldLength_ >= 2 && (std::memcmp(held_, "\xFF\xFE", 2) == 0 ||
                                        std::memcmp(held_, "\xFE\xFF", 2) == 0);
  mark_ = utf8Mark || utf16Mark;
  if (utf8Mark && skipsUtf8Mark_) heldLength_ = 0;
}

long ByteOrderMarkSource::read(char* into, std::size_t capacity) {
  if (!opened_) open();
  if (heldAt_ < heldLength_) {
    std::size_t count = heldLength_ - heldAt_;
    if (count > capacity) count = capacity;
    std::memcpy(into, held_ + heldAt_, count);
    heldAt_ += count;
    return static_cast<long>(count);
  }
  if (endAfterHeld_ <= 0) return endAfterHeld_;
  return source_.read(into, capacity);
}

char* alignToPage(char* allocation) {
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(allocation);
  return allocation + (pageSize - address % pageSize) % pageSize;
}

FileOutcome countLines(ByteSource& source, char* block) {
  ChunkReader reader(source, block, true);
  return countLines(reader);
}

FileOutcome countLines(ChunkReader& reader) {
  // The reader counts the LFs as it reads; only a last line without one is left.
  Span span;
  while (reader.next(span)) {
  }
  std::int64_t lines = static_cast<std::int64_t>(reader.lineFeedsRead());
  return FileOutcome{lines + (reader.endedInsideLine() ? 1 : 0), reader.readError()};
}

long BytesSource::read(char* into, std::size_t capacity) {
  std::size_t count = length_ - at_ < capacity ? length_ - at_ : capacity;
  std::memcpy(into, bytes_ + at_, count);
  at_ += count;
  return static_cast<long>(count);
}
