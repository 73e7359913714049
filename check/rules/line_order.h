// The orders in which O compares a line with the entry above it, and their names for
// --order. Each compares the line's text without its line end; where two texts are the
// same in an order, their bytes decide, as sort's last resort does.
#pragma once

#include <cstddef>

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

// True when the text `line` sorts strictly before `above` in the order; the code points
// of the unicode orders are read in `encoding`.
bool sortsBefore(const char* line, std::size_t lineLength, const char* above,
                 std::size_t aboveLength, LineOrder order, InputEncoding encoding);
