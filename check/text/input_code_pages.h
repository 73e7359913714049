// The input code page of the letter tests and its translation into Windows-1251.
#pragma once

#include <cstddef>
#include <cstdint>

// The classic code pages (Classic1251, Classic866, ClassicKoi8) read the letter rules
// through the Windows-1251 codes of the bytes, as they always did. UTF-8 and the
// single-byte encodings that --encoding names are decoded into Unicode, and the letter
// rules read the characters as Unicode defines them. Windows1251 is the decoded reading
// of the same page as Classic1251, Ibm866 of Classic866, Koi8R of ClassicKoi8. The enum
// is generated with the tables, from one list in tables/make_tables.py.
#include "tables/encodings.h"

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

// The encoding has a byte for the code point: ASCII in every one, and in a single-byte
// decoded encoding the characters of its table.
bool writesCharacter(std::uint32_t codePoint, InputEncoding encoding);
// The byte that writes the code point in a single-byte encoding, a classic code page
// included, through its table; false for a character that it cannot write, and in UTF-8
// for any beyond ASCII.
bool byteOfCharacter(std::uint32_t codePoint, InputEncoding encoding, unsigned char& byte);

// Applies one option character that no rule took: "@" selects CP866, "#" KOI-8, "8"
// UTF-8, any other character selects Windows-1251 again.
void applyEncodingCharacter(unsigned char character, InputEncoding& encoding);

// The Windows-1251 code of a byte read in the given code page. In UTF-8 a byte above
// 0x7F is no whole character, so it has none: 0.
unsigned char toWin1251(unsigned char byte, InputEncoding encoding);

// The code point of a byte, through its encoding's generated table (KOI-8 is KOI8-R);
// in UTF-8, a byte above 0x7F alone is U+FFFD, and so is a byte that an encoding leaves
// unassigned.
std::uint32_t codePointOfByte(unsigned char byte, InputEncoding encoding);

// A name that --encoding takes, and its encoding; generated with the tables.
struct EncodingName {
  const char* name;
  InputEncoding encoding;
};
