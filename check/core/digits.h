// Numbers spelled in decimal digits, as the report and the messages write them.
#pragma once

#include <cstdint>

// Writes the decimal digits of a non-negative number, right-aligned in at least `width`
// columns; returns the end of what it wrote (at most max(width, 20) bytes).
char* formatNumber(char* into, std::int64_t value, int width);
