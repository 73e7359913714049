// Owns the translation of the classic pages into Windows-1251 codes, the code point of
// a byte in each encoding, and the choice of code page.
#include "input_code_pages.h"

#include <array>
#include <cstring>

#include "utf8.h"

// The generated tables of every encoding's bytes, in the order of the enum, and the
// names of --encoding, the first of each encoding its own.
extern const std::uint16_t byteTables[][256];
extern const EncodingName encodingNames[];
extern const int encodingNameCount;
extern const char* const shownEncodingNames[];

namespace {

using CodeTable = std::array<unsigned char, 256>;

constexpr CodeTable makeCp866Table() {
  CodeTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    int code = 0;  // shade, box-drawing and the signs from 0xF2 up have no letter
    if (byte < 0x80)
      code = byte;
    else if (byte <= 0xAF)
      code = byte + 0x40;  // А to Я, а to п
    else if (byte >= 0xE0 && byte <= 0xEF)
      code = byte + 0x10;  // р to я
    else if (byte == 0xF0)
      code = 0xA8;  // Ё
    else if (byte == 0xF1)
      code = 0xB8;  // ё
    table[byte] = static_cast<unsigned char>(code);
  }
  return table;
}

// The upper half of KOI-8, 0x80 to 0xFF, in Windows-1251 codes.
constexpr unsigned char koi8UpperHalf[128] = {
    0x96, 0xA6, 0x2B, 0x2B, 0x2B, 0x2B, 0xA6, 0xA6, 0x96, 0x96, 0x2B, 0x7F, 0x7F, 0x7F, 0xA6, 0xA6,
    0x7F, 0x7F, 0x7F, 0xAF, 0x88, 0x95, 0x3F, 0xA2, 0xBA, 0xAA, 0xA0, 0xBF, 0xB0, 0xA4, 0xB7, 0xA1,
    0x3D, 0xA6, 0x2B, 0xB8, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0xA6,
    0xA6, 0xA6, 0xA6, 0xA8, 0xA6, 0xA6, 0x3D, 0x96, 0x3D, 0x3D, 0x96, 0x3D, 0x2B, 0x2B, 0x2B, 0xB9,
    0xFE, 0xE0, 0xE1, 0xF6, 0xE4, 0xE5, 0xF4, 0xE3, 0xF5, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE,
    0xEF, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3, 0xE6, 0xE2, 0xFC, 0xFB, 0xE7, 0xF8, 0xFD, 0xF9, 0xF7, 0xFA,
    0xDE, 0xC0, 0xC1, 0xD6, 0xC4, 0xC5, 0xD4, 0xC3, 0xD5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,
    0xCF, 0xDF, 0xD0, 0xD1, 0xD2, 0xD3, 0xC6, 0xC2, 0xDC, 0xDB, 0xC7, 0xD8, 0xDD, 0xD9, 0xD7, 0xDA,
};

constexpr CodeTable makeKoi8Table() {
  CodeTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    table[byte] = byte < 0x80 ? static_cast<unsigned char>(byte) : koi8UpperHalf[byte - 0x80];
  }
  return table;
}

constexpr CodeTable cp866Table = makeCp866Table();
constexpr CodeTable koi8Table = makeKoi8Table();

constexpr std::uint16_t unassignedCode = 0xFFFF;

const std::uint16_t* byteTable(InputEncoding encoding) {
  return byteTables[static_cast<int>(encoding)];
}

// ASCII case folding by table: the locale has no say in option names.
bool equalsIgnoringCase(const char* given, const char* known) {
  for (; *given != '\0' && *known != '\0'; ++given, ++known) {
    unsigned char a = static_cast<unsigned char>(*given);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + ('a' - 'A'));
    if (a != static_cast<unsigned char>(*known)) return false;
  }
  return *given == *known;
}

}  // namespace

bool encodingNamed(const char* name, InputEncoding& encoding) {
  for (int known = 0; known < encodingNameCount; ++known) {
    if (equalsIgnoringCase(name, encodingNames[known].name)) {
      encoding = encodingNames[known].encoding;
      return true;
    }
  }
  return false;
}

const char* encodingName(InputEncoding encoding) {
  return shownEncodingNames[static_cast<int>(encoding)];
}

bool isUnassignedByte(unsigned char byte, InputEncoding encoding) {
  return isSingleByteDecoded(encoding) && byteTable(encoding)[byte] == unassignedCode;
}

bool writesCharacter(std::uint32_t codePoint, InputEncoding encoding) {
  unsigned char unused;
  return isSingleByteDecoded(encoding) ? byteOfCharacter(codePoint, encoding, unused)
                                       : codePoint < 0x80;
}

bool byteOfCharacter(std::uint32_t codePoint, InputEncoding encoding, unsigned char& byte) {
  if (codePoint < 0x80) {
    byte = static_cast<unsigned char>(codePoint);
    return true;
  }
  if (encoding == InputEncoding::Utf8 || codePoint >= unassignedCode) return false;
  const std::uint16_t* table = byteTable(encoding);
  for (int code = 0x80; code < 256; ++code) {
    if (table[code] == codePoint) {
      byte = static_cast<unsigned char>(code);
      return true;
    }
  }
  return false;
}

void applyEncodingCharacter(unsigned char character, InputEncoding& encoding) {
  if (character == '@') {
    encoding = InputEncoding::Classic866;
  } else if (character == '#') {
    encoding = InputEncoding::ClassicKoi8;
  } else if (character == '8') {
    encoding = InputEncoding::Utf8;
  } else {
    encoding = InputEncoding::Classic1251;
  }
}

unsigned char toWin1251(unsigned char byte, InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Classic866:
      return cp866Table[byte];
    case InputEncoding::ClassicKoi8:
      return koi8Table[byte];
    case InputEncoding::Utf8:
      return byte < 0x80 ? byte : 0;
    default:
      break;
  }
  return byte;
}

std::uint32_t codePointOfByte(unsigned char byte, InputEncoding encoding) {
  if (byte < 0x80) return byte;
  std::uint16_t code = byteTable(encoding)[byte];
  return code == unassignedCode ? 0xFFFD : code;
}
