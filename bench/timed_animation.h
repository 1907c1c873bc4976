#pragma once
// Times the animation phase alone, around the animation system the world would call:
// take that system out of the world and add this one in its place.
#include <chrono>

#include "engine/anim/anim.h"

namespace bench {

class TimedAnimation : public engine::System {
 public:
  explicit TimedAnimation(engine::anim::AnimationSystem& inner) : inner_(inner) {}
  void animate(engine::World& w, float dt) override {
    auto t0 = std::chrono::steady_clock::now();
    inner_.animate(w, dt);
    last = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }
  double last = 0;  // µs, the last frame's

 private:
  engine::anim::AnimationSystem& inner_;
};

}  // namespace bench
