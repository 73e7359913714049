// The tests that the report rules are made of: byte classes of a first byte, and the
// tests of a whole chunk.
#pragma once

#include "chunk_reader.h"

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

// Chunk tests; they see every byte of the chunk's text, NUL bytes included.
bool hasCharMarker(const Chunk& chunk);
bool hasStringMarker(const Chunk& chunk);
// True for a chunk that is only part of its line: it filled the line buffer.
inline bool fillsBuffer(const Chunk& chunk) {
  return chunk.length() == chunkCapacity && !chunk.completesLine;
}
