#include "file_finder.h"

#include <cstring>

FileFinder::FileFinder() : searchHandle(nullptr), firstCall(true) {
  std::memset(pattern, 0, sizeof pattern);
  std::memset(&findData, 0, sizeof findData);
}

bool FileFinder::setPattern(const char* text) {
  std::size_t length = std::strlen(text);
  if (length >= patternCapacity) return false;
  std::memcpy(pattern, text, length + 1);
  return true;
}

bool FileFinder::next() {
  if (firstCall) {
    firstCall = false;
    searchHandle = FindFirstFileA(pattern, &findData);
    return searchHandle != INVALID_HANDLE_VALUE;
  }
  if (searchHandle == nullptr || searchHandle == INVALID_HANDLE_VALUE) return false;
  return FindNextFileA(searchHandle, &findData) != 0;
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
