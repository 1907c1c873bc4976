/*
 * Hands out table slots for handles, reusing freed ones through a linked list threaded through the
 * slots, where index 0 ends the list.
 */
#include "engine/core/handle.h"

namespace engine {

Handle HandleTable::add(Referable* target) {
  uint32_t index;
  if (freeHead_) {
    index = freeHead_;
    freeHead_ = slots_[index].nextFree;
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[index];
  s.target = target;
  s.nextFree = 0;
  ++live_;
  return {index, s.generation};
}

void HandleTable::remove(Handle h) {
  if (!h || h.index >= slots_.size()) return;
  Slot& s = slots_[h.index];
  // A stale handle stops here, so removing twice cannot put one slot on the free list twice.
  if (s.generation != h.generation) return;
  s.target = nullptr;
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  s.nextFree = freeHead_;
  freeHead_ = h.index;
  --live_;
}

}  // namespace engine
