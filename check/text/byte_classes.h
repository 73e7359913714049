// The byte classes that the first-character rules test and the readers of a line's
// bytes share, each of a byte read as a Windows-1251 code.
#pragma once

// Byte classes, each of a byte read as a Windows-1251 code; bounds are inclusive.
bool isUpperLetter(unsigned char byte);
bool isLowerLetter(unsigned char byte);
bool isEnglishLetter(unsigned char byte);
bool isRussianLetter(unsigned char byte);
bool isLetter(unsigned char byte);
bool isBlank(unsigned char byte);
bool isApostrophe(unsigned char byte);
bool isQuotationSign(unsigned char byte);
bool isHyphen(unsigned char byte);
bool isUnderline(unsigned char byte);
// A byte of the raw text: 0x00 to 0x1F but the tab, and 0x7F.
bool isControlByte(unsigned char byte);
bool isAtSign(unsigned char byte);
bool isCarriageReturn(unsigned char byte);
// As a first byte: the line is empty, its text begins with its line end.
bool isLineFeed(unsigned char byte);
