// Owns the vector layer of SSE2, the baseline of every x86-64 processor: a window is four
// 16-byte registers.
#include "kernels.h"

#ifdef QUIBRA_X86_VECTORS

#include <emmintrin.h>

namespace sse2 {

#include "sse2_layer.inc"

// It has no byte shuffle, so sets are read by table.
struct Layer : Sse2Layer {
  static constexpr bool looksUp = false;
};

#include "kernel.inc"

}  // namespace sse2

#if QUIBRA_HOLDS_ROW
namespace sse2 {

bool runsHere() {
  return true;  // every x86-64 processor has it
}

}  // namespace sse2

const ScanImplementation sse2Scans = {
    ScanPath::sse2,    "sse2",         sse2::runsHere,         sse2::kernel,
    sse2::countByte,   sse2::scanRead, sse2::holdsControlByte, sse2::holdsLetterBesideHighByte,
    sse2::findLastByte};
#endif

#endif  // QUIBRA_X86_VECTORS
