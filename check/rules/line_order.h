// The orders in which O compares a line with the entry above it, and their names for
// --order. Each compares the line's text without its line end; where two texts are the
// same in an order, their bytes decide, as sort's last resort does.
#pragma once

#include <cstddef>
#include <cstring>

#include "check/text/input_code_pages.h"

enum class LineOrder { bytes, fold, dictionary, dictionaryFold, unicode, unicodeFold };

struct OrderRow {
  const char* name;
  LineOrder order;
  const char* help;  // what --help says of it
};

// The orders, the default first.
extern const OrderRow orderTable[];
extern const int orderCount;

// The order that --order=NAME names; false for a name that is none.
bool orderNamed(const char* name, LineOrder& order);

// Three-way, as memcmp over the common part and then by length.
inline int compareBytes(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
  int found = std::memcmp(a, b, aLength < bLength ? aLength : bLength);
  if (found != 0) return found;
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

// The same as sortsBefore() for two texts whose bytes differ, `bytes` their order.
bool sortsBeforeByKeys(const char* line, std::size_t lineLength, const char* above,
                       std::size_t aboveLength, LineOrder order, InputEncoding encoding, int bytes);

// True when the text `line` sorts strictly before `above` in the order; the code points
// of the unicode orders are read in `encoding`. Inline, since it runs on every line.
inline bool sortsBefore(const char* line, std::size_t lineLength, const char* above,
                        std::size_t aboveLength, LineOrder order, InputEncoding encoding) {
  int bytes = compareBytes(line, lineLength, above, aboveLength);
  // A text the same as the one above is in order, whatever the order.
  if (order == LineOrder::bytes || bytes == 0) return bytes < 0;
  return sortsBeforeByKeys(line, lineLength, above, aboveLength, order, encoding, bytes);
}
