// Walks the directory entries that match one wildcard pattern, one entry per call.
#pragma once

#include <cstddef>

#include "../platform/platform.h"

class FileFinder {
 public:
  static constexpr std::size_t patternCapacity = MAX_PATH;  // 259 characters and a NUL

  FileFinder();
  ~FileFinder() { close(); }
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Takes the pattern for the search; false, and nothing taken, if it does not fit.
  bool setPattern(const char* text);
  // Advances to the next matching entry; false when there is none.
  bool next();
  // Ends the search; later calls do nothing.
  void close();

  const WIN32_FIND_DATAA& entry() const { return findData; }
  // The entry's path as found: the pattern's folder part and the entry's name.
  // False if it does not fit `capacity` bytes.
  bool entryPath(char* into, std::size_t capacity) const;

 private:
  HANDLE searchHandle;
  bool firstCall;
  char pattern[patternCapacity];
  WIN32_FIND_DATAA findData;
};
