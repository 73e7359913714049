// The C library's own conversion of one byte between code pages: an oracle that is not
// the program's tables.
#pragma once

#include <iconv.h>

#include <string>

// The byte in `fromCode` as `toCode` writes it; empty where iconv has no character for
// it, or does not know the code page.
inline std::string iconvByte(const char* toCode, const char* fromCode, char byte) {
  iconv_t converter = iconv_open(toCode, fromCode);
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {byte};
  char out[8];
  char* inPointer = in;
  char* outPointer = out;
  std::size_t inLeft = 1, outLeft = sizeof out;
  std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) return "";
  return std::string(out, sizeof out - outLeft);
}
