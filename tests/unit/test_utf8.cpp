// Well-formed UTF-8 against an oracle built from code points: every sequence that
// encodes a scalar value is well-formed, and no other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "check/text/input_code_pages.h"
#include "check/text/utf8.h"

namespace {

std::string encode(std::uint32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (code >> 18));
    bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

bool isScalarValue(std::uint32_t code) {
  return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

TEST(Utf8, EveryScalarValueDecodesToItself) {
  for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
    if (!isScalarValue(code)) continue;
    std::string bytes = encode(code);
    ASSERT_EQ(wellFormedLength(bytes.data(), bytes.size()), static_cast<int>(bytes.size()))
        << std::hex << code;
    ASSERT_EQ(codePointOf(bytes.data(), static_cast<int>(bytes.size())), code);
    // Cut short, it is no sequence.
    ASSERT_EQ(wellFormedLength(bytes.data(), bytes.size() - 1), 0) << std::hex << code;
  }
}

TEST(Utf8, NoOtherTwoOrThreeByteSequenceIsWellFormed) {
  std::set<std::string> valid;
  for (std::uint32_t code = 0x80; code < 0x10000; ++code) {
    if (isScalarValue(code)) valid.insert(encode(code));
  }
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      for (int third = 0x70; third < 0xC8; ++third) {  // every continuation and a few others
        std::string bytes{static_cast<char>(lead), static_cast<char>(second),
                          static_cast<char>(third)};
        // A four-byte lead is judged on its first three bytes here: no shorter
        // sequence is whole, so the oracle is the three-byte prefix of one.
        int length = wellFormedLength(bytes.data(), 3);
        int expected = valid.count(bytes.substr(0, 2)) ? 2 : valid.count(bytes) ? 3 : 0;
        ASSERT_EQ(length, expected) << std::hex << lead << " " << second << " " << third;
      }
    }
  }
}

TEST(Utf8, TheLimitsOfTable37) {
  struct Case {
    const char* bytes;
    int length;
  };
  const Case cases[] = {
      {"\xC0\x80", 0},
      {"\xC1\xBF", 0},
      {"\xC2\x80", 2},
      {"\xE0\x80\x80", 0},
      {"\xE0\x9F\xBF", 0},
      {"\xE0\xA0\x80", 3},
      {"\xED\x9F\xBF", 3},
      {"\xED\xA0\x80", 0},
      {"\xED\xBF\xBF", 0},
      {"\xEF\xBF\xBF", 3},
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xF0\x90\x80\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF4\x90\x80\x80", 0},
      {"\xF5\x80\x80\x80", 0},
      {"\xF8\x88\x80\x80\x80", 0},
      {"\x80", 0},
      {"\xBF", 0},
      {"\xFF", 0},
      {"\xEF\xBB\xBF", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wellFormedLength(c.bytes, std::strlen(c.bytes)), c.length)
        << ::testing::PrintToString(std::string(c.bytes));
  }
}

// The count that the fast paths give is the one that a character at a time gives, on
// texts of every sequence and fault, cut at every length and limit. Half the texts are
// of ASCII and two-byte sequences with a rare fault, the text that is read a word at a
// time.
TEST(Utf8, CharactersCountAsOneAtATimeCountsThem) {
  const char* pieces[] = {"a",
                          "\xD0\x96",
                          "\x80",
                          "\xC2",
                          "\xC0\x80",
                          "\xC1\xBF",
                          "\xE2\x82\xAC",
                          "\xF0\x9F\x98\x80",
                          "\xE0\x9F\xBF",
                          "\xED\xA0\x80",
                          "\xF4\x90\x80\x80",
                          "\xFF",
                          "\xE2\x82",
                          "\xF0\x9F\x98"};
  const std::size_t kinds = sizeof pieces / sizeof pieces[0];
  std::mt19937 random(7);
  for (int round = 0; round < 6000; ++round) {
    std::string text;
    while (text.size() < 90) {
      bool rare = round % 2 == 0 || random() % 40 == 0;
      text += pieces[random() % (rare ? kinds : 2)];
    }
    std::size_t count = random() % text.size();
    std::size_t most = random() % 70;
    std::size_t expectedLength = 0, expectedCharacters = 0;
    while (expectedCharacters < most && expectedLength < count) {
      expectedLength += static_cast<std::size_t>(
          characterLength(text.data() + expectedLength, count - expectedLength));
      ++expectedCharacters;
    }
    std::size_t characters = 99;
    ASSERT_EQ(lengthOfCharacters(text.data(), count, most, characters), expectedLength)
        << ::testing::PrintToString(text.substr(0, count)) << " most " << most;
    ASSERT_EQ(characters, expectedCharacters);
  }
}

}  // namespace
