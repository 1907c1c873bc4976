#pragma once
// Heap allocations on the benchmark's own thread, through the counting allocator
// (engine/core/heap_count.h says what it sees and what it cannot). Every benchmark
// links ih_heap_counter; a sanitizer build counts nothing (-1 throughout, so 0 made).
#include <atomic>

#include "engine/core/heap_count.h"

namespace bench {
struct AllocationCounter {
  long load(std::memory_order = std::memory_order_seq_cst) const { return long(engine::heapAllocationsThisThread()); }
};
inline AllocationCounter allocations;
}  // namespace bench
