// Passes over bytes, as wide as the processor allows. A kernel knows bytes, not lines:
// for a batch of 64-byte windows it gives the LFs, the members of the byte sets that the
// plan asks for, and which windows hold none. The walk over lines reads those masks.
// The build supports GCC and Clang, MinGW-w64's GCC among them: the wide paths are
// functions built with target attributes, chosen when the program starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/core/bytes.h"

constexpr std::size_t windowSize = 64;
constexpr std::size_t batchWindows = 64;

// A set of byte values, in the forms the kernels test bytes with.
struct ByteSet {
  bool has[256];
  // Nibble tables: a byte b is in the set when the entry of its low nibble, taken from
  // lowBelow80 for b < 0x80 and from lowFrom80 above, has bit (b >> 4) % 8 set.
  alignas(16) std::uint8_t lowBelow80[16];
  alignas(16) std::uint8_t lowFrom80[16];
  alignas(16) std::uint8_t highBit[16];
  // Two tables where the set's rows, the low nibbles it has under each high nibble, are
  // at most eight different ones: b is a member when lowRows[b % 16] & highRows[b / 16]
  // is not 0.
  alignas(16) std::uint8_t lowRows[16];
  alignas(16) std::uint8_t highRows[16];
  bool twoTablesSuffice;
  // With at most three members, a chain of compares tests them faster than the tables;
  // a set of fewer repeats its first.
  std::uint8_t members[3];
  int memberCount;  // up to 3; 4 stands for more
};
// The set of the values for which `has` is true.
ByteSet makeByteSet(const bool (&has)[256]);

// Two bytes side by side that make a line a candidate: one of `first` just before one of
// `second`. The kernel marks the second; before a batch's first byte it takes a member
// of `first` to stand.
struct BytePair {
  ByteSet first, second;
};
constexpr int mostPairs = 2;

// Lead bytes from C0 to DF, each with the second bytes, 80 to BF, after which it makes a
// candidate. The vector test reads the leads in at most eight classes, each with the
// second bytes of all its leads: a superset, where more than eight leads differ.
struct StartPairs {
  bool any = false;
  std::uint64_t seconds[32] = {};  // bit s - 0x80 of lead 0xC0 + n; none: not such a lead
  alignas(16) std::uint8_t leadsBelowD0[16] = {};   // the class bit of each lead, C0 to CF
  alignas(16) std::uint8_t leadsFromD0[16] = {};    // and D0 to DF
  alignas(16) std::uint8_t secondRows[4][16] = {};  // the classes of 80 + 16 * row + n
};
// True when the two pairs' sets are the same two, each first in one of them.
bool areMirrored(const BytePair& one, const BytePair& other);
// True when each of the `count` pairs is of a byte from 0x40 to 0x7F and one from 0x80
// up, in either order.
bool arePairsBesideHighBytes(const BytePair* pairs, int count);

// The start pairs of leads whose second bytes are `seconds`.
StartPairs makeStartPairs(const std::uint64_t (&seconds)[32]);

// FLAG num's numbers of one and two digits, in tables by their digits' low nibbles, so
// that a kernel with look-ups tests all of a window's at once: the digit t alone is a
// number of the set when ones[t] is not 0; t followed by u when, for k = 0 (tens of 0 to
// 7) or k = 1 (8 and 9), unitRows[k][u] & tensBits[k][t] is not 0.
struct ShortNumbers {
  alignas(16) std::uint8_t ones[16] = {};
  alignas(16) std::uint8_t unitRows[2][16] = {};
  alignas(16) std::uint8_t tensBits[2][16] = {};
};
// The tables of the numbers of 0 to 99 whose bits in `numbers` are set.
ShortNumbers makeShortNumbers(const std::uint64_t* numbers);

// Whether `value` is one of FLAG num's `numbers`, a bit for each of 0 to 65,535.
inline bool holdsNumber(const std::uint64_t* numbers, std::uint32_t value) {
  return value < 65536 && ((numbers[value / 64] >> (value % 64)) & 1) != 0;
}

