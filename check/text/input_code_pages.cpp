// Owns the code tables of Windows-1251, CP866 and KOI-8 and the choice of code page.
#include "input_code_pages.h"

#include <array>
#include <cstring>

#include "utf8.h"

// The generated tables of the single-byte decoded encodings, in the order of the enum.
extern const std::uint16_t singleByteTables[][256];
extern const int singleByteTableCount;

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

// The code points of Windows-1251's upper half, 0x80 to 0xFF; 0x98 is unassigned.
constexpr std::uint16_t win1251UpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The code points of the upper halves of CP866 and KOI8-R, for the text that the
// machine-readable formats decode; the letter tests use the tables above.
constexpr std::uint16_t cp866UpperHalf[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
constexpr std::uint16_t koi8UpperHalfCodes[128] = {
    0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C, 0x2580,
    0x2584, 0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219, 0x221A, 0x2248,
    0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550, 0x2551, 0x2552, 0x0451,
    0x2553, 0x2554, 0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565, 0x2566, 0x2567, 0x2568, 0x2569,
    0x256A, 0x256B, 0x256C, 0x00A9, 0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441,
    0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, 0x0425, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
};

constexpr CodeTable cp866Table = makeCp866Table();
constexpr CodeTable koi8Table = makeKoi8Table();

constexpr std::uint16_t unassignedCode = 0xFFFF;

const std::uint16_t* singleByteTable(InputEncoding encoding) {
  return singleByteTables[static_cast<int>(encoding) - firstSingleByte];
}

// The names that --encoding takes, the first of each encoding its own; compared without
// regard to case.
struct EncodingName {
  const char* name;
  InputEncoding encoding;
};
constexpr EncodingName encodingNames[] = {
    {"utf-8", InputEncoding::Utf8},          {"utf8", InputEncoding::Utf8},
    {"windows-1250", InputEncoding::Windows1250}, {"cp1250", InputEncoding::Windows1250},
    {"windows-1251", InputEncoding::Windows1251}, {"cp1251", InputEncoding::Windows1251},
    {"windows-1252", InputEncoding::Windows1252}, {"cp1252", InputEncoding::Windows1252},
    {"windows-1253", InputEncoding::Windows1253}, {"cp1253", InputEncoding::Windows1253},
    {"windows-1254", InputEncoding::Windows1254}, {"cp1254", InputEncoding::Windows1254},
    {"windows-1257", InputEncoding::Windows1257}, {"cp1257", InputEncoding::Windows1257},
    {"cp866", InputEncoding::Ibm866},        {"ibm866", InputEncoding::Ibm866},
    {"koi8-r", InputEncoding::Koi8R},        {"koi8-u", InputEncoding::Koi8U},
    {"iso-8859-1", InputEncoding::Iso8859_1},   {"latin1", InputEncoding::Iso8859_1},
    {"iso-8859-2", InputEncoding::Iso8859_2},   {"latin2", InputEncoding::Iso8859_2},
    {"iso-8859-3", InputEncoding::Iso8859_3},   {"latin3", InputEncoding::Iso8859_3},
    {"iso-8859-4", InputEncoding::Iso8859_4},   {"latin4", InputEncoding::Iso8859_4},
    {"iso-8859-5", InputEncoding::Iso8859_5},   {"iso-8859-6", InputEncoding::Iso8859_6},
    {"iso-8859-7", InputEncoding::Iso8859_7},   {"iso-8859-8", InputEncoding::Iso8859_8},
    {"iso-8859-9", InputEncoding::Iso8859_9},   {"latin5", InputEncoding::Iso8859_9},
    {"iso-8859-10", InputEncoding::Iso8859_10}, {"latin6", InputEncoding::Iso8859_10},
    {"iso-8859-11", InputEncoding::Iso8859_11}, {"iso-8859-13", InputEncoding::Iso8859_13},
    {"latin7", InputEncoding::Iso8859_13},      {"iso-8859-14", InputEncoding::Iso8859_14},
    {"latin8", InputEncoding::Iso8859_14},      {"iso-8859-15", InputEncoding::Iso8859_15},
    {"latin9", InputEncoding::Iso8859_15},      {"iso-8859-16", InputEncoding::Iso8859_16},
    {"latin10", InputEncoding::Iso8859_16},
};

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
  for (const EncodingName& known : encodingNames) {
    if (equalsIgnoringCase(name, known.name)) {
      encoding = known.encoding;
      return true;
    }
  }
  return false;
}

const char* encodingName(InputEncoding encoding) {
  for (const EncodingName& known : encodingNames) {
    if (known.encoding == encoding) return known.name;
  }
  // The classic pages, by the names of their bytes.
  return encoding == InputEncoding::Cp866 ? "cp866"
         : encoding == InputEncoding::Koi8 ? "koi8-r"
                                           : "windows-1251";
}

bool isUnassignedByte(unsigned char byte, InputEncoding encoding) {
  return isSingleByteDecoded(encoding) && singleByteTable(encoding)[byte] == unassignedCode;
}

std::uint32_t decodedCharacterAt(const char* bytes, std::size_t count, InputEncoding encoding,
                                 int& length) {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (encoding == InputEncoding::Utf8 && first >= 0x80) return characterAt(bytes, count, length);
  length = 1;
  return codePointOfByte(first, encoding);
}

void applyEncodingCharacter(unsigned char character, InputEncoding& encoding) {
  if (character == '@') {
    encoding = InputEncoding::Cp866;
  } else if (character == '#') {
    encoding = InputEncoding::Koi8;
  } else if (character == '8') {
    encoding = InputEncoding::Utf8;
  } else {
    encoding = InputEncoding::Win1251;
  }
}

unsigned char toWin1251(unsigned char byte, InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Cp866:
      return cp866Table[byte];
    case InputEncoding::Koi8:
      return koi8Table[byte];
    case InputEncoding::Utf8:
      return byte < 0x80 ? byte : 0;
    default:
      break;
  }
  return byte;
}

unsigned char win1251OfCodePoint(std::uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  // А to я, most of any Russian text, in one step.
  if (codePoint >= 0x0410 && codePoint <= 0x044F)
    return static_cast<unsigned char>(codePoint - 0x0350);
  if (codePoint == 0xFFFD) return 0;
  for (int index = 0; index < 64; ++index) {
    if (win1251UpperHalf[index] == codePoint) return static_cast<unsigned char>(0x80 + index);
  }
  return 0;
}

std::uint32_t codePointOfWin1251(unsigned char byte) {
  return byte < 0x80 ? byte : win1251UpperHalf[byte - 0x80];
}

std::uint32_t codePointOfByte(unsigned char byte, InputEncoding encoding) {
  if (byte < 0x80) return byte;
  if (isSingleByteDecoded(encoding)) {
    std::uint16_t code = singleByteTable(encoding)[byte];
    return code == unassignedCode ? 0xFFFD : code;
  }
  switch (encoding) {
    case InputEncoding::Cp866:
      return cp866UpperHalf[byte - 0x80];
    case InputEncoding::Koi8:
      return koi8UpperHalfCodes[byte - 0x80];
    case InputEncoding::Utf8:
      return 0xFFFD;  // no whole character
    default:
      break;
  }
  return win1251UpperHalf[byte - 0x80];
}

unsigned char win1251OfCharacter(const char* bytes, std::size_t count, InputEncoding encoding,
                                 int& length) {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (encoding != InputEncoding::Utf8 || first < 0x80) {
    length = 1;
    return toWin1251(first, encoding);
  }
  return win1251OfCodePoint(characterAt(bytes, count, length));
}
