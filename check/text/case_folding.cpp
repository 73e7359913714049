// Owns the look-up of a code point's simple case folding in the generated table.
#include <algorithm>

#include "unicode.h"

std::uint32_t simpleCaseFold(std::uint32_t codePoint) {
  if (codePoint < 0x41) return codePoint;
  const std::uint32_t* end = caseFoldingFrom + caseFoldingCount;
  const std::uint32_t* found = std::lower_bound(caseFoldingFrom, end, codePoint);
  return found != end && *found == codePoint ? caseFoldingTo[found - caseFoldingFrom] : codePoint;
}
