// --fix's writing: the mended text goes into a new file beside the original, which then
// takes the original's place in one step, and only if the original is as it was read.
#pragma once

#include <cstdint>

#include "line_mender.h"
#include "platform/system.h"

class MendedFile : public MendSink {
 public:
  // `original` is the open file that the mends read, at `target`, with its identity
  // when it was opened.
  MendedFile(const char* target, int original, const platform::FileIdentity& identity)
      : target_(target), original_(original), identity_(identity) {}
  // A new file that was not put in the original's place is removed.
  ~MendedFile() override;
  MendedFile(const MendedFile&) = delete;
  MendedFile& operator=(const MendedFile&) = delete;

  bool line(LineBytes before, LineBytes after, bool changed) override;
  bool unchanged(const char* bytes, std::size_t length, std::int64_t lines) override;
  // True once a line changed: a new file was begun.
  bool changedAny() const { return created_; }
  // Ends the new file: written whole, synced, given the original's access; false when it
  // could not be, with failure() saying why. Its identity is then `written`.
  bool finishWriting(platform::FileIdentity& written);
  // Puts the finished file in the original's place, which must be closed by then: Windows
  // replaces no file that is open. False when it could not be, with failure() saying why.
  bool replaceOriginal();
  // Why the file was not rewritten, or null.
  const char* failure() const { return failure_; }
  // What the notice says of the lines: changed, removed and added.
  std::int64_t changedLines() const { return changedLines_; }
  std::int64_t removedLines() const { return removedLines_; }
  std::int64_t addedLines() const { return addedLines_; }

 private:
  bool create();
  bool put(const char* bytes, std::size_t length);
  bool flush();
  bool fail(const char* words, int errorNumber);

  const char* target_;
  int original_;
  const platform::FileIdentity identity_;
  int file_ = -1;
  bool created_ = false;
  bool placed_ = false;
  char path_[4096 + 32];
  std::int64_t head_ = 0;  // the original's bytes that the text starts with, unchanged
  LineBuffer buffer_;
  std::size_t used_ = 0;
  const char* failure_ = nullptr;
  char reason_[512];
  std::int64_t changedLines_ = 0;
  std::int64_t removedLines_ = 0;
  std::int64_t addedLines_ = 0;
};
