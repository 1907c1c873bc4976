#pragma once
// Game time. One global scale: game time, delayed calls, sequence waits and fixed steps
// follow it; the unscaled clock does not.
#include <cstdint>

namespace engine {

class Time {
 public:
  float timeScale() const { return scale_; }
  // Negative scales are clamped to 0. Changes go to the event log.
  void setTimeScale(float s);

  float deltaTime() const { return delta_; }             // scaled, this frame
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float fixedDeltaTime() const { return fixedDelta_; }   // 0.02 s of game time
  void setFixedDeltaTime(float s) { fixedDelta_ = s; }
  double time() const { return time_; }                  // game seconds since start
  double unscaledTime() const { return unscaledTime_; }
  uint64_t frameCount() const { return frame_; }
  // A frame longer than this (a hitch, a debugger) counts as this long.
  float maximumDeltaTime() const { return maxDelta_; }
  void setMaximumDeltaTime(float s) { maxDelta_ = s; }
  // True while fixed-step hooks and the physics step run.
  bool inFixedStep() const { return inFixed_; }

 private:
  friend class World;
  float scale_ = 1;
  float delta_ = 0;
  float unscaledDelta_ = 0;
  float fixedDelta_ = 0.02f;
  float maxDelta_ = 1.f / 3.f;
  double time_ = 0;
  double unscaledTime_ = 0;
  double fixedAccumulator_ = 0;
  uint64_t frame_ = 0;
  bool inFixed_ = false;
};

}  // namespace engine
