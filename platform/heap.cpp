// Heap allocation with a seam through which tests make chosen allocations fail.
#include <cstdlib>

#include "system.h"

namespace platform {
namespace {
AllocationHook allocationHook = nullptr;
}

void* allocateMemory(std::size_t bytes) {
  return allocationHook != nullptr ? allocationHook(bytes) : std::malloc(bytes);
}

void releaseMemory(void* block) {
  std::free(block);
}

void setAllocationHook(AllocationHook hook) {
  allocationHook = hook;
}

}  // namespace platform
