// What each instruction set's file gives the dispatcher: one implementation of the scans,
// built from the one kernel in kernel.inc over that file's vector layer.
#pragma once

#include <cstring>
#include <type_traits>

#include "check/text/byte_classes.h"
#include "scan.h"

// How a kernel tests a set's bytes: not at all, by comparing one to three members, or
// by two or three nibble tables.
enum class SetTest { none, compareOne, compareTwo, compareThree, twoTables, threeTables };

constexpr bool comparesMembers(SetTest test) {
  return test == SetTest::compareOne || test == SetTest::compareTwo ||
         test == SetTest::compareThree;
}
// The number of members compared, which the compiler unrolls.
constexpr int comparedMembers(SetTest test) {
  return test == SetTest::compareOne ? 1 : test == SetTest::compareTwo ? 2 : 3;
}

// The candidate tests beyond the byte sets that a kernel instance holds: none, one kind
// alone (the pairs that start lines, the pairs anywhere, two mirrored pairs of a byte
// from 0x40 to 0x7F and a high one, UTF-8's validation, whole UTF-8 sequences), or all
// of them. The fewer, the fewer registers and tests its loop needs.
// The flag runs and fields of a dictionary's entries are a kind of their own, never
// among all: only --dic asks for them, with none of the others.
// scriptChanges: mirrored pairs and the changes of a UTF-8 lead's group, which X and x
// ask for in UTF-8.
enum class Candidates {
  none,
  startPairs,
  pairs,
  mirroredPairs,
  utf8,
  completeUtf8,
  scriptChanges,
  all,
  entries
};

// A path's file is built in the four parts of its kernel instances that kernel.inc
// names (QUIBRA_KERNEL_PART 1 to 4), so that the compiler builds them side by side; or,
// without the macro, whole. The first part holds the path's row of the dispatch table.
#ifndef QUIBRA_KERNEL_PART
#define QUIBRA_KERNEL_PART 0
#endif
#define QUIBRA_HOLDS_ROW (QUIBRA_KERNEL_PART <= 1)

// One row of the dispatch table: a path's name, whether this processor runs it, and
// its scans.
struct ScanImplementation {
  ScanPath path;
  const char* name;
  bool (*runsHere)();
  // The kernel for the sets' tests and the candidate tests beyond them.
  WindowKernel (*kernel)(SetTest starts, SetTest anywhere, Candidates candidates);
  ByteCounter counter;
  ReadScanner reader;
  ControlFinder controls;
  PairFinder letterPairs;
  LastByteFinder lastByte;
};

extern const ScanImplementation portableScans;
#if defined(__x86_64__)
#define QUIBRA_X86_VECTORS 1
// GCC on MinGW-w64 does not align the stack for 32-byte vectors.
#if !defined(__MINGW64__)
#define QUIBRA_AVX2 1
#endif
extern const ScanImplementation sse2Scans;
extern const ScanImplementation ssse3Scans;
#endif
#ifdef QUIBRA_AVX2
extern const ScanImplementation avx2Scans;
#endif
#if defined(__aarch64__)
#define QUIBRA_NEON 1
extern const ScanImplementation neonScans;
#endif

// Builds the functions between the two marks for the named instruction sets, whatever
// the compiler's own; the layer's intrinsics then inline into the one kernel.
#define QUIBRA_STRINGIFY(text) #text
#if defined(__clang__)
#define QUIBRA_TARGET_REGION(features) \
  _Pragma(QUIBRA_STRINGIFY(            \
      clang attribute push(__attribute__((target(features))), apply_to = function)))
#define QUIBRA_END_TARGET_REGION _Pragma("clang attribute pop")
#else
#define QUIBRA_TARGET_REGION(features) \
  _Pragma("GCC push_options") _Pragma(QUIBRA_STRINGIFY(GCC target(features)))
#define QUIBRA_END_TARGET_REGION _Pragma("GCC pop_options")
#endif

// Turns windows' raw member masks into the batch's loud windows; inlined into every
// kernel, so that it is built with that kernel's instructions.
class MaskAssembler {
 public:
  __attribute__((always_inline)) MaskAssembler(BatchMasks& into, BatchStart start)
      : into_(into),
        open_(start.openLoud),
        previous_(start.afterLineFeed ? std::uint64_t{1} << 63 : 0) {
    into_.loudCount = 0;
    into_.endMark = noEndMark;
  }

