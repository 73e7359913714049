/*
 * Checks the one-byte code pages through toWin1251, which turns an input byte into its CP1251
 * byte, and codePointOfByte, which turns it into a code point. Expected values come first from
 * ranges and a table written out here, then from the C library through iconvByte, so a slip in one
 * source shows against the other. The iconv helpers answer with a value outside the real results
 * when a code page is unknown; the tests assert on it before they compare, so a missing page fails
 * under its own name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "check/text/input_code_pages.h"
#include "iconv_byte.h"

namespace {

TEST(CodePages, Windows1251PassesBytesThrough) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(toWin1251(static_cast<unsigned char>(byte), InputEncoding::Classic1251), byte);
  }
}

TEST(CodePages, Cp866FollowsItsRanges) {
  for (int byte = 0; byte < 256; ++byte) {
    // Bytes that no branch below claims, 0xB0 to 0xDF and 0xF2 to 0xFF, must give 0.
    int expected = 0;
    // The two shifted ranges meet: 0x80 to 0xAF becomes 0xC0 to 0xEF, and 0xE0 to 0xEF becomes
    // 0xF0 to 0xFF.
    if (byte <= 0x7F)
      expected = byte;
    else if (byte <= 0xAF)
      expected = byte + 0x40;
    else if (byte >= 0xE0 && byte <= 0xEF)
      expected = byte + 0x10;
    else if (byte == 0xF0)
      expected = 0xA8;
    else if (byte == 0xF1)
      expected = 0xB8;
    EXPECT_EQ(toWin1251(static_cast<unsigned char>(byte), InputEncoding::Classic866), expected)
        << std::hex << "0x" << byte;
  }
}

TEST(CodePages, Koi8FollowsItsTableCellByCell) {
  // Rows 0x80 to 0xF0 of the KOI-8 table, as published with the code page option.
  const char* const rows[8] = {
      "96 A6 2B 2B 2B 2B A6 A6 96 96 2B 7F 7F 7F A6 A6",
      "7F 7F 7F AF 88 95 3F A2 BA AA A0 BF B0 A4 B7 A1",
      "3D A6 2B B8 2B 2B 2B 2B 2B 2B 2B 2B 2B 2B 2B A6",
      "A6 A6 A6 A8 A6 A6 3D 96 3D 3D 96 3D 2B 2B 2B B9",
      "FE E0 E1 F6 E4 E5 F4 E3 F5 E8 E9 EA EB EC ED EE",
      "EF FF F0 F1 F2 F3 E6 E2 FC FB E7 F8 FD F9 F7 FA",
      "DE C0 C1 D6 C4 C5 D4 C3 D5 C8 C9 CA CB CC CD CE",
      "CF DF D0 D1 D2 D3 C6 C2 DC DB C7 D8 DD D9 D7 DA",
  };
  for (int byte = 0; byte < 0x80; ++byte) {
    EXPECT_EQ(toWin1251(static_cast<unsigned char>(byte), InputEncoding::ClassicKoi8), byte);
  }
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 16; ++column) {
      // A cell takes three characters, two digits and a blank, so row 1, column 3 starts at offset
      // 9 and reads AF, expected for byte 0x80 + 16 + 3 = 0x93.
      int expected = std::stoi(std::string(rows[row] + column * 3, 2), nullptr, 16);
      int byte = 0x80 + row * 16 + column;
      EXPECT_EQ(toWin1251(static_cast<unsigned char>(byte), InputEncoding::ClassicKoi8), expected)
          << std::hex << "0x" << byte;
    }
  }
}

// The C library's own conversion of one byte into CP1251; -1 if it has none, -2 if it
// does not know the code page.
int iconvToCp1251(const char* fromCode, unsigned char byte) {
  // The letter 'a' converts from each page used here, so an empty result means that the page is
  // unknown, not the byte.
  if (iconvByte("CP1251", fromCode, 'a').empty()) return -2;
  std::string converted = iconvByte("CP1251", fromCode, static_cast<char>(byte));
  if (converted.size() != 1) return -1;
  // Without the cast a signed char would turn 0xFF into -1, the answer for no conversion.
  return static_cast<unsigned char>(converted[0]);
}

TEST(CodePages, CyrillicLettersAgreeWithIconv) {
  struct Page {
    const char* iconvName;
    InputEncoding encoding;
    std::vector<std::pair<int, int>> letterRanges;  // the 66 letters in that code page
  };
  const Page pages[] = {
      {"CP866", InputEncoding::Classic866, {{0x80, 0xAF}, {0xE0, 0xF1}}},
      {"KOI8-R", InputEncoding::ClassicKoi8, {{0xC0, 0xFF}, {0xA3, 0xA3}, {0xB3, 0xB3}}},
  };
  for (const Page& page : pages) {
    int letters = 0;
    for (auto [first, last] : page.letterRanges) {
      for (int byte = first; byte <= last; ++byte, ++letters) {
        int expected = iconvToCp1251(page.iconvName, static_cast<unsigned char>(byte));
        ASSERT_NE(expected, -2) << "iconv lacks " << page.iconvName;
        EXPECT_EQ(toWin1251(static_cast<unsigned char>(byte), page.encoding), expected)
            << page.iconvName << std::hex << " 0x" << byte;
      }
    }
    // 48 + 18 bytes for CP866 and 64 + 1 + 1 for KOI8-R; a mistyped range would change the sum.
    EXPECT_EQ(letters, 66) << page.iconvName;
  }
}

// The code point of one byte by iconv, or U+FFFD where iconv has none for it;
// 0xFFFFFFFF where it does not know the code page.
std::uint32_t iconvCodePoint(const char* fromCode, unsigned char byte) {
  if (iconvByte("UTF-32BE", fromCode, 'a').empty()) return 0xFFFFFFFF;
  std::string out = iconvByte("UTF-32BE", fromCode, static_cast<char>(byte));
  if (out.size() != 4) return 0xFFFD;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(out.data());
  // The first byte is widened before the shift, since a byte from 0x80 up shifted by 24 does not
  // fit an int.
  return (std::uint32_t{at[0]} << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

TEST(CodePages, EveryByteDecodesAsIconvDecodesIt) {
  const std::pair<const char*, InputEncoding> pages[] = {{"CP1251", InputEncoding::Classic1251},
                                                         {"CP866", InputEncoding::Classic866},
                                                         {"KOI8-R", InputEncoding::ClassicKoi8}};
  for (auto [name, encoding] : pages) {
    ASSERT_NE(iconvCodePoint(name, 'a'), 0xFFFFFFFF) << "iconv lacks " << name;
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(codePointOfByte(static_cast<unsigned char>(byte), encoding),
                iconvCodePoint(name, static_cast<unsigned char>(byte)))
          << name << std::hex << " 0x" << byte;
    }
  }
}

}  // namespace
