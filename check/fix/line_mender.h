// The mends of --fix: for the rules that have one right mend, what each line of a file
// becomes, judged as the check judges the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/core/types.h"
#include "check/hunspell/affix_file.h"
#include "check/read/chunk_reader.h"
#include "check/rules/file_memory.h"
#include "check/text/input_code_pages.h"

// The mends switched on, one per rule that has one.
struct MendRules {
  bool trailing = false;       // T: the blanks and tabs before the line end go
  bool leading = false;        // W: those at the line start go
  bool encoding = false;       // V: a pasted UTF-8 line is written in the file's encoding
  bool crLf = false;           // N: CR LF becomes LF
  bool lineEnds = false;       // I: every line end becomes the file's first
  bool empty = false;          // Z: empty lines go
  bool duplicates = false;     // D: later copies go
  bool byteOrderMark = false;  // B: a UTF-8 byte order mark goes
  bool finalLineEnd = false;   // F: the last line gets the file's line end
  bool countLine = false;      // --dic: line 1 counts the entries that the file holds
  bool any() const {
    return trailing || leading || encoding || crLf || lineEnds || empty || duplicates ||
           byteOrderMark || finalLineEnd || countLine;
  }
};

// The rules that have a mend: their findings are mended, not left.
RuleSet mendedRules();
// The mends of the rules in `rules`.
MendRules mendsOf(RuleSet rules);

// True when V's finding on a line is mended: the line is UTF-8 whose every character
// the file's single-byte encoding writes, a byte order mark that opens it aside.
bool mendsEncoding(const char* text, std::size_t length, InputEncoding reading);

// How the file's lines are read, as its check read them.
struct MendReading {
  InputEncoding encoding = InputEncoding::Classic1251;
  bool dictionary = false;
  FlagKind flags = FlagKind::oneByte;
};

// The bytes of one line, its line end included where it has one.
struct LineBytes {
  const char* bytes;
  std::size_t length;
};

// The texts of the lines whose text a mend changes, before and after, as a first pass
// finds them: the lines whose texts these are are judged by D anew.
class ChangedTexts {
 public:
  // Keeps the text; false when no memory can be had for it.
  bool add(const char* text, std::size_t length, std::int64_t line);
  // After the last add(): builds the filter that most texts are found absent by.
  void seal();
  bool contains(const char* text, std::size_t length) const;

 private:
  static std::uint64_t bitsOf(std::uint64_t hash);
  bool mayHold(std::uint64_t hash) const;

  SeenLines texts_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint64_t> filter_;  // two bits a text in one word, 16 bits a text in all
  std::uint64_t mask_ = 0;
};

// Where the mended lines go: each line of the original, and what it became.
class MendSink {
 public:
  virtual ~MendSink() = default;
  // `before` is the line as it was, with no bytes for a line that the mends added;
  // `after` what it became, with no bytes for a line that went. `changed` is false only
  // when the two are the same bytes. False stops the mends.
  virtual bool line(LineBytes before, LineBytes after, bool changed) = 0;
  // A run of `lines` whole lines that stay as they are, in one piece of bytes; handed to
  // line() one by one unless the sink takes them whole.
  virtual bool unchanged(const char* bytes, std::size_t length, std::int64_t lines);
};

// A growing buffer for one line; its memory comes from the platform's heap.
class LineBuffer {
 public:
  LineBuffer() = default;
  ~LineBuffer();
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  // Room for `length` bytes; null when no memory can be had.
  char* room(std::size_t length);
  char* data() const { return data_; }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// Mends the lines of one file, handed over in order, and hands each to the sink.
class LineMender {
 public:
  // `count` is, for a dictionary, the number of entries that the mended file holds, as
  // a first pass with -1 found: line 1 is then set to it.
  LineMender(const MendRules& rules, const MendReading& reading, MendSink& sink,
             std::int64_t count = -1)
      : rules_(rules), reading_(reading), sink_(sink), count_(count) {}
  // D's verdicts on the mended lines, where they are the check's on the lines as they
  // were: the numbers of the later copies, rising, and no table of texts kept.
  void knowCopies(const std::int64_t* lines, std::size_t count) {
    copiesKnown_ = true;
    knownCopies_ = lines;
    knownEnd_ = lines + count;
  }
  // Where mends change texts, D's verdicts still stand for a line whose text is none of
  // the changed lines' texts, before or after: those of `changed`, which a first pass
  // with collectChanges() kept, are judged anew. Not for a dictionary, whose keys differ.
  void knowChanges(const ChangedTexts* changed) { changedTexts_ = changed; }
  // Keeps into `changed` the texts before and after of each line whose text a mend changes,
  // and line 1's as it was.
  void collectChanges(ChangedTexts* changed) { collected_ = changed; }
  LineMender(const LineMender&) = delete;
  LineMender& operator=(const LineMender&) = delete;

