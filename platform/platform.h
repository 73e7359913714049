// The operating system as the checker sees it: wildcard search, raw file input,
// standard output and the heap. On Windows the search is the real Win32 one; on
// other systems our own stand-in gives the same promises.
#pragma once

#include <cstddef>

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
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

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

// Starts a search; INVALID_HANDLE_VALUE when nothing matches or the folder cannot be read.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
// Fills the next matching entry; 0 once the entries are exhausted.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
// Ends a search; refuses INVALID_HANDLE_VALUE and null without effect.
BOOL FindClose(HANDLE search);
#endif

namespace platform {

// Length of the folder part of a wildcard pattern, its last separator included (0: none).
std::size_t folderPartLength(const char* pattern);

// Opens a file for reading, sharing read and write access; -1 and errno when it fails.
int openForReading(const char* path);
// Reads up to `capacity` bytes untranslated: >0 bytes, 0 at the end, -1 and errno on error.
long readBytes(int file, char* into, std::size_t capacity);
void closeFile(int file);

// The system's text for an error number, in the C locale's words.
const char* errorText(int errorNumber);

// Makes standard output take bytes as given (no translation of its own).
void prepareStandardOutput();
// Writes all bytes to standard output; false if it refuses them.
bool writeStandardOutput(const char* bytes, std::size_t count);

// Heap allocation that yields null, never an exception, when no memory is left.
void* allocateMemory(std::size_t bytes);
void releaseMemory(void* block);
// Test seam: the hook decides every allocation until it is reset with null.
using AllocationHook = void* (*)(std::size_t bytes);
void setAllocationHook(AllocationHook hook);

}  // namespace platform
