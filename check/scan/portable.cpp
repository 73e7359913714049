// Owns the kernels that any processor runs, one byte at a time.
#include <cstring>

#include "kernels.h"

namespace {

template <SetTest S, SetTest A>
struct PortableKernel {
  static void scan(const char* bytes, std::size_t count, BatchStart start, const ScanSets& sets,
                   BatchMasks& into) {
    MaskAssembler masks(into, start);
    for (std::size_t window = 0; window < count; ++window, bytes += windowSize) {
      std::uint64_t lineFeeds = 0, starts = 0, anywhere = 0, marks = 0;
      for (std::size_t index = 0; index < windowSize; ++index) {
        unsigned char byte = static_cast<unsigned char>(bytes[index]);
        std::uint64_t bit = std::uint64_t{1} << index;
        if (sets.starts.has[byte]) starts |= bit;
        if (A != SetTest::none && sets.anywhere.has[byte]) anywhere |= bit;
        if (byte == '\n') lineFeeds |= bit;
        if (byte == 0x1A && sets.endsAtMark) marks |= bit;
      }
      if (!masks.addNext(lineFeeds, starts, anywhere, marks, countBits(lineFeeds))) return;
    }
    masks.finish();
  }
};

std::size_t countPortable(const char* bytes, std::size_t count, char byte) {
  std::size_t found = 0;
  for (std::size_t index = 0; index < count; ++index) found += bytes[index] == byte;
  return found;
}

ReadText scanReadPortable(const char* bytes, std::size_t count) {
  const void* mark = std::memchr(bytes, 0x1A, count);
  std::size_t length =
      mark != nullptr ? static_cast<std::size_t>(static_cast<const char*>(mark) - bytes) : count;
  return ReadText{length, countPortable(bytes, length, '\n')};
}

}  // namespace

WindowKernel portableKernel(SetTest starts, SetTest anywhere) {
  return kernelFor<PortableKernel>(starts, anywhere);
}

ByteCounter portableCounter() {
  return countPortable;
}

ReadScanner portableReadScanner() {
  return scanReadPortable;
}
