#pragma once
// Handles that cannot dangle. Every object and component is registered in one table; a
// handle is a slot index plus the generation the slot had when the handle was made.
// Destroying the target bumps the generation, so old handles read as empty, even after
// the slot is reused. Index 0 is never used: a zero handle is null.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  friend bool operator==(Handle, Handle) = default;
};

class Referable;

class HandleTable {
 public:
  // Inline: every Ref read goes through it.
  static HandleTable& global() {
    static HandleTable table;
    return table;
  }
  Handle add(Referable* target);
  void remove(Handle h);
  Referable* get(Handle h) const {
    if (h.index == 0 || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.target : nullptr;
  }
  size_t liveCount() const { return live_; }

 private:
  struct Slot {
    Referable* target = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
  };
  std::vector<Slot> slots_ = std::vector<Slot>(1);
  uint32_t freeHead_ = 0;
  size_t live_ = 0;
};

// Base of everything a handle can point at. Registers itself on construction; `retire`
// (called by the world when the target is destroyed) empties every handle at once, even
// though the memory lives on until the end-of-frame flush.
class Referable {
 public:
  Referable() : handle_(HandleTable::global().add(this)) {}
  Referable(const Referable&) = delete;
  Referable& operator=(const Referable&) = delete;
  virtual ~Referable() { retire(); }
  Handle handle() const { return handle_; }
  bool retired() const { return !handle_; }
  void retire() {
    if (handle_) HandleTable::global().remove(handle_);
    handle_ = {};
  }

 private:
  Handle handle_;
};

// A typed handle: reads as empty once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const Referable*>(target)->handle() : Handle{}) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return static_cast<T*>(HandleTable::global().get(handle_)); }
  T* operator->() const {
    T* t = get();
    assert(t && "dereferencing an empty Ref");
    return t;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool empty() const { return get() == nullptr; }
  Handle handle() const { return handle_; }
  void reset() { handle_ = {}; }
  // Two handles are equal when they name the same live target (both empty counts).
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  Handle handle_;
};

}  // namespace engine
