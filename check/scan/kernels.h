// What each instruction set's file gives the dispatcher: its kernels by set test, its
// counter and its read scanner.
#pragma once

#include <type_traits>

#include "scan.h"

// How a kernel tests a set's bytes.
enum class SetTest { none, compare, tables };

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

// Turns each window's raw member masks into the batch's masks; inlined into every
// kernel, so that it is built with that kernel's instructions.
class MaskAssembler {
 public:
  __attribute__((always_inline)) MaskAssembler(BatchMasks& into, bool afterLineFeed)
      : into_(into), carry_(afterLineFeed ? 1 : 0) {}
  __attribute__((always_inline)) ~MaskAssembler() { into_.loud = loud_; }

  // The LF counts before each window, for a batch that is not quiet. Inlined into a
  // kernel built for popcnt, the builtin is that instruction.
  template <bool popcountInstruction>
  __attribute__((always_inline)) void countBefore() {
    if (loud_ == 0) return;
    std::uint16_t before = 0;
    for (std::size_t window = 0; window < window_; ++window) {
      into_.lineFeedsBefore[window] = before;
      std::uint64_t lineFeeds = into_.lineFeeds[window];
      int count = popcountInstruction ? __builtin_popcountll(lineFeeds) : countBits(lineFeeds);
      before = static_cast<std::uint16_t>(before + count);
    }
  }

  // `startMembers` may have bits anywhere; only those just after an LF count.
  __attribute__((always_inline)) void add(std::uint64_t lineFeeds, std::uint64_t startMembers,
                                          std::uint64_t anywhere) {
    std::uint64_t starts = startMembers & ((lineFeeds << 1) | carry_);
    carry_ = lineFeeds >> 63;
    into_.lineFeeds[window_] = lineFeeds;
    into_.starts[window_] = starts;
    into_.anywhere[window_] = anywhere;
    loud_ |= static_cast<std::uint64_t>((starts | anywhere) != 0) << window_;
    ++window_;
  }
  // Whether the byte before the next window is an LF: where its line starts are.
  __attribute__((always_inline)) bool afterLineFeed() const { return carry_ != 0; }

 private:
  BatchMasks& into_;
  std::uint64_t carry_;
  std::uint64_t loud_ = 0;
  std::size_t window_ = 0;
};

// Chooses a kernel template's instance by its two set tests.
template <template <SetTest, SetTest> class Kernel>
WindowKernel kernelFor(SetTest starts, SetTest anywhere) {
  auto byAnywhere = [anywhere](auto startsTest) -> WindowKernel {
    constexpr SetTest S = decltype(startsTest)::value;
    switch (anywhere) {
      case SetTest::none:
        return Kernel<S, SetTest::none>::scan;
      case SetTest::compare:
        return Kernel<S, SetTest::compare>::scan;
      case SetTest::tables:
        break;
    }
    return Kernel<S, SetTest::tables>::scan;
  };
  switch (starts) {
    case SetTest::none:
    case SetTest::compare:
      return byAnywhere(std::integral_constant<SetTest, SetTest::compare>{});
    case SetTest::tables:
      break;
  }
  return byAnywhere(std::integral_constant<SetTest, SetTest::tables>{});
}
