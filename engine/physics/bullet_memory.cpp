#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine::physics {

namespace {

constexpr size_t kHeader = 16;  // keeps payloads 16-byte aligned; holds the size class
constexpr size_t kSmallest = 16, kLargest = 64 * 1024;
constexpr int kClasses = 13;  // 16 B .. 64 KiB, powers of two
constexpr size_t kSlab = 256 * 1024;
// Slabs are cut in order from one reserved range, so blocks lie in the order Bullet
// asked for them whatever the rest of the program allocated: Bullet orders some tree
// nodes by address, and through them contact pairs and the solver, so the same seed
// must not depend on the heap. Pages are only taken when touched.
constexpr size_t kReserve = size_t(256) * 1024 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex lock;
  FreeBlock* free[kClasses] = {};
  uintptr_t begin = 0, end = 0;  // the reserved range; slabs are cut from its start
  uintptr_t cut = 0;             // where the next slab starts
  std::vector<std::pair<uintptr_t, uintptr_t>> spill;  // slabs from the heap once the range is used up
  uint8_t* carve = nullptr;  // the rest of the newest slab
  size_t left = 0;

  Pool() {
    void* range = mmap(nullptr, kReserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range != MAP_FAILED) begin = cut = reinterpret_cast<uintptr_t>(range), end = begin + kReserve;
  }
  bool owns(const void* p) const {
    auto a = reinterpret_cast<uintptr_t>(p);
    if (a >= begin && a < end) return true;
    for (auto& [b, e] : spill)
      if (a >= b && a < e) return true;
    return false;
  }
  uint8_t* newSlab() {
    if (end - cut >= kSlab) {
      cut += kSlab;
      return reinterpret_cast<uint8_t*>(cut - kSlab);
    }
    auto* slab = static_cast<uint8_t*>(std::aligned_alloc(16, kSlab));
    if (slab) spill.push_back({reinterpret_cast<uintptr_t>(slab), reinterpret_cast<uintptr_t>(slab) + kSlab});
    return slab;
  }
};

Pool& pool() {
  static Pool* p = new Pool();  // never destroyed: Bullet frees into it at exit
  return *p;
}

int classOf(size_t n) {
  int c = 0;
  for (size_t size = kSmallest; size < n; size <<= 1) ++c;
  return c;
}

void* allocate(size_t n) {
  if (n > kLargest) return std::malloc(n);
  const int c = classOf(n);
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  if (FreeBlock* b = p.free[c]) {
    p.free[c] = b->next;
    return b;
  }
  const size_t block = kHeader + (kSmallest << c);
  if (p.left < block) {
    p.carve = p.newSlab();
    if (!p.carve) return nullptr;
    p.left = kSlab;
  }
  uint8_t* at = p.carve;
  p.carve += block;
  p.left -= block;
  *reinterpret_cast<int*>(at) = c;
  return at + kHeader;
}

void release(void* memory) {
  if (!memory) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  if (!p.owns(memory)) {
    std::free(memory);
    return;
  }
  const int c = *reinterpret_cast<int*>(static_cast<uint8_t*>(memory) - kHeader);
  auto* b = static_cast<FreeBlock*>(memory);
  b->next = p.free[c];
  p.free[c] = b;
}

}  // namespace

void recycleBulletMemory() {
  static const bool installed = [] {
    btAlignedAllocSetCustom(allocate, release);
    return true;
  }();
  (void)installed;
}

}  // namespace engine::physics
