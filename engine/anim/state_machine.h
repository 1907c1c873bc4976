#pragma once
// The running side of a controller: parameter values, each layer's current state and
// cross-fade, the events due, the pose and the root motion they make. The Animator
// component owns one; it knows nothing of objects, so tests can drive it directly.
//
// One advance (per frame, in this order, per layer):
//   1. normalised times move on: a state's time grows by dt × speed / length and keeps
//      growing past 1 (a looping state shows it modulo 1; one that does not loop holds
//      its last pose); during a cross-fade both states move on
//   2. events whose time was passed fire, once per pass (both states of a cross-fade)
//   3. a cross-fade whose duration has run out ends: its target becomes current
//   4. when no cross-fade runs, the first transition whose conditions hold is taken:
//      its triggers are consumed and a cross-fade (or, at duration 0, a cut) starts
//
// During a cross-fade the state being left still counts as current: its name, tag,
// normalised time and length are what the queries report, and no other transition is
// taken until the fade ends. `nextState` names the state being entered.
#include <array>
#include <memory>
#include <vector>

#include "engine/anim/controller.h"

namespace engine::anim {

struct ParamValue {
  float f = 0;
  int i = 0;
  bool b = false;       // bools and triggers
  float velocity = 0;   // damped floats
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void fire(const AnimEvent& event, const StateDef& state) = 0;
};

class StateMachine {
 public:
  static constexpr size_t kMaxLayers = 8;

  // Starts `controller` from its defaults: every parameter at its default value, every
  // layer in its default state at time 0.
  void bind(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }
  const std::shared_ptr<const AnimatorController>& controllerPtr() const { return controller_; }
  bool bound() const { return controller_ != nullptr; }

  ParamValue& value(int param) { return values_[size_t(param)]; }
  const ParamValue& value(int param) const { return values_[size_t(param)]; }

  void advance(float dt, EventSink* events);
  // Cuts layer `layer` to `state` at `normalizedTime` (a fade in progress is dropped).
  void play(size_t layer, int state, float normalizedTime);

  size_t layerCount() const { return layers_.size(); }
  const StateDef& currentState(size_t layer) const;
  // The state a cross-fade is entering, or null.
  const StateDef* nextState(size_t layer) const;
  bool inTransition(size_t layer) const { return layers_[layer].next >= 0; }
  // 0 at the start of a cross-fade, 1 at its end (0 when none runs).
  float transitionProgress(size_t layer) const;
  float normalizedTime(size_t layer) const { return layers_[layer].time; }
  // Seconds one pass of the current state takes at its speed.
  float stateLength(size_t layer) const;

  // The pose of all layers. No allocation.
  void evaluate(Pose& out) const;
  // Layer 0's root motion now: metres and degrees per second. False when no state in
  // play has motion (the object is then left alone).
  bool rootMotion(float& forward, float& turn) const;

 private:
  struct LayerPlay {
    int state = 0;
    float time = 0;
    bool fresh = true;      // entered this frame: events at 0 are still due
    int next = -1;
    float nextTime = 0;
    bool nextFresh = true;
    float fadeElapsed = 0;
    float fadeDuration = 0;
  };

  float lengthOf(const StateDef& s) const;
  void blendWeights(const StateDef& s, size_t& a, size_t& b, float& t) const;
  bool samplePose(const StateDef& s, float time, Pose& out) const;
  void moveOn(const LayerDef& def, int state, float& time, bool& fresh, float dt, EventSink* events);
  bool conditionsHold(const TransitionDef& t) const;
  bool exitReached(const TransitionDef& t, const StateDef& s, float before, float after) const;
  void take(LayerPlay& play, const TransitionDef& t);
  float motionOf(const StateDef& s, float& turn) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<ParamValue> values_;
  std::vector<LayerPlay> layers_;
  // Per layer and state: the transitions that can leave it, in priority order.
  std::vector<std::vector<std::vector<uint16_t>>> outgoing_;
};

}  // namespace engine::anim
