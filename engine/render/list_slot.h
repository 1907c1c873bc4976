#pragma once
// The live list of one component type: enabled components add themselves, disabled ones
// leave (swap with the last, O(1)), so the renderer walks only what is drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
struct ListSlot {
  static inline std::vector<T*> list;

  static void add(T* c, size_t& slot) {
    if (slot != SIZE_MAX) return;
    slot = list.size();
    list.push_back(c);
  }
  // `slotOf` gives the slot member of a component (which the caller may reach).
  template <class F>
  static void remove(T* c, size_t& slot, F slotOf) {
    if (slot == SIZE_MAX) return;
    T* last = list.back();
    list[slot] = last;
    slotOf(last) = slot;
    list.pop_back();
    slot = SIZE_MAX;
    (void)c;
  }
};

}  // namespace engine