// What a plan asks the kernels to find besides the LFs.
struct ScanSets {
  ByteSet starts = {};             // bytes that make a line a candidate when they start it
  ByteSet anywhere = {};           // bytes that make a line a candidate wherever they stand
  BytePair pairs[mostPairs] = {};  // the first pairCount of them; the others empty
  int pairCount = 0;
  bool mirroredPairs = false;  // two pairs, the one's first set the other's second
  // Each pair is a byte from 0x40 to 0x7F beside one from 0x80 up, one way or the other:
  // a window without two such bytes side by side holds none of them.
  bool pairsBesideHighBytes = false;
  // Ill-formed UTF-8 makes a line a candidate: the window is validated as a whole, its
  // bytes before the batch taken as ASCII, and a lead among the batch's last three bytes
  // taken to be cut short.
  bool illFormedUtf8 = false;
  // A whole UTF-8 sequence makes a line a candidate: a lead of two, three or four bytes
  // (C0-DF, E0-EF, F0-F7) and as many continuations as it asks. The kernel marks its last
  // byte; before a batch it takes the bytes to be whatever makes a sequence.
  bool completeUtf8 = false;
  // Two UTF-8 characters of two bytes side by side whose leads' groups differ make a
  // line a candidate; the group of each lead from C0 to DF, 0 for none. The kernel
  // marks the second lead; before a batch it takes a lead of another group to stand.
  bool changesLeadGroup = false;
  struct {
    alignas(16) std::uint8_t belowD0[16];  // C0 to CF
    alignas(16) std::uint8_t fromD0[16];   // D0 to DF
  } leadGroups = {};
  // Two-byte UTF-8 characters that make a line a candidate when they start it: a lead,
  // and the second bytes that make its character one; made by makeStartPairs.
  StartPairs startPairs;
  // A dictionary's flags: a byte of `outsideFlags` in a flag run makes a line a
  // candidate, and so does a stop (an LF, a tab or a blank) just after a "/". A byte is
  // in a run when the last "/" or stop before it is a "/"; before a batch, BatchStart
  // says where the bytes stand. The CR of a CR LF, which ends the entry's text, counts
  // as a stop after a "/" and as no byte in a run; a CR in a batch's last byte is taken
  // to stand alone. A blank that a field's start follows, two bytes that are no stop and
  // a colon, ends the run and is no candidate. `outsideFlags` must hold the CR and the
  // blank. The bytes past a batch read as 0 here and below.
  bool flagRuns = false;
  ByteSet outsideFlags = {};
  // With FLAG num, the flags of the runs are numbers: a run's number, its digits from one
  // after no digit, makes a line a candidate unless it has 1 to 5 digits and its bit in
  // `numbers` (65,536 of them) is set; so does a comma with no digit just before or
  // after it, in a run. `outsideFlags` then holds every byte but the digits and the
  // comma. Null: the flags are bytes. `shortNumbers` holds those of up to two digits.
  const std::uint64_t* numbers = nullptr;
  ShortNumbers shortNumbers;
  // A dictionary's fields: a blank or a tab just before a byte that is no stop makes a
  // line a candidate, unless a field of a known code starts there: two lower-case
  // letters that are a code, a colon, and a byte that is neither a stop nor a CR, all
  // within the batch. The letters are a code when the entry of the first in `codeFirsts`
  // and that of the second in `codeSeconds` share a bit; each table is by the letter's
  // high nibble, 6 or 7, and its low nibble.
  bool fieldStarts = false;
  alignas(16) std::uint8_t codeFirsts[2][16] = {};
  alignas(16) std::uint8_t codeSeconds[2][16] = {};
  bool endsAtMark = true;  // a 0x1A ends the scan; otherwise it is a byte like any other

  // True when a test beyond the byte sets is asked for, which a leaner kernel leaves out.
  bool testsBeyondSets() const {
    return pairCount > 0 || illFormedUtf8 || completeUtf8 || changesLeadGroup || startPairs.any ||
           flagRuns || fieldStarts;
  }
};

// Where the bytes before a batch leave the flag runs: the last "/" or stop before it is
// a "/", and the byte just before it is one, or a digit in a run.
struct FlagRunState {
  bool inRun = false;
  bool afterSlash = false;
  bool afterDigit = false;  // the byte before is a digit in a run
};

// The masks of one window; bit i stands for its byte i.
struct WindowMasks {
  std::uint64_t lineFeeds;
  std::uint64_t starts;    // members of `starts` just after an LF
  std::uint64_t anywhere;  // members of `anywhere`
  // The LFs of the 64 bytes before the window, as far as the batch knows them: those of
  // the window before, or for its first an LF just before it.
  std::uint64_t previousLineFeeds;
  std::uint32_t index;            // the window's place in the batch
  std::uint32_t lineFeedsBefore;  // LFs in the batch's windows before it
};

