// A byte source over a string whose reads return pieces of chosen sizes.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "check/read/chunk_reader.h"

class MemorySource : public ByteSource {
 public:
  // Each read returns at most the next of `pieces` bytes (cycling); empty: no limit.
  explicit MemorySource(std::string bytes, std::vector<std::size_t> pieces = {},
                        bool failAtEnd = false)
      : bytes_(std::move(bytes)), pieces_(std::move(pieces)), failAtEnd_(failAtEnd) {}

  long read(char* into, std::size_t capacity) override {
    if (position_ == bytes_.size()) {
      if (!failAtEnd_) return 0;
      return -1;
    }
    std::size_t count = std::min(capacity, bytes_.size() - position_);
    if (!pieces_.empty()) count = std::min(count, pieces_[reads_++ % pieces_.size()]);
    std::memcpy(into, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }
  int errorNumber() const override { return EIO; }

 private:
  std::string bytes_;
  std::vector<std::size_t> pieces_;
  bool failAtEnd_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
};
