// Owns the byte classes of the first-character rules and the line's bytes.
#include "byte_classes.h"

// In Windows-1251 the Cyrillic capital Io, 0xA8, lies outside the run from 0xC0 to 0xDF, so it
// needs its own test.
bool isUpperLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0xC0 && byte <= 0xDF) || byte == 0xA8;
}
// The range from 0xE0 needs no upper bound, as a byte ends at 0xFF; small Io, 0xB8, stands apart.
bool isLowerLetter(unsigned char byte) {
  return (byte >= 0x61 && byte <= 0x7A) || byte >= 0xE0 || byte == 0xB8;
}
bool isEnglishLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A);
}
bool isRussianLetter(unsigned char byte) {
  return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8;
}
// Other Cyrillic letters of the code page are left out: 0xB2 gives false.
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
// LF and CR count as control bytes here; the tab does not.
bool isControlByte(unsigned char byte) {
  return (byte <= 0x1F && byte != 0x09) || byte == 0x7F;
}
bool isAtSign(unsigned char byte) {
  return byte == 0x40;
}

bool isCarriageReturn(unsigned char byte) {
  return byte == 0x0D;
}
bool isLineFeed(unsigned char byte) {
  return byte == 0x0A;
}