// How a batch starts: whether its first byte follows an LF, or opens the text, which
// counts the same; and whether the bytes since the last LF before it are already loud.
struct BatchStart {
  bool afterLineFeed;
  bool openLoud;
  FlagRunState flagRun = {};
};

// What a kernel finds in a batch of windows that follow each other. A window is loud
// when it holds a member of a set, or when one stands before it with no LF after it
// (or the batch starts open and no LF has come yet). Only loud windows get their masks;
// the others are counted. A 0x1A ends the scan: nothing from it on is in the masks.
struct BatchMasks {
  WindowMasks loud[batchWindows];  // in order
  std::uint32_t loudCount;
  std::uint32_t lineFeedCount;  // LFs in the batch, before any 0x1A
  std::uint64_t lastLineFeeds;  // the LFs of the last window scanned
  std::uint32_t endMark;        // where the first 0x1A stands in the batch, or noEndMark
  FlagRunState flagRunAfter;    // after the last window scanned, with flag runs asked for
};
constexpr std::uint32_t noEndMark = ~std::uint32_t{0};

// Scans `count` (1 to 64) whole windows from `bytes`.
using WindowKernel = void (*)(const char* bytes, std::size_t count, BatchStart start,
                              const ScanSets& sets, BatchMasks& into);

// Counts of one byte value over a range.
using ByteCounter = std::size_t (*)(const char* bytes, std::size_t count, char byte);

// What one read holds: the bytes before its first 0x1A, and the LFs among them.
struct ReadText {
  std::size_t length;  // up to the first 0x1A, or all
  std::size_t lineFeeds;
};
// One pass over a read: where a 0x1A ends the text, and its LFs until there.
using ReadScanner = ReadText (*)(const char* bytes, std::size_t count);
// True when the range holds a control byte, as isControlByte() tells them.
using ControlFinder = bool (*)(const char* bytes, std::size_t count);
// True when an English letter stands beside a byte above 0x7F in the range.
using PairFinder = bool (*)(const char* bytes, std::size_t count);
// The last `byte` in the range, or null.
using LastByteFinder = const char* (*)(const char* bytes, std::size_t count, char byte);

// The instruction sets that a kernel may use, the widest last.
enum class ScanPath { portable, sse2, ssse3, avx2, neon };
// The paths built into this program for its processor family, narrowest first: the
// rows of the dispatch table, which the tests and the benchmark go through.
struct ScanPaths {
  const ScanPath* first;
  std::size_t count;
  const ScanPath* begin() const { return first; }
  const ScanPath* end() const { return first + count; }
};
ScanPaths builtScanPaths();
// The widest path that this processor runs.
ScanPath widestScanPath();
// The path that the checker uses: the widest, unless one was chosen before any scan.
ScanPath chosenScanPath();
// Chooses the path by its name, once, before any scan; false, and nothing chosen, for a
// name that is none or a path this processor cannot run.
bool chooseScanPath(const char* name);
// True when this processor runs `path`.
bool runsScanPath(ScanPath path);
const char* scanPathName(ScanPath path);
// The names of the paths that this processor runs, "portable, sse2, ...".
const char* scanPathNames();

// The kernel of a path for the sets: each set's test is chosen by its size, and an
// empty `anywhere` set is not tested at all.
WindowKernel windowKernel(ScanPath path, const ScanSets& sets);
ByteCounter byteCounter(ScanPath path);
ReadScanner readScanner(ScanPath path);
ControlFinder controlFinder(ScanPath path);
PairFinder letterPairFinder(ScanPath path);
LastByteFinder lastByteFinder(ScanPath path);

// Number of `byte` in the range, on the widest path.
std::size_t countByte(const char* bytes, std::size_t count, char byte);
// The last `byte` in the range, or null, on the widest path.
const char* findLastByte(const char* bytes, std::size_t count, char byte);
// The text of a read on the widest path.
ReadText scanRead(const char* bytes, std::size_t count);
// A control byte in the range, on the widest path: for long ranges, such as the pieces
// of a long line.
bool holdsControlByte(const char* bytes, std::size_t count);
// An English letter beside a byte above 0x7F in the range, on the widest path: for long
// ranges too.
bool holdsLetterBesideHighByte(const char* bytes, std::size_t count);
