/*
 * Classifies single bytes by fixed Windows-1251 ranges, so no locale plays a part, and searches a
 * chunk's text for its markers by length rather than up to a NUL.
 */
#include "predicates.h"

#include <cstring>

bool isUpperLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0xC0 && byte <= 0xDF) || byte == 0xA8;
}
bool isLowerLetter(unsigned char byte) {
  // The range from 0xE0 needs no upper bound, as a byte ends at 0xFF; 0xB8 is the one lowercase
  // letter outside the ranges.
  return (byte >= 0x61 && byte <= 0x7A) || byte >= 0xE0 || byte == 0xB8;
}
bool isEnglishLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A);
}
bool isRussianLetter(unsigned char byte) {
  return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8;
}
bool isLetter(unsigned char byte) {
  return isEnglishLetter(byte) || isRussianLetter(byte);
}
bool isBlank(unsigned char byte) {
  return byte == 0x20 || byte == 0x09;
}
bool isApostrophe(unsigned char byte) {
  return byte == 0x27;
}
bool isQuotationSign(unsigned char byte) {
  return byte == 0x22;
}
bool isHyphen(unsigned char byte) {
  return byte == 0x2D;
}
bool isUnderline(unsigned char byte) {
  return byte == 0x5F;
}

// The markers hold no CR or LF, so the text before the line end is all they need.
bool hasCharMarker(const Chunk& chunk) {
  return std::memchr(chunk.text, '@', chunk.textLength) != nullptr;
}

bool hasStringMarker(const Chunk& chunk) {
  const char* end = chunk.text + chunk.textLength;
  const char* at = chunk.text;
  while ((at = static_cast<const char*>(std::memchr(at, '@', end - at))) != nullptr) {
    // The length test comes first, so an '@' among the last two bytes never leads to a read past
    // the text.
    if (end - at >= 3 && at[1] == '#' && at[2] == '$') return true;
    // One byte on, not three: in "@@#$" the first '@' fails and the second matches.
    ++at;
  }
  return false;
}