  // Adds the next window: its LFs, members of the start set wherever they stand (only
  // those just after an LF count), members of the other set, and its 0x1A bytes; false
  // when the first of those ended the batch.
  __attribute__((always_inline)) bool addNext(std::uint64_t lineFeeds, std::uint64_t startMembers,
                                              std::uint64_t anywhere, std::uint64_t marks) {
    if (marks != 0) {
      // Nothing from the first mark on is in the masks.
      int mark = lowestBit(marks);
      std::uint64_t before = (std::uint64_t{1} << mark) - 1;
      lineFeeds &= before;
      add(lineFeeds, startMembers & before, anywhere & before);
      into_.endMark =
          window_ * static_cast<std::uint32_t>(windowSize) + static_cast<std::uint32_t>(mark);
      into_.lineFeedCount = before_ + static_cast<std::uint32_t>(countBits(lineFeeds));
      into_.lastLineFeeds = lineFeeds;
      return false;
    }
    add(lineFeeds, startMembers, anywhere);
    previous_ = lineFeeds;
    before_ += static_cast<std::uint32_t>(countBits(lineFeeds));
    ++window_;
    return true;
  }
  // True when the next window is the batch's first.
  __attribute__((always_inline)) bool opensBatch() const { return window_ == 0; }
  // True when the next window is loud whatever it holds.
  __attribute__((always_inline)) bool isOpen() const { return open_; }
  // Steps over the next window, known to hold no member and no mark while none is open;
  // the kernel tallies its LFs itself.
  __attribute__((always_inline)) void skipQuiet() { ++window_; }
  // Takes in what the kernel tallied over the windows it stepped over: their LFs, and the
  // LFs of the last of them.
  __attribute__((always_inline)) void catchUp(std::uint32_t lineFeeds, std::uint64_t last) {
    before_ += lineFeeds;
    previous_ = last;
  }
  // Whether the byte before the next window is an LF: where its line starts are.
  __attribute__((always_inline)) bool afterLineFeed() const { return (previous_ >> 63) != 0; }

  // Closes a batch that no 0x1A ended.
  __attribute__((always_inline)) void finish() {
    into_.lineFeedCount = before_;
    into_.lastLineFeeds = previous_;
  }

 private:
  // A window is loud when it holds a member, or when one stands before it with no LF
  // after it; only loud windows get their masks.
  __attribute__((always_inline)) void add(std::uint64_t lineFeeds, std::uint64_t startMembers,
                                          std::uint64_t anywhere) {
    std::uint64_t starts = startMembers & ((lineFeeds << 1) | (previous_ >> 63));
    std::uint64_t members = starts | anywhere;
    if (members != 0 || open_) {
      into_.loud[into_.loudCount++] =
          WindowMasks{lineFeeds, starts, anywhere, previous_, window_, before_};
    }
    // A member after the window's last LF keeps the next one loud.
    open_ = lineFeeds == 0 ? open_ || members != 0 : members > bitsUpToHighest(lineFeeds);
  }

  BatchMasks& into_;
  bool open_;
  std::uint64_t previous_;
  std::uint32_t window_ = 0;
  std::uint32_t before_ = 0;
};

// The flag runs of a window, from its masks of "/" and of stops: bit i where the last
// "/" or stop before byte i is a "/"; and the bytes just after a "/", where a stop
// makes an empty run. `state` is where the bytes before leave the runs, and becomes
// where this window leaves them.
struct FlagRunMasks {
  std::uint64_t runs;
  std::uint64_t afterSlashes;
};
__attribute__((always_inline)) inline FlagRunMasks flagRunsOf(std::uint64_t slashes,
                                                              std::uint64_t stops,
                                                              FlagRunState& state) {
  std::uint64_t carried = state.inRun ? 1 : 0;
  // A run opens after each "/", where no stop stands.
  std::uint64_t opens = ((slashes << 1) | carried) & ~stops;
  // Adding each run's first bit carries it up through the bytes that are no stop and
  // no "/" that opens nothing, to the stop or "/" that ends the run: the bits that the
  // sum changed. Several opens in one run only change more of the same bits.
  std::uint64_t passes = ~(slashes | stops) | opens;
  std::uint64_t runs = (passes ^ (passes + opens)) | opens | (stops & carried);
  std::uint64_t afterSlashes = (slashes << 1) | (state.afterSlash ? 1 : 0);
  // The last "/" or stop decides, and of two disjoint masks the higher top bit is the
  // greater number.
  if ((slashes | stops) != 0) state.inRun = slashes > stops;
  state.afterSlash = (slashes >> 63) != 0;
  return FlagRunMasks{runs, afterSlashes};
}

