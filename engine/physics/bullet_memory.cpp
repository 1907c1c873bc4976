#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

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

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex lock;
  FreeBlock* free[kClasses] = {};
  std::vector<std::pair<uintptr_t, uintptr_t>> slabs;  // [begin, end) of every slab
  uint8_t* carve = nullptr;  // the rest of the newest slab
  size_t left = 0;

  bool owns(const void* p) const {
    auto a = reinterpret_cast<uintptr_t>(p);
    for (auto& [b, e] : slabs)
      if (a >= b && a < e) return true;
    return false;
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
    p.carve = static_cast<uint8_t*>(std::aligned_alloc(16, kSlab));
    if (!p.carve) return nullptr;
    p.slabs.push_back({reinterpret_cast<uintptr_t>(p.carve), reinterpret_cast<uintptr_t>(p.carve) + kSlab});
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
