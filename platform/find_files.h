// The Win32 wildcard search, for the finder alone. On Windows it is the real one; on
// other systems our own stand-in gives the same promises.
#pragma once

#include <cstddef>

#include "system.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cstdint>

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

#define MAX_PATH 260
#define FILE_ATTRIBUTE_DEVICE 0x40
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

// The codes GetLastError() gives after a search call that failed.
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_OUTOFMEMORY 14
#define ERROR_NO_MORE_FILES 18

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};

// Starts a search; INVALID_HANDLE_VALUE when nothing matches (ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND), the folder cannot be read, or memory runs out.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
// Fills the next matching entry; 0 once the entries are exhausted (ERROR_NO_MORE_FILES)
// or memory runs out.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
// Why the last search call failed.
DWORD GetLastError();
// Ends a search; refuses INVALID_HANDLE_VALUE and null without effect.
BOOL FindClose(HANDLE search);
#endif

namespace platform {

// The system's words for why the last search call failed, as strerror() gives them.
const char* searchErrorText();

}  // namespace platform
