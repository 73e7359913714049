// What each instruction set's file gives the dispatcher: its kernels by set test, its
// counter and its read scanner.
#pragma once

#include <type_traits>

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

// A path's kernel for the tests of the `starts` and `anywhere` sets.
using KernelTable = WindowKernel (*)(SetTest starts, SetTest anywhere);

WindowKernel portableKernel(SetTest starts, SetTest anywhere);
ByteCounter portableCounter();
ReadScanner portableReadScanner();

#if defined(__x86_64__)
#define QUIBRA_X86_VECTORS 1
// GCC on MinGW-w64 does not align the stack for 32-byte vectors.
#if !defined(__MINGW64__)
#define QUIBRA_AVX2 1
#endif
WindowKernel sse2Kernel(SetTest starts, SetTest anywhere);
ByteCounter sse2Counter();
ReadScanner sse2ReadScanner();
WindowKernel ssse3Kernel(SetTest starts, SetTest anywhere);
#endif
#ifdef QUIBRA_AVX2
WindowKernel avx2Kernel(SetTest starts, SetTest anywhere);
ByteCounter avx2Counter();
ReadScanner avx2ReadScanner();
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

  // True when the next window is loud whatever it holds.
  __attribute__((always_inline)) bool isOpen() const { return open_; }

  // Adds window `index`, whose 64 bytes before hold `previous` LFs. `startMembers` may
  // have bits anywhere; only those just after an LF count. A kernel that knows a window
  // to be quiet, and the batch not open, may leave it out.
  __attribute__((always_inline)) void add(std::uint32_t index, std::uint64_t lineFeeds,
                                          std::uint64_t startMembers, std::uint64_t anywhere,
                                          std::uint64_t previous, std::uint32_t lineFeedsBefore) {
    std::uint64_t starts = startMembers & ((lineFeeds << 1) | (previous >> 63));
    std::uint64_t members = starts | anywhere;
    if (members != 0 || open_) {
      into_.loud[into_.loudCount++] =
          WindowMasks{lineFeeds, starts, anywhere, previous, index, lineFeedsBefore};
    }
    // A member after the window's last LF keeps the next one loud.
    open_ = lineFeeds == 0 ? open_ || members != 0 : members > bitsUpToHighest(lineFeeds);
  }

  // Adds window `index`, which holds the `marks`, the batch's first 0x1A among them,
  // as far as the first, and ends the batch there.
  __attribute__((always_inline)) void addLast(std::uint32_t index, std::uint64_t lineFeeds,
                                              std::uint64_t startMembers, std::uint64_t anywhere,
                                              std::uint64_t previous, std::uint32_t lineFeedsBefore,
                                              std::uint64_t marks) {
    int mark = lowestBit(marks);
    std::uint64_t before = (std::uint64_t{1} << mark) - 1;
    lineFeeds &= before;
    add(index, lineFeeds, startMembers & before, anywhere & before, previous, lineFeedsBefore);
    into_.endMark =
        index * static_cast<std::uint32_t>(windowSize) + static_cast<std::uint32_t>(mark);
    into_.lineFeedCount = lineFeedsBefore + static_cast<std::uint32_t>(countBits(lineFeeds));
    into_.lastLineFeeds = lineFeeds;
  }

  // Adds the next window, for kernels that find every window's masks; false when its
  // 0x1A ended the batch.
  __attribute__((always_inline)) bool addNext(std::uint64_t lineFeeds, std::uint64_t startMembers,
                                              std::uint64_t anywhere, std::uint64_t marks,
                                              int lineFeedCount) {
    if (marks != 0) {
      addLast(window_, lineFeeds, startMembers, anywhere, previous_, before_, marks);
      return false;
    }
    add(window_++, lineFeeds, startMembers, anywhere, previous_, before_);
    previous_ = lineFeeds;
    before_ += static_cast<std::uint32_t>(lineFeedCount);
    return true;
  }
  // Whether the byte before the next window is an LF: where its line starts are.
  __attribute__((always_inline)) bool afterLineFeed() const { return (previous_ >> 63) != 0; }

  // Closes a batch whose windows were added with addNext, and no 0x1A ended.
  __attribute__((always_inline)) void finish() {
    into_.lineFeedCount = before_;
    into_.lastLineFeeds = previous_;
  }

 private:
  BatchMasks& into_;
  bool open_;
  std::uint64_t previous_;
  std::uint32_t window_ = 0;
  std::uint32_t before_ = 0;
};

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

template <template <SetTest, SetTest> class Kernel>
WindowKernel kernelFor(SetTest starts, SetTest anywhere) {
  switch (starts) {
    case SetTest::none:
      return kernelForAnywhere<Kernel, SetTest::none>(anywhere);
    case SetTest::compareOne:
      return kernelForAnywhere<Kernel, SetTest::compareOne>(anywhere);
    case SetTest::compareTwo:
      return kernelForAnywhere<Kernel, SetTest::compareTwo>(anywhere);
    case SetTest::compareThree:
      return kernelForAnywhere<Kernel, SetTest::compareThree>(anywhere);
    case SetTest::twoTables:
      return kernelForAnywhere<Kernel, SetTest::twoTables>(anywhere);
    case SetTest::threeTables:
      break;
  }
  return kernelForAnywhere<Kernel, SetTest::threeTables>(anywhere);
}
