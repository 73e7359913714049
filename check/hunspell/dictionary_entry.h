// A line of a hunspell .dic as hunspell reads it: the count on line 1, comments, and an
// entry's word, flags and morphological fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "affix_file.h"

// The number that a count line begins with, after a UTF-8 byte order mark; -1 when it
// begins with none, or something other than a blank or a tab follows the digits.
std::int64_t countOnLine(const char* text, std::size_t length);

// A line that begins with a tab is a comment: no rule reads it, and it is no entry.
inline bool isCommentLine(const char* text, std::size_t length) {
  return length > 0 && text[0] == '\t';
}

// How long an entry's word is: up to an unescaped "/" that is not its first character,
// a tab, a blank before a morphological field ("po:", "st:"), or the line end.
std::size_t wordLengthOf(const char* text, std::size_t length);

// Where the flags that start at `from`, after the word's "/", end: at a tab, or at a
// blank before a morphological field. A blank among them is one of them, as hunspell
// reads it.
std::size_t flagsEndOf(const char* text, std::size_t length, std::size_t from);

// What makes two entries the same, written as an entry: the word, then its flags sorted
// and each once, then its fields sorted and each once after a blank, so that two entries
// are the same when these texts are, and most entries are their own. `into` must hold
// keyCapacity(length) bytes and `units` unitCapacity(length) 32-bit units; returns the
// text's length. `badNumber` is set when FLAG num meets flags that are not numbers,
// which are then compared as they are written.
constexpr std::size_t keyCapacity(std::size_t length) {
  return length + 8;
}
constexpr std::size_t unitCapacity(std::size_t length) {
  return 2 * length + 2;
}
// `word` is the entry's word length, wordLengthOf's.
std::size_t entryKeyOf(const char* text, std::size_t length, std::size_t word, FlagKind flags,
                       char* into, std::uint32_t* units, bool& badNumber);
// True for an entry that is its own key, as most are: no fields, and flags of one or two
// bytes each already in order and each once. Its key need not be written.
bool isOwnKey(const char* text, std::size_t length, std::size_t word, FlagKind flags);
