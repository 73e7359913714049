// The orders of O, pair by pair: what sorts before what, and where a tie goes to the bytes.
#include <gtest/gtest.h>

#include <string>

#include "check/rules/line_order.h"

namespace {

struct OrderCase {
  LineOrder order;
  InputEncoding encoding;
  const char* line;
  const char* above;
  bool before;
};

TEST(LineOrder, EachOrderComparesItsKeysThenTheBytes) {
  const InputEncoding u8 = InputEncoding::Utf8, w = InputEncoding::Classic1251;
  const OrderCase cases[] = {
      {LineOrder::bytes, w, "a", "b", true},
      {LineOrder::bytes, w, "b", "a", false},
      {LineOrder::bytes, w, "ab", "abc", true},  // a prefix first
      {LineOrder::bytes, w, "abc", "ab", false},
      {LineOrder::bytes, w, "a", "a", false},  // a copy is in order
      {LineOrder::bytes, w, "Z", "a", true},
      {LineOrder::bytes, w, "\xE0", "a", false},  // bytes unsigned
      {LineOrder::fold, w, "a", "B", true},
      {LineOrder::fold, w, "_", "a", false},  // 'A' < '_' once folded
      {LineOrder::fold, w, "a", "A", false},
      {LineOrder::fold, w, "A", "a", true},  // a tie: the bytes decide
      {LineOrder::dictionary, w, "a-c", "ab", false},
      {LineOrder::dictionary, w, "ab", "a-c", true},
      {LineOrder::dictionary, w, "a-b", "ab", true},      // a tie: '-' < 'b'
      {LineOrder::dictionary, w, "a\xE0z", "ab", false},  // no byte from 0x80 up counts
      {LineOrder::dictionary, w, "a b", "ab", true},      // blanks count
      {LineOrder::dictionaryFold, w, "a-B", "ab", true},
      {LineOrder::dictionaryFold, w, "A-c", "ab", false},
      {LineOrder::unicode, u8, "\xD0\xB0", "\xD1\x8F", true},   // а before я
      {LineOrder::unicode, w, "\xE0", "\xB8", true},            // а (U+0430) before ё (U+0451)
      {LineOrder::unicode, w, "\xB8", "\xE0", false},           // though by bytes ё comes first
      {LineOrder::unicode, u8, "\xFF", "\xEF\xBF\xBD", false},  // an ill-formed byte is U+FFFD
      {LineOrder::unicodeFold, u8, "\xD0\x91\xD0\xB0", "\xD0\xB1\xD0\xB2", true},  // Ба, бв
      {LineOrder::unicodeFold, u8, "\xD0\xB1\xD0\xB2", "\xD0\x91\xD0\xB0", false},
      {LineOrder::unicodeFold, u8, "\xC3\x9F", "ss", false},  // ß folds to itself, not "ss"
      {LineOrder::unicodeFold, InputEncoding::Iso8859_1, "\xC9", "\xEA", true},  // É as é, before ê
      {LineOrder::unicodeFold, InputEncoding::Iso8859_1, "\xC9", "f", false},
  };
  for (const OrderCase& c : cases) {
    std::string line = c.line, above = c.above;
    EXPECT_EQ(
        sortsBefore(line.data(), line.size(), above.data(), above.size(), c.order, c.encoding),
        c.before)
        << orderTable[static_cast<int>(c.order)].name << ": " << ::testing::PrintToString(line)
        << " after " << ::testing::PrintToString(above);
  }
}

TEST(LineOrder, EveryOrderHasItsName) {
  for (int row = 0; row < orderCount; ++row) {
    LineOrder named = LineOrder::bytes;
    EXPECT_TRUE(orderNamed(orderTable[row].name, named));
    EXPECT_EQ(named, orderTable[row].order);
  }
  LineOrder unchanged = LineOrder::fold;
  EXPECT_FALSE(orderNamed("locale", unchanged));
  EXPECT_FALSE(orderNamed("Bytes", unchanged));
  EXPECT_EQ(unchanged, LineOrder::fold);
}

}  // namespace
