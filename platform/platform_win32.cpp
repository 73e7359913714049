// Windows: the real Win32 wildcard search comes from <windows.h>; files and standard
// output go through the C runtime's low-level calls in binary mode, since the program
// does its own text-mode translation on every platform.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "find_files.h"
#include "system.h"

// The MinGW start-up code must not expand wildcards: the pattern is the finder's.
extern "C" {
int _dowildcard = 0;
}

namespace platform {

std::size_t folderPartLength(const char* pattern) {
  std::size_t length = 0;
  for (std::size_t index = 0; pattern[index] != '\0'; ++index) {
    char character = pattern[index];
    if (character == '\\' || character == '/' || character == ':') length = index + 1;
  }
  return length;
}

int openForReading(const char* path) {
  return _sopen(path, _O_RDONLY | _O_BINARY, _SH_DENYNO, _S_IREAD);
}

long readBytes(int file, char* into, std::size_t capacity) {
  unsigned count = capacity > INT_MAX ? INT_MAX : static_cast<unsigned>(capacity);
  return _read(file, into, count);
}

// The C runtime's reads wait for their bytes themselves.
bool awaitInput(int) {
  return true;
}

void closeFile(int file) {
  _close(file);
}

const char* errorText(int errorNumber) {
  return std::strerror(errorNumber);
}

void prepareStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
}

bool writeStandardOutput(const char* bytes, std::size_t count) {
  while (count > 0) {
    unsigned piece = count > INT_MAX ? INT_MAX : static_cast<unsigned>(count);
    int written = _write(1, bytes, piece);
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace platform
