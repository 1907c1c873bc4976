// The counting allocator: the malloc family of the executable, handing every request on
// to the C library's allocator after counting it. Linked into executables only (as an
// object library), never into a shared library.
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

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
thread_local int64_t tApart = 0;
std::atomic<int64_t> gCount{0};

// Code ranges of the libraries counted apart. Written only by heapCountApart, which
// publishes the count last; a range list being replaced is briefly read half-old.
struct CodeRange {
  uintptr_t begin, end;
};
constexpr int kMaxRanges = 64;
CodeRange gRanges[kMaxRanges];
std::atomic<int> gRangeCount{0};

inline void count(const void* caller) {
  ++tCount;
  gCount.fetch_add(1, std::memory_order_relaxed);
  const int n = gRangeCount.load(std::memory_order_acquire);
  const uintptr_t a = reinterpret_cast<uintptr_t>(caller);
  for (int i = 0; i < n; ++i)
    if (a >= gRanges[i].begin && a < gRanges[i].end) {
      ++tApart;
      return;
    }
}

struct Matching {
  std::initializer_list<const char*> names;
  int ranges = 0, libraries = 0;
};

int addLibrary(dl_phdr_info* info, size_t, void* data) {
  auto& m = *static_cast<Matching*>(data);
  const char* file = info->dlpi_name;
  if (!file || !*file) return 0;
  bool wanted = false;
  for (const char* n : m.names) wanted = wanted || std::strstr(file, n) != nullptr;
  if (!wanted) return 0;
  ++m.libraries;
  for (int i = 0; i < info->dlpi_phnum && m.ranges < kMaxRanges; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD || !(p.p_flags & PF_X)) continue;
    uintptr_t begin = info->dlpi_addr + p.p_vaddr;
    gRanges[m.ranges++] = {begin, begin + p.p_memsz};
  }
  return 0;
}
}  // namespace

#define IH_CALLER __builtin_extract_return_addr(__builtin_return_address(0))

extern "C" {
void* malloc(size_t n) {
  count(IH_CALLER);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  count(IH_CALLER);
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  count(IH_CALLER);
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  count(IH_CALLER);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  count(IH_CALLER);
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  count(IH_CALLER);
  void* p = __libc_memalign(alignment, n);
  if (!p && n) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

// operator new too, so its caller is the code that asked (the shader compiler's C++
// among the driver's libraries), not the C++ library's operator new. Deletes stay the C++
// library's: they hand the memory to free.
namespace {
void* newBlock(size_t n, size_t alignment, bool nothrow) {
  if (n == 0) n = 1;
  for (;;) {
    void* p = alignment ? __libc_memalign(alignment, n) : __libc_malloc(n);
    if (p) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) {
      if (nothrow) return nullptr;
      throw std::bad_alloc();
    }
    h();
  }
}
}  // namespace

void* operator new(size_t n) {
  count(IH_CALLER);
  return newBlock(n, 0, false);
}
void* operator new[](size_t n) {
  count(IH_CALLER);
  return newBlock(n, 0, false);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  count(IH_CALLER);
  try {
    return newBlock(n, 0, true);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  count(IH_CALLER);
  try {
    return newBlock(n, 0, true);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t n, std::align_val_t a) {
  count(IH_CALLER);
  return newBlock(n, size_t(a), false);
}
void* operator new[](size_t n, std::align_val_t a) {
  count(IH_CALLER);
  return newBlock(n, size_t(a), false);
}

namespace engine {
int64_t heapAllocationsThisThread() { return tCount; }
int64_t heapAllocationsTotal() { return gCount.load(std::memory_order_relaxed); }
int64_t heapAllocationsApartThisThread() { return tApart; }

int heapCountApart(std::initializer_list<const char*> names) {
  gRangeCount.store(0, std::memory_order_release);
  Matching m{names};
  dl_iterate_phdr(addLibrary, &m);
  gRangeCount.store(m.ranges, std::memory_order_release);
  return m.libraries;
}
}  // namespace engine

#endif