// Chooses a kernel template's instance by its two set tests.
template <template <SetTest, SetTest> class Kernel, SetTest S>
WindowKernel kernelForAnywhere(SetTest anywhere) {
  switch (anywhere) {
    case SetTest::none:
      return Kernel<S, SetTest::none>::scan;
    case SetTest::compareOne:
      return Kernel<S, SetTest::compareOne>::scan;
    case SetTest::compareTwo:
      return Kernel<S, SetTest::compareTwo>::scan;
    case SetTest::compareThree:
      return Kernel<S, SetTest::compareThree>::scan;
    case SetTest::twoTables:
      return Kernel<S, SetTest::twoTables>::scan;
    case SetTest::threeTables:
      break;
  }
  return Kernel<S, SetTest::threeTables>::scan;
}

// The same by the start set's test alone, with no set anywhere.
template <template <SetTest, SetTest> class Kernel>
WindowKernel kernelForStarts(SetTest starts) {
  switch (starts) {
    case SetTest::none:
      return Kernel<SetTest::none, SetTest::none>::scan;
    case SetTest::compareOne:
      return Kernel<SetTest::compareOne, SetTest::none>::scan;
    case SetTest::compareTwo:
      return Kernel<SetTest::compareTwo, SetTest::none>::scan;
    case SetTest::compareThree:
      return Kernel<SetTest::compareThree, SetTest::none>::scan;
    case SetTest::twoTables:
      return Kernel<SetTest::twoTables, SetTest::none>::scan;
    case SetTest::threeTables:
      break;
  }
  return Kernel<SetTest::threeTables, SetTest::none>::scan;
}

// The instance for the start set's test where only table tests are built, the two tables
// among them, with no set anywhere.
template <template <SetTest, SetTest> class Kernel>
WindowKernel kernelForTablesStarts(SetTest starts) {
  if (starts == SetTest::none) return Kernel<SetTest::none, SetTest::none>::scan;
  if (starts == SetTest::twoTables) return Kernel<SetTest::twoTables, SetTest::none>::scan;
  return Kernel<SetTest::threeTables, SetTest::none>::scan;
}

// A set's test where the other set is tested too: three compares serve every set of
// one to three members. The start set keeps the test of its tables; the set anywhere
// takes the three tables.
constexpr SetTest pairedTestOf(SetTest test) {
  return comparesMembers(test) ? SetTest::compareThree : test;
}

template <template <SetTest, SetTest> class Kernel, SetTest S>
WindowKernel kernelForPairedAnywhere(SetTest anywhere) {
  if (comparesMembers(anywhere)) return Kernel<S, SetTest::compareThree>::scan;
  return Kernel<S, SetTest::threeTables>::scan;
}

// Every test of either set where the other is empty; three compares or the tables where
// both are not.
template <template <SetTest, SetTest> class Kernel>
WindowKernel kernelFor(SetTest starts, SetTest anywhere) {
  if (starts == SetTest::none) return kernelForAnywhere<Kernel, SetTest::none>(anywhere);
  if (anywhere == SetTest::none) return kernelForStarts<Kernel>(starts);
  switch (pairedTestOf(starts)) {
    case SetTest::compareThree:
      return kernelForPairedAnywhere<Kernel, SetTest::compareThree>(anywhere);
    case SetTest::twoTables:
      return kernelForPairedAnywhere<Kernel, SetTest::twoTables>(anywhere);
    default:
      return kernelForPairedAnywhere<Kernel, SetTest::threeTables>(anywhere);
  }
}
