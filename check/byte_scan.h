// Scans over large ranges of bytes, as wide as the processor allows. The build supports
// GCC and Clang, MinGW-w64's GCC among them: their builtins and x86 intrinsics are used
// directly, and the wide paths are functions built with target attributes, chosen when
// the program starts, so the program still runs on a processor without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes.h"

// Number of `byte` in the range.
std::size_t countByte(const char* bytes, std::size_t count, char byte);

// The last `byte` in the range, or null.
const char* findLastByte(const char* bytes, std::size_t count, char byte);

// A set of byte values, in the two forms the scans look bytes up in.
struct ByteSet {
  bool has[256];
  // Nibble tables: a byte b is in the set when the entry of its low nibble, taken from
  // lowBelow80 for b < 0x80 and from lowFrom80 above, has bit (b >> 4) % 8 set.
  alignas(16) std::uint8_t lowBelow80[16];
  alignas(16) std::uint8_t lowFrom80[16];
  alignas(16) std::uint8_t highBit[16];
};
// The set of the values for which `has` is true.
ByteSet makeByteSet(const bool (&has)[256]);

constexpr std::size_t windowSize = 64;
constexpr std::size_t batchWindows = 64;

// A window of 64 bytes in which a line ends that may be reported; bit i of a mask
// stands for the window's byte i.
struct WindowVisit {
  std::uint64_t lineFeeds;   // LF bytes
  std::uint64_t candidates;  // bytes that start a line and are in the set
  std::uint64_t markers;     // "@" bytes, when they were asked for
  // The LFs of the nearest earlier window of the batch that has any, and its index
  // (-1: none), which tell where the window's first line starts.
  std::uint64_t earlierLineFeeds;
  std::int32_t earlierIndex;
  std::uint32_t index;        // in the batch
  std::uint32_t linesBefore;  // LFs in the batch before the window
  bool firstLineOpen;         // its first line was pending before it: check that line
  bool markersInLines;        // an "@" is in its lines: check them all
};

// What a batch of up to 64 windows that follow each other holds: the windows that need
// a look, and what the walk needs to go on after the batch.
struct BatchScan {
  WindowVisit visits[batchWindows];
  std::uint32_t visitCount;
  std::uint32_t lineFeeds;      // in the whole batch
  std::uint64_t lastLineFeeds;  // the LFs of the batch's last window that has any
  std::int32_t lastIndex;       // and its index, or -1
  bool pending;  // the line still open after the batch has a candidate start or an "@"
};

// Scans `count` (1 to 64) whole windows from `bytes`. `startsLine` tells whether the
// first byte starts a line, `pending` whether the line open before it may be reported;
// "@" bytes count only `withMarkers`.
using WindowClassifier = void (*)(const char* bytes, std::size_t count, bool startsLine,
                                  bool pending, const ByteSet& set, BatchScan& into);

// The instruction sets that a classifier may use, the widest last.
enum class ScanPath { portable, sse2, ssse3, avx2 };
// The widest path that this processor runs.
ScanPath widestScanPath();
// True when this processor runs `path`.
bool runsScanPath(ScanPath path);
WindowClassifier windowClassifier(ScanPath path, bool withMarkers);
// Counts of one byte value over a range, as a path counts them; countByte() uses the
// widest.
using ByteCounter = std::size_t (*)(const char* bytes, std::size_t count, char byte);
ByteCounter byteCounter(ScanPath path);
const char* scanPathName(ScanPath path);
