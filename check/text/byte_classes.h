// The byte classes that the first-character rules test and the readers of a line's
// bytes share, each of a byte read as a Windows-1251 code; inline, since the tests of
// a whole chunk call them on every byte.
#pragma once

// Byte classes, each of a byte read as a Windows-1251 code; bounds are inclusive.
inline bool isUpperLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0xC0 && byte <= 0xDF) || byte == 0xA8;
}
inline bool isLowerLetter(unsigned char byte) {
  return (byte >= 0x61 && byte <= 0x7A) || byte >= 0xE0 || byte == 0xB8;
}
inline bool isEnglishLetter(unsigned char byte) {
  return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A);
}
inline bool isRussianLetter(unsigned char byte) {
  return byte >= 0xC0 || byte == 0xA8 || byte == 0xB8;
}
inline bool isLetter(unsigned char byte) {
  return isEnglishLetter(byte) || isRussianLetter(byte);
}
inline bool isBlank(unsigned char byte) {
  return byte == 0x20 || byte == 0x09;
}
inline bool isApostrophe(unsigned char byte) {
  return byte == 0x27;
}
inline bool isQuotationSign(unsigned char byte) {
  return byte == 0x22;
}
inline bool isHyphen(unsigned char byte) {
  return byte == 0x2D;
}
inline bool isUnderline(unsigned char byte) {
  return byte == 0x5F;
}
// A byte of the raw text: 0x00 to 0x1F but the tab, and 0x7F.
inline bool isControlByte(unsigned char byte) {
  return (byte <= 0x1F && byte != 0x09) || byte == 0x7F;
}
inline bool isAtSign(unsigned char byte) {
  return byte == 0x40;
}
inline bool isSlash(unsigned char byte) {
  return byte == 0x2F;
}
inline bool isCarriageReturn(unsigned char byte) {
  return byte == 0x0D;
}
// As a first byte: the line is empty, its text begins with its line end.
inline bool isLineFeed(unsigned char byte) {
  return byte == 0x0A;
}
