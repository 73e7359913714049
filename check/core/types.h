// The few types that several layers share: a set of rules, the facts of an entry, the
// report's format, why a file failed and what one file's check came to.
#pragma once

#include <cstddef>
#include <cstdint>

// The alignment of the rooms that objects are built in. Not std::max_align_t: MinGW's
// i686 headers make it 8 or 16 by which of <stddef.h> and <cstddef> came first, and a
// class that holds a room would then be laid out differently from one file to another.
constexpr std::size_t roomAlignment = 16;

// A set of rules: bit n is row n of the rule table.
using RuleSet = std::uint64_t;
constexpr RuleSet ruleBit(int index) {
  return RuleSet{1} << index;
}

// What an entry shows besides its rules: the line that a duplicate repeats, a
// dictionary's number of entries for its count line, and the line above one out of
// order.
struct EntryFacts {
  std::int64_t first = 0;      // 0: none
  std::int64_t count = -1;     // -1: none
  std::int64_t after = 0;      // the line above that an entry out of order follows; 0: none
  const char* flag = nullptr;  // a dictionary entry's bad flag or field as written; null: none
  std::size_t flagLength = 0;
};

// How the flags after a dictionary entry's "/" are written, as its .aff's FLAG says.
enum class FlagKind { oneByte, twoBytes, number, utf8Character };

enum class ReportFormat { report, lines, json, github };

// Why a file could not be checked whole.
enum class Failure { notEnoughMemory, cannotOpen, readError, unreadableAffix, notRewritten };

// What the check of one text came to: its lines, and what the hints after it need.
struct FileOutcome {
  std::int64_t lines;
  int readError;
  bool reported = false;         // an entry was printed for one of its chunks
  std::int64_t endMarkLine = 0;  // the line on which a 0x1A ended the text early, or 0
  bool outOfMemory = false;      // a rule that remembers the file could not, and the check ended
  std::int64_t badFlagLine = 0;  // a dictionary's first line whose numeric flags are no numbers
  std::int64_t nonEntries = 0;   // a dictionary's empty and comment lines after line 1
};
