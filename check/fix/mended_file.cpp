// Owns what makes a rewrite lose nothing: the new file beside the original, written
// whole and synced, given the original's access, and renamed over it only if the
// original did not change meanwhile.
#include "mended_file.h"

#include <cerrno>
#include <cstring>

#include "check/report/diagnostics.h"

namespace {

constexpr std::size_t writeBlockSize = 1 << 20;

}  // namespace

MendedFile::~MendedFile() {
  if (file_ >= 0) platform::closeFile(file_);
  if (created_ && !placed_) platform::removeFile(path_);
}

bool MendedFile::fail(const char* words, int errorNumber) {
  const char* reason = errorNumber != 0 ? platform::errorText(errorNumber) : "";
  reason_[Diagnostics::join({words, errorNumber != 0 ? ": " : "", reason}, reason_,
                            sizeof reason_ - 1)] = '\0';
  failure_ = reason_;
  return false;
}

namespace {

// The new file's path: ".NAME.quibra-XXXXXX" beside the original, so that a file that a
// kill left behind is plainly what it is; false when it does not fit.
bool pathBeside(const char* target, char* into, std::size_t capacity) {
  static constexpr char mark[] = ".quibra-XXXXXX";
  std::size_t folder = platform::folderPartLength(target);
  std::size_t name = std::strlen(target) - folder;
  if (folder + 1 + name + sizeof mark > capacity) return false;
  std::memcpy(into, target, folder);
  into[folder] = '.';
  std::memcpy(into + folder + 1, target + folder, name);
  std::memcpy(into + folder + 1 + name, mark, sizeof mark);
  return true;
}

}  // namespace

bool MendedFile::create() {
  if (!pathBeside(target_, path_, sizeof path_))
    return fail("its folder cannot be written to", ENAMETOOLONG);
  file_ = platform::createNewFile(path_);
  if (file_ < 0) return fail("its folder cannot be written to", errno);
  created_ = true;
  if (buffer_.room(writeBlockSize) == nullptr) return fail("not enough memory", 0);
  // The text up to the first change is the original's own bytes.
  for (std::int64_t at = 0; at < head_;) {
    std::size_t want = static_cast<std::size_t>(
        head_ - at < static_cast<std::int64_t>(writeBlockSize) ? head_ - at : writeBlockSize);
    long got = platform::readBytesAt(original_, buffer_.data(), want, at);
    if (got <= 0) return fail("its read failed", got < 0 ? errno : EIO);
    if (!platform::writeBytes(file_, buffer_.data(), static_cast<std::size_t>(got)))
      return fail("the mended file could not be written whole", errno);
    at += got;
  }
  return true;
}

bool MendedFile::put(const char* bytes, std::size_t length) {
  if (used_ + length > writeBlockSize && !flush()) return false;
  if (length > writeBlockSize) {
    if (!platform::writeBytes(file_, bytes, length))
      return fail("the mended file could not be written whole", errno);
    return true;
  }
  std::memcpy(buffer_.data() + used_, bytes, length);
  used_ += length;
  return true;
}

bool MendedFile::flush() {
  if (used_ == 0) return true;
  bool written = platform::writeBytes(file_, buffer_.data(), used_);
  used_ = 0;
  return written || fail("the mended file could not be written whole", errno);
}

bool MendedFile::line(LineBytes before, LineBytes after, bool changed) {
  if (failure_ != nullptr) return false;
  if (changed) {
    changedLines_ += before.bytes != nullptr && after.bytes != nullptr ? 1 : 0;
    removedLines_ += after.bytes == nullptr ? 1 : 0;
    addedLines_ += before.bytes == nullptr ? 1 : 0;
  }
  if (!created_) {
    if (!changed) {
      head_ += static_cast<std::int64_t>(before.length);
      return true;
    }
    if (!create()) return false;
  }
  return after.bytes == nullptr || put(after.bytes, after.length);
}

bool MendedFile::unchanged(const char* bytes, std::size_t length, std::int64_t) {
  if (failure_ != nullptr) return false;
  if (created_) return put(bytes, length);
  head_ += static_cast<std::int64_t>(length);
  return true;
}

bool MendedFile::finishWriting(platform::FileIdentity& written) {
  if (failure_ != nullptr || !flush()) return false;
  if (!platform::syncFile(file_)) return fail("the mended file could not be written whole", errno);
  if (!platform::copyAccess(original_, file_))
    return fail("the mended file cannot get the original's permissions", errno);
  if (!platform::identityOfOpenFile(file_, written)) return fail("its mended file is gone", errno);
  platform::closeFile(file_);
  file_ = -1;
  return true;
}

bool MendedFile::replaceOriginal() {
  // A change in the instant between this look and the rename is not seen.
  platform::FileIdentity now;
  if (!platform::identityOfPath(target_, now) || !now.isSameAs(identity_))
    return fail("it changed while it was read", 0);
  if (!platform::replaceFile(path_, target_))
    return fail("the mended file cannot take its place", errno);
  placed_ = true;
  return true;
}
