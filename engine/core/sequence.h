#pragma once
// Timed sequences: a component's operation written as a C++20 coroutine.
//
//   Sequence GameManager::Blink() {
//     panel->setActive(true);
//     co_await wait(0.5f);        // game seconds; stands still at time scale 0
//     panel->setActive(false);
//     co_await nextFrame();
//   }
//
// A started sequence runs at once up to its first wait. It belongs to the component
// that started it and dies with it (or with `stopAllSequences`, or a scene switch);
// locals of a dead sequence are destroyed, the rest of its body never runs.
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind : unsigned char { None, Seconds, RealSeconds, Frames };

class Sequence {
 public:
  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    float waitAmount = 0;  // seconds, or frames
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() { reset(); }

  // Hands the coroutine to the scheduler.
  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return bool(h_); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

struct WaitAwaiter {
  WaitKind kind;
  float amount;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().waitKind = kind;
    h.promise().waitAmount = amount;
  }
  void await_resume() const noexcept {}
};

// Waits `seconds` of game time (scaled).
inline WaitAwaiter wait(float seconds) { return {WaitKind::Seconds, seconds}; }
// Waits `seconds` of unscaled time: runs on at time scale 0.
inline WaitAwaiter waitRealtime(float seconds) { return {WaitKind::RealSeconds, seconds}; }
// Resumes on the next frame.
inline WaitAwaiter nextFrame() { return {WaitKind::Frames, 1}; }

}  // namespace engine
