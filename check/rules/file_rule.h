// What a whole-file rule is: a small object that judges each line of a file against the
// lines before it, and may give a verdict when the file ends. Each switched-on rule of
// this kind gets one object per file, built in place from its row's maker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "check/core/chunk.h"
#include "check/core/types.h"
#include "check/hunspell/affix_file.h"

class AffixFaults;
#include "check/text/input_code_pages.h"
#include "line_order.h"

class SplitLines;

// Where a text that is checked stands in its file: at its start, or after so many lines
// that other jobs check, with what the rules need to know of those.
// The entry above a text that does not open its file, which O compares the text's first
// entry with: the chunk of it that O compares, and its line number (0: none).
struct EntryAbove {
  const char* text = nullptr;
  std::size_t length = 0;
  std::int64_t line = 0;
  bool lost = false;  // no memory could be had to read it
};

// A dictionary checked in slices: its count line, which the range that ends the text
// judges once the ranges before it have been checked, each counting its own entries.
class SlicedCount {
 public:
  // Keeps a copy of line 1's first chunk, from the range that opens the text.
  virtual void keepCountLine(const Chunk& line) = 0;
  // False for a range that does not end the text, which judges no count. Else waits for
  // the ranges before it, and gives their lines that are no entries and line 1's chunk.
  virtual bool awaitRangesBefore(std::int64_t& nonEntries, Chunk& countLine) = 0;

 protected:
  ~SlicedCount() = default;
};

struct TextStart {
  std::int64_t linesBefore = 0;
  bool opensText = true;
  // The file's first line end, which I judges against; known where the text is not the
  // file's first.
  enum class FirstEnd { unknown, lineFeed, crLf } firstEnd = FirstEnd::unknown;
  const SplitLines* fileLines = nullptr;  // every line of the file, which D looks up
  EntryAbove above;                       // for O
  SlicedCount* count = nullptr;           // for a dictionary's count line, in slices
};

// What a rule is told when a file begins.
struct FileFacts {
  InputEncoding encoding = InputEncoding::Classic1251;
  bool dictionary = false;                   // its lines are a hunspell dictionary's
  FlagKind flags = FlagKind::oneByte;        // how its entries' flags are written
  LineOrder order = LineOrder::bytes;        // the order that O compares lines in
  const AffixFlags* affix = nullptr;         // a dictionary's .aff: the flags it defines
  const AffixFaults* affixFaults = nullptr;  // an .aff's own faults, with --aff
  const SplitLines* fileLines = nullptr;     // every line of the file, kept by other jobs
  EntryAbove above;                          // the entry before the text, for O
};

// A chunk as the whole-file rules judge it.
struct JudgedLine {
  const Chunk& chunk;
  std::int64_t number;
  std::size_t wordLength;  // of a dictionary's entry, as hunspell reads it
  bool firstEndIsCrLf;     // the file's first line end, once the walk knows it
};

// What the walk knows when the text has ended.
struct FileEnd {
  std::int64_t lines;
  std::int64_t entries;    // of a dictionary: the lines after line 1 that are entries
  const Chunk& firstLine;  // line 1's first chunk; its text may be empty
};

class LinesAhead;

// A rule's verdict on a line. One whose memory ran out can judge nothing more of the
// file whole, and the file's check ends there.
enum class Verdict { passes, holds, outOfMemory };

class FileRule {
 public:
  virtual ~FileRule() = default;

  // Whether the rule holds for the line; `facts` then gets what its entry carries.
  // Every chunk of the file comes here in order, but where the rule's row needs a byte
  // class: then only the chunks of the lines that hold one do.
  virtual Verdict judges(const JudgedLine& line, EntryFacts& facts) = 0;
  // True when the rule holds when the text has ended, for line 1 of the report.
  virtual bool holdsAtEnd(const FileEnd&, EntryFacts&) { return false; }
  // The table of a rule that looks lines up, which the walk tells of the lines ahead,
  // in order, before they are judged, so that it fetches their places meanwhile; null
  // for a rule that looks nothing up.
  virtual LinesAhead* linesAhead() { return nullptr; }

  // A rule that finds the lines it may hold for faster than it is asked of each: from
  // the line that starts at `from`, numbered `number`, the start of the first one in the
  // span of whole lines up to `end` that it may hold for, or `end`. It has taken the
  // lines before as passed. Where its row says it finds its lines, and it is the only
  // rule on, the walk asks it so, and judges only the lines it names.
  virtual const char* findsNext(const char*, const char* end, std::int64_t) { return end; }
  // A rule that knows before the walk, by number, the lines it may hold for: the first
  // of them numbered `number` or later, or 0 for none. Where every rule on knows its
  // lines so, the walk judges only the lines they name and counts the rest.
  virtual std::int64_t knownLineFrom(std::int64_t) { return 0; }

  // A dictionary's first line whose numeric flags are no numbers, or 0.
  virtual std::int64_t badFlagLine() const { return 0; }
};

// Room for any whole-file rule, which its maker builds in place.
struct FileRuleRoom {
  static constexpr std::size_t size = 1024;
  alignas(roomAlignment) unsigned char bytes[size];
};
// Builds a rule of one kind for a file that begins.
using FileRuleMaker = FileRule* (*)(FileRuleRoom& room, const FileFacts& facts);

template <class Rule>
FileRule* buildFileRule(FileRuleRoom& room, const FileFacts& facts) {
  static_assert(sizeof(Rule) <= FileRuleRoom::size, "the rule fits its room");
  static_assert(alignof(Rule) <= roomAlignment, "the room is aligned for the rule");
  return new (room.bytes) Rule(facts);
}
