// Well-formed UTF-8, as Unicode defines it: no overlong forms, no surrogates, nothing
// above U+10FFFF. Every byte of an ill-formed sequence is a character of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The length (1 to 4) of the well-formed sequence at the start of the `count` bytes, or
// 0 when they start none: an ill-formed byte, or a sequence that the end cuts short.
int wellFormedLength(const char* bytes, std::size_t count);

// The code point of a well-formed sequence of `length` bytes.
std::uint32_t codePointOf(const char* bytes, int length);

// The length of the character at `bytes` as this program counts characters: the
// well-formed sequence there, or 1.
inline int characterLength(const char* bytes, std::size_t count) {
  int length = wellFormedLength(bytes, count);
  return length > 0 ? length : 1;
}

// The code point of the character at `bytes`; an ill-formed byte is U+FFFD.
inline std::uint32_t characterAt(const char* bytes, std::size_t count, int& length) {
  length = wellFormedLength(bytes, count);
  if (length > 0) return codePointOf(bytes, length);
  length = 1;
  return 0xFFFD;
}

// The bytes that the first `most` characters of `bytes` take, with the characters'
// number in `characters`: fewer where the `count` bytes end first.
std::size_t lengthOfCharacters(const char* bytes, std::size_t count, std::size_t most,
                               std::size_t& characters);

// The same for the characters before the first NUL, as an excerpt shows them.
std::size_t lengthOfCharactersBeforeNul(const char* bytes, std::size_t count, std::size_t most,
                                        std::size_t& characters);

// Writes the UTF-8 form of a code point; returns its length in bytes.
std::size_t putUtf8(char* into, std::uint32_t code);

// The first byte of the range from 0x80 up, or null: a text without one is ASCII.
const char* findHighByte(const char* bytes, std::size_t count);
