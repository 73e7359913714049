// The input code page of the letter tests and its translation into Windows-1251.
#pragma once

#include <cstddef>
#include <cstdint>

enum class InputEncoding { Win1251, Cp866, Koi8, Utf8 };

// Applies one option character that no rule took: "@" selects CP866, "#" KOI-8, "8"
// UTF-8, any other character selects Windows-1251 again.
void applyEncodingCharacter(unsigned char character, InputEncoding& encoding);

// The Windows-1251 code of a byte read in the given code page. In UTF-8 a byte above
// 0x7F is no whole character, so it has none: 0.
unsigned char toWin1251(unsigned char byte, InputEncoding encoding);

// The Windows-1251 code of a code point, or 0 for one that Windows-1251 lacks.
unsigned char win1251OfCodePoint(std::uint32_t codePoint);
// The code point of a Windows-1251 byte; U+FFFD for the unassigned 0x98.
std::uint32_t codePointOfWin1251(unsigned char byte);
// The code point of a byte of a legacy code page, through its full table (KOI-8 is
// KOI8-R); in UTF-8, a byte above 0x7F alone is U+FFFD.
std::uint32_t codePointOfByte(unsigned char byte, InputEncoding encoding);

// The Windows-1251 code of the character that starts the `count` bytes (count > 0), 0 when
// it has none; `length` gets the character's length in bytes.
unsigned char win1251OfCharacter(const char* bytes, std::size_t count, InputEncoding encoding,
                                 int& length);
