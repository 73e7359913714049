// An output sink that keeps everything written to it in a string.
#pragma once

#include <cstddef>
#include <string>

// The sink of a ReportOutput whose context is a std::string.
inline bool appendTo(void* context, const char* bytes, std::size_t count) {
  static_cast<std::string*>(context)->append(bytes, count);
  return true;
}
