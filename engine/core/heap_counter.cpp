// The counting allocator: the malloc family of the executable, handing every request on
// to the C library's allocator after counting it. Linked into executables only (as an
// object library), never into a shared library.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/heap_count.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
// Static thread-local storage of the executable: no allocation to reach it.
thread_local int64_t tCount = 0;
std::atomic<int64_t> gCount{0};

inline void count() {
  ++tCount;
  gCount.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  count();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  count();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  count();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  count();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  count();
  void* p = __libc_memalign(alignment, n);
  if (!p && n) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

namespace engine {
int64_t heapAllocationsThisThread() { return tCount; }
int64_t heapAllocationsTotal() { return gCount.load(std::memory_order_relaxed); }
}  // namespace engine

#endif
