// The input code page of the letter tests and its translation into Windows-1251.
#pragma once

#include <cstddef>
#include <cstdint>

// The classic code pages (Win1251, Cp866, Koi8) read the letter rules through the
// Windows-1251 codes of the bytes, as they always did. UTF-8 and the single-byte
// encodings that --encoding names are decoded into Unicode, and the letter rules read
// the characters as Unicode defines them. Windows1251 is the decoded reading of the
// same page as Win1251, Ibm866 of Cp866, Koi8R of Koi8.
enum class InputEncoding : std::uint8_t {
  Win1251, Cp866, Koi8, Utf8,
  Windows1250, Windows1251, Windows1252, Windows1253, Windows1254, Windows1257,
  Ibm866, Koi8R, Koi8U,
  Iso8859_1, Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5, Iso8859_6, Iso8859_7, Iso8859_8,
  Iso8859_9, Iso8859_10, Iso8859_11, Iso8859_13, Iso8859_14, Iso8859_15, Iso8859_16,
};
constexpr int encodingCount = static_cast<int>(InputEncoding::Iso8859_16) + 1;
constexpr int firstSingleByte = static_cast<int>(InputEncoding::Windows1250);

// True for UTF-8 and the single-byte encodings that are decoded into Unicode.
constexpr bool isDecoded(InputEncoding encoding) {
  return encoding == InputEncoding::Utf8 || static_cast<int>(encoding) >= firstSingleByte;
}
// True when a 0x1A ends the text, as in the classic code pages of text mode; a decoded
// reading takes it as a control byte like any other.
constexpr bool endsTextAtMark(InputEncoding encoding) {
  return !isDecoded(encoding);
}
// True for a decoded encoding of one byte a character.
constexpr bool isSingleByteDecoded(InputEncoding encoding) {
  return static_cast<int>(encoding) >= firstSingleByte;
}

// The encoding that --encoding=NAME names, case-insensitive and with the common
// aliases; false for a name that is none.
bool encodingNamed(const char* name, InputEncoding& encoding);
// The encoding's name as --encoding spells it first.
const char* encodingName(InputEncoding encoding);

// In a single-byte decoded encoding: the byte is one that the encoding leaves unassigned.
bool isUnassignedByte(unsigned char byte, InputEncoding encoding);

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
// KOI8-R); in UTF-8, a byte above 0x7F alone is U+FFFD, and so is a byte that a
// single-byte encoding leaves unassigned.
std::uint32_t codePointOfByte(unsigned char byte, InputEncoding encoding);

// The code point of the character that starts the `count` bytes (count > 0) in a
// decoded encoding, U+FFFD for an ill-formed or unassigned byte; `length` gets its
// length in bytes.
std::uint32_t decodedCharacterAt(const char* bytes, std::size_t count, InputEncoding encoding,
                                 int& length);

// The Windows-1251 code of the character that starts the `count` bytes (count > 0), 0 when
// it has none; `length` gets the character's length in bytes.
unsigned char win1251OfCharacter(const char* bytes, std::size_t count, InputEncoding encoding,
                                 int& length);
