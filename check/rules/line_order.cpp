// Owns the orders of O: each a sequence of keys drawn from a text, compared in turn.
#include "line_order.h"

#include <cstdint>
#include <cstring>

#include "check/text/byte_classes.h"
#include "check/text/unicode.h"
#include "check/text/utf8.h"

namespace {

bool isAsciiLower(unsigned char byte) {
  return byte >= 'a' && byte <= 'z';
}
// sort -d keeps blanks and ASCII letters and digits; in the C locale no byte from 0x80 up.
bool isDictionaryByte(unsigned char byte) {
  return isBlank(byte) || isEnglishLetter(byte) || (byte >= '0' && byte <= '9');
}

// Draws the keys of one text in an order, one after the other; -1 at its end.
class Keys {
 public:
  Keys(const char* text, std::size_t length, LineOrder order, InputEncoding encoding)
      : at_(text), end_(text + length), order_(order), encoding_(encoding) {}

  // The keys are wider than any byte or code point, so -1 stays below them all and a text that
  // runs out first sorts first: "ab" comes before "abc".
  std::int64_t next() {
    for (;;) {
      if (at_ == end_) return -1;
      switch (order_) {
        case LineOrder::bytes:
          // Without the cast, a byte of 0xFF could be read as -1 where char is signed and pass for
          // the end of the text.
          return static_cast<unsigned char>(*at_++);
        case LineOrder::fold:
          return foldAscii(static_cast<unsigned char>(*at_++));
        case LineOrder::dictionary:
        case LineOrder::dictionaryFold: {
          unsigned char byte = static_cast<unsigned char>(*at_++);
          // A dropped byte yields no key at all, so "a-b" and "ab" draw the same two keys.
          if (!isDictionaryByte(byte)) continue;
          return order_ == LineOrder::dictionary ? byte : foldAscii(byte);
        }
        case LineOrder::unicode:
          return character();
        case LineOrder::unicodeFold:
          return simpleCaseFold(character());
      }
    }
  }

 private:
  // Folding goes to upper case, which matters for the signs between the two cases: "_" (0x5F)
  // sorts before "a" (0x61) by bytes, but after it once "a" has become 0x41.
  static unsigned char foldAscii(unsigned char byte) {
    return isAsciiLower(byte) ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
  }
  // Needs at least one byte left, which next() has checked.
  std::uint32_t character() {
    unsigned char first = static_cast<unsigned char>(*at_);
    if (encoding_ != InputEncoding::Utf8) {
      ++at_;
      return codePointOfByte(first, encoding_);
    }
    int length = 1;
    std::uint32_t code = characterAt(at_, static_cast<std::size_t>(end_ - at_), length);
    // next() tests for the end by equality, so this step must not carry the cursor past end_.
    at_ += length;
    return code;
  }

  const char* at_;
  const char* end_;
  LineOrder order_;
  InputEncoding encoding_;
};

}  // namespace

const OrderRow orderTable[] = {
    {"bytes", LineOrder::bytes, "by bytes, as LC_ALL=C sort and look (the default)"},
    {"fold", LineOrder::fold, "ASCII letters as upper case, as LC_ALL=C sort -f"},
    {"dictionary", LineOrder::dictionary, "blanks, letters and digits only, as LC_ALL=C sort -d"},
    {"dictionary-fold", LineOrder::dictionaryFold, "both, as LC_ALL=C sort -df"},
    {"unicode", LineOrder::unicode, "by the code points of the characters"},
    {"unicode-fold", LineOrder::unicodeFold, "the same after Unicode's simple case folding"},
};
const int orderCount = static_cast<int>(sizeof orderTable / sizeof orderTable[0]);

// The name must match exactly, case included; on false, `order` is left as it was.
bool orderNamed(const char* name, LineOrder& order) {
  for (const OrderRow& row : orderTable) {
    if (std::strcmp(name, row.name) == 0) {
      order = row.order;
      return true;
    }
  }
  return false;
}

bool sortsBeforeByKeys(const char* line, std::size_t lineLength, const char* above,
                       std::size_t aboveLength, LineOrder order, InputEncoding encoding,
                       int bytes) {
  Keys ours(line, lineLength, order, encoding), theirs(above, aboveLength, order, encoding);
  for (;;) {
    std::int64_t a = ours.next(), b = theirs.next();
    if (a != b) return a < b;
    // Equal and negative means both texts ended together. In the dictionary order "a-b" against
    // "ab" gets here, and since "-" (0x2D) is below "b" (0x62), `bytes` is negative and "a-b"
    // sorts first.
    if (a < 0) return bytes < 0;  // the same keys: the bytes decide
  }
}