  // Takes the next line with its LF, or the last one without; false once the mends
  // stopped: the sink refused a line, memory ran out, or the file is one to refuse.
  bool take(const char* line, std::size_t length);
  // Takes the whole lines of [begin, end), which ends with an LF: the runs of them that
  // no mend touches go to the sink whole.
  bool takeLines(const char* begin, const char* end);
  // After the last line: false when the mends stopped.
  bool finish();

  // The entries of a mended dictionary, once all its lines are taken.
  std::int64_t entries() const { return entries_; }
  bool changedAny() const { return changed_; }
  bool outOfMemory() const { return outOfMemory_; }
  // Why the file is refused, or null: a UTF-16 byte order mark makes it no list of lines.
  const char* refusal() const { return refusal_; }

 private:
  enum class End : std::uint8_t { none, lf, crLf };
  struct Text {
    const char* bytes;
    std::size_t length;
    End end;
  };
  bool opensFile(const char*& line, std::size_t& length);
  bool takeCountLine(const Text& text, LineBytes raw);
  bool mendLine(Text text, LineBytes raw);
  void stripBlanks(Text& text) const;
  bool writesInEncoding(Text& text);
  End mendedEnd(End end) const;
  // The line end that a line that had none, or an added one, gets.
  End fileEnd() const;
  // D's verdict on the mended text; `anew` where the check's verdict may not stand.
  bool isCopy(const Text& text, bool anew);
  void collect(const Text& before, const Text& after);
  // What the mends may do to a whole line of a run: nothing, drop it if it is a copy of
  // an earlier one, drop it as the check found it one, or something that only the whole
  // way finds out.
  enum class Touch : std::uint8_t { none, asCopy, knownCopy, anyMend };
  Touch touchOf(const char* line, const char* lineFeed);
  // Drops the line that touchOf() found only D may touch when it is a copy; false when
  // memory ran out.
  bool dropsAsCopy(const char* line, const char* lineFeed, bool& dropped);
  // Tells the table of texts of the lines ahead of `line`, in order, so that their
  // places are fetched meanwhile.
  void expectAhead(const char*& ahead, std::int64_t& aheadLines, const char* end);
  // True for a line that the check found to be a later copy; the lines asked for rise.
  bool isKnownCopy(std::int64_t line);
  bool emit(LineBytes before, const Text& after);

  const MendRules rules_;
  const MendReading reading_;
  MendSink& sink_;
  const std::int64_t count_;
  std::int64_t lines_ = 0;
  std::int64_t entries_ = 0;
  End firstEnd_ = End::none;
  bool changed_ = false;
  bool outOfMemory_ = false;
  const char* refusal_ = nullptr;
  bool markPending_ = false;  // a byte order mark that stays goes before the next line
  bool countAdded_ = false;   // line 1 held no count: one was put before it
  LineBuffer mended_;         // a line's mended text and end
  LineBuffer encoded_;        // a line written in the file's encoding
  LineBuffer key_;            // a dictionary entry's key
  LineBuffer keyUnits_;
  SeenLines seen_;
  bool spanHoldsMark_ = false;  // the span of lines being taken holds a 0x1A
  bool copiesKnown_ = false;    // D's verdicts are the check's, but where judged anew
  const std::int64_t* knownCopies_ = nullptr;
  const std::int64_t* knownEnd_ = nullptr;
  const ChangedTexts* changedTexts_ = nullptr;
  ChangedTexts* collected_ = nullptr;
};

// Hands the lines of a source to a mender; false when a read failed (its error number
// in `readError`) or the mender stopped.
bool mendSource(ByteSource& source, LineMender& mender, int& readError);
