#include "engine/core/heap_count.h"

// The counting allocator (heap_counter.cpp) replaces these when it is linked in.
namespace engine {
__attribute__((weak)) int64_t heapAllocationsThisThread() { return -1; }
__attribute__((weak)) int64_t heapAllocationsTotal() { return -1; }
__attribute__((weak)) int heapCountApart(std::initializer_list<const char*>) { return -1; }
__attribute__((weak)) int64_t heapAllocationsApartThisThread() { return -1; }
}  // namespace engine
