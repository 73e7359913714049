// Owns the spelling of numbers in decimal digits.
#include "digits.h"

#include <cstring>

char* formatNumber(char* into, std::int64_t value, int width) {
  // Two digits a step halve the divisions; report entries print one number each.
  static const char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[24];
  char* start = digits + sizeof digits;
  std::uint64_t rest = value < 0 ? 0 : static_cast<std::uint64_t>(value);
  while (rest >= 100) {
    start -= 2;
    std::memcpy(start, pairs + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    start -= 2;
    std::memcpy(start, pairs + 2 * rest, 2);
  } else {
    *--start = static_cast<char>('0' + rest);
  }
  int count = static_cast<int>(digits + sizeof digits - start);
  for (int pad = width - count; pad > 0; --pad) *into++ = ' ';
  std::memcpy(into, start, static_cast<std::size_t>(count));
  return into + count;
}
