// The tests of a whole chunk that the report rules are made of; the byte classes of a
// first byte are text's.
#pragma once

#include "check/core/chunk.h"
#include "check/text/byte_classes.h"
#include "check/text/input_code_pages.h"

// Chunk tests; they see every byte of the chunk's text, NUL bytes included. Those that
// need no code page ignore it.
bool hasCharMarker(const Chunk& chunk, InputEncoding encoding = InputEncoding::Classic1251);
bool hasStringMarker(const Chunk& chunk, InputEncoding encoding = InputEncoding::Classic1251);
// True for a chunk that is only part of its line: it filled the line buffer.
inline bool fillsBuffer(const Chunk& chunk, InputEncoding = InputEncoding::Classic1251) {
  return chunk.length() == chunkCapacity && !chunk.completesLine;
}
// Its last character before the line end, or the text's last byte, is a blank or a tab.
bool endsWithBlank(const Chunk& chunk, InputEncoding encoding);
// Its line end is a CR LF pair.
bool endsWithCrLf(const Chunk& chunk, InputEncoding encoding);
bool hasControlByte(const Chunk& chunk, InputEncoding encoding);
// A word, a longest run of English and Russian letters, holds letters of both. Decoded
// (UTF-8 and --encoding), a word is a longest run of letters and combining marks, and
// it mixes when its letters are of two scripts, Common and Inherited not counted.
bool mixesScripts(const Chunk& chunk, InputEncoding encoding);
// The bytes without which no word of a line mixes scripts, in a decoded encoding: the
// letters of all its scripts but the one with the most letters, in a single-byte
// encoding; in UTF-8 the lead bytes of the characters beyond Latin.
void findMixCandidates(InputEncoding encoding, bool (&needed)[256]);
// What a line must hold for a rule to hold, as the kernel's vector tests find it: bytes
// side by side, a byte of first[k] just before one of second[k], for some k; or an
// ill-formed UTF-8 sequence.
struct CandidateTests {
  int count = 0;
  bool first[2][256] = {};
  bool second[2][256] = {};
  bool illFormedUtf8 = false;
  // A whole UTF-8 sequence of two to four bytes: a lead, and the continuations it asks.
  bool completeUtf8 = false;
  bool anywhere[256] = {};  // bytes that make a line a candidate wherever they stand
  // In UTF-8: two characters of two bytes side by side whose lead bytes are of groups
  // that differ, the group of each lead from C0 to DF given here (0: no group).
  bool changesLeadGroup = false;
  std::uint8_t leadGroups[32] = {};
};
// The candidates of a mix, a letter of one script beside one of another, either way
// round: in UTF-8 an ASCII letter beside a byte from 0x80 up, two-byte characters of
// different scripts side by side, and the lead bytes whose characters are of several
// scripts or longer; none for a single-byte encoding of one script, and false for one of
// three scripts.
bool findMixPairs(InputEncoding encoding, CandidateTests& pairs);
// The candidates of wrong encoding: in UTF-8 an ill-formed sequence; in an encoding of
// one byte a character, the UTF-8 form of a character beyond ASCII, a whole sequence.
bool findWrongEncodingCandidates(InputEncoding encoding, CandidateTests& tests);
// The bytes that a decoded single-byte encoding leaves unassigned.
void findUnassignedBytes(InputEncoding encoding, bool (&needed)[256]);
// Its bytes do not fit the code page: ill-formed UTF-8 in a UTF-8 file; in a classic
// code page, the UTF-8 form of Cyrillic or Latin-1 text; in a decoded single-byte
// encoding, a byte it leaves unassigned, or the UTF-8 form of letters that it can write.
bool hasWrongEncoding(const Chunk& chunk, InputEncoding encoding);
// The text's last line, and no line end follows it.
inline bool lacksFinalLineEnd(const Chunk& chunk, InputEncoding = InputEncoding::Classic1251) {
  return chunk.completesLine && !chunk.hasLineFeed;
}
// The file's first chunk, and the file begins with a byte order mark.
bool followsByteOrderMark(const Chunk& chunk, InputEncoding encoding);
