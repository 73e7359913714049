// Owns the walk over the entries of one search, and why it ended.
#include "file_finder.h"

#include <cstring>

FileFinder::FileFinder() : searchHandle(nullptr), firstCall(true) {
  std::memset(pattern, 0, sizeof pattern);
  std::memset(&findData, 0, sizeof findData);
}

bool FileFinder::setPattern(const char* text) {
  std::size_t length = std::strlen(text);
  if (length >= patternCapacity) return false;
  // A new pattern starts a new search.
  close();
  std::memcpy(pattern, text, length + 1);
  firstCall = true;
  lastOutcome = Outcome::found;
  return true;
}

bool FileFinder::next() {
  if (firstCall) {
    firstCall = false;
    searchHandle = FindFirstFileA(pattern, &findData);
    return searchHandle != INVALID_HANDLE_VALUE || noEntry(true);
  }
  if (searchHandle == nullptr || searchHandle == INVALID_HANDLE_VALUE) {
    if (lastOutcome == Outcome::found) lastOutcome = Outcome::exhausted;
    return false;
  }
  return FindNextFileA(searchHandle, &findData) != 0 || noEntry(false);
}

bool FileFinder::noEntry(bool firstSearch) {
  DWORD error = GetLastError();
  if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
    lastOutcome = Outcome::outOfMemory;
  } else if (firstSearch && (error == ERROR_ACCESS_DENIED || error == ERROR_TOO_MANY_OPEN_FILES)) {
    lastOutcome = Outcome::folderUnreadable;
  } else {
    // No more entries, no match, or a folder that does not exist, which holds none.
    lastOutcome = Outcome::exhausted;
  }
  return false;
}

void FileFinder::close() {
  // A search never started, or already closed, has no handle to give back.
  if (searchHandle != nullptr && searchHandle != INVALID_HANDLE_VALUE) FindClose(searchHandle);
  searchHandle = INVALID_HANDLE_VALUE;
}

bool FileFinder::entryPath(char* into, std::size_t capacity) const {
  std::size_t folderLength = platform::folderPartLength(pattern);
  std::size_t nameLength = std::strlen(findData.cFileName);
  if (folderLength + nameLength + 1 > capacity) return false;
  std::memcpy(into, pattern, folderLength);
  std::memcpy(into + folderLength, findData.cFileName, nameLength + 1);
  return true;
}
