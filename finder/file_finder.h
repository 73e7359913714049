// Walks the directory entries that match one wildcard pattern, one entry per call.
#pragma once

#include <cstddef>

#include "platform/find_files.h"

class FileFinder {
 public:
  static constexpr std::size_t patternCapacity = MAX_PATH;  // 259 characters and a NUL

  FileFinder();
  ~FileFinder() { close(); }
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;

  // Takes the pattern for a new search; false, and nothing taken, if it does not fit.
  bool setPattern(const char* text);
  // Advances to the next matching entry; false when there is none, or none can be had.
  bool next();
  // Why next() last yielded nothing.
  enum class Outcome { found, exhausted, folderUnreadable, outOfMemory };
  Outcome outcome() const { return lastOutcome; }
  // Ends the search; later calls do nothing.
  void close();

  // Room for any entryPath(): the pattern's folder part and a name each fit MAX_PATH.
  static constexpr std::size_t pathCapacity = 2 * MAX_PATH;

  const WIN32_FIND_DATAA& entry() const { return findData; }
  // The current entry's bare name and whether it is a directory.
  const char* entryName() const { return findData.cFileName; }
  bool entryIsDirectory() const {
    return (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  // True for a file of its own: not a directory, a link, a device or a FIFO.
  bool entryIsPlainFile() const {
    return (findData.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  }
  // The entry's path as found: the pattern's folder part and the entry's name.
  // False if it does not fit `capacity` bytes.
  bool entryPath(char* into, std::size_t capacity) const;

 private:
  // Records why a search call gave no entry; returns false.
  bool noEntry(bool firstSearch);

  HANDLE searchHandle;
  bool firstCall;
  Outcome lastOutcome = Outcome::found;
  char pattern[patternCapacity];
  WIN32_FIND_DATAA findData;
};
