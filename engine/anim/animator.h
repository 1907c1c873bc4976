#pragma once
// Animator: runs a controller on an object and poses the figure it drives.
//
//   component Animator
//     controller = "hero"          # content/animators/hero.controller
//     avatar = "simplebody"        # content/figures/simplebody.figure: which body it drives
//     applyRootMotion = true
//   end
//
// The figure driven is the first Figure component at or below the animator's object
// whose avatar is the animator's avatar (one active in the hierarchy if there is one);
// with no avatar set, the first Figure found. setAvatar swaps bodies (a giant form)
// keeping the state machine and every parameter as they are. While no body is found, or
// the one found is hidden, the animator looks again every 30 steps (half a second at
// 60 frames a second; at once after setAvatar or its own re-enabling); meanwhile it
// runs without posing anything.
//
// Parameters are set and read by name, or by the id idOf(name) gives (stable across
// controllers). A name the controller lacks, or a parameter of another type,
// writes one warning per name and controller and changes nothing (reads give 0/false).
//
// The animation system advances every enabled Animator in the frame's animate phase
// (after update hooks, delayed calls and sequences; before lateUpdate): states move on
// and transitions are taken, root motion moves the object, the figure takes the pose,
// and then the events that fell due call their operation by name on this object's
// components (through World::callOperation, source "animation"). Which state counts as
// current during a cross-fade: the one being left (state_machine.h).
//
// Root motion, while `applyRootMotion` is on and the state in play has `motion`: the
// object moves forward by the state's speed (a blend's points blend it, `scale` may
// multiply it by a parameter) times the avatar's motion factor, and turns by its turn
// rate. A RootMotionSink service (anim.h), when the world has one, is offered the move
// first: physics-aware code moves a body there. Otherwise the transform is moved.
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/avatar.h"
#include "engine/anim/controller.h"
#include "engine/anim/state_machine.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine::anim {

class Figure;

class Animator : public Component {
  IH_COMPONENT(Animator)
 public:
  AssetRef<AnimatorController> controller;
  AssetRef<Avatar> avatar;
  bool applyRootMotion = true;

  // ---- parameters ----
  static int idOf(std::string_view name);  // the id of a parameter name (hash)
  void setFloat(std::string_view name, float value);
  // Critically damped toward `value`: settles within 1 % after about 3.3 × dampTime.
  void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
  float getFloat(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  // Set until a transition that tests it is taken (or resetTrigger).
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool hasParameter(std::string_view name) const;

  void setFloat(int id, float value);
  void setFloat(int id, float value, float dampTime, float deltaTime);
  float getFloat(int id) const;
  void setInteger(int id, int value);
  int getInteger(int id) const;
  void setBool(int id, bool value);
  bool getBool(int id) const;
  void setTrigger(int id);
  void resetTrigger(int id);

  // ---- states (layer 0 unless told) ----
  bool isState(std::string_view name, size_t layer = 0) const;
  bool hasTag(std::string_view tag, size_t layer = 0) const;
  const std::string& stateName(size_t layer = 0) const;
  const std::string& stateTag(size_t layer = 0) const;
  // Passes of the current state so far: 0.5 halfway through the first, 1.5 through the
  // second (a state that does not loop keeps counting while it holds its last pose).
  float normalizedTime(size_t layer = 0) const;
  // Seconds one pass of the current state takes at its speed.
  float stateLength(size_t layer = 0) const;
  bool inTransition(size_t layer = 0) const;
  // The state a cross-fade is entering ("" when none).
  const std::string& nextStateName(size_t layer = 0) const;
  // Cuts to a state by name at a normalised time, as a scripted scene may; false (and
  // one log line) when the layer has no such state.
  bool play(std::string_view state, float normalizedTime = 0, size_t layer = 0);

  // ---- controller and body ----
  // A new controller starts from its defaults.
  void setController(AssetRef<AnimatorController> c);
  // Drives another body; state and parameters stay.
  void setAvatar(AssetRef<Avatar> a);
  // The figure being driven now (found again when the last one went inactive).
  Figure* figure();
  void setApplyRootMotion(bool on) { applyRootMotion = on; }

  // One step of the animation phase (tests may call it; the system may leave the
  // figure's pose for later, see AnimationSystem).
  void step(float dt) { advance(dt, true); }
  const StateMachine& machine() const { return machine_; }

  void onCreate() override;
  void onStart() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AnimationSystem;
  struct Events;
  int param(uint32_t id, ParamType type, std::string_view name) const;
  void bindController() const;
  bool findFigure();
  void applyMotion(float dt);
  // States, root motion and events; the figure posed too when `pose`.
  void advance(float dt, bool pose);
  void poseNow();
  // Whether anything but pictures reads the figure's pose (see Figure::carriesThings).
  bool poseIsRead() const;

  // Bound again whenever `controller` was assigned directly (a scene sets it before
  // onCreate; code may set it any time), even from a const query.
  void syncController() const;
  mutable StateMachine machine_;
  mutable const AnimatorController* boundTo_ = nullptr;
  Ref<Component> figure_;
  Pose pose_;
  bool figureDirty_ = true;
  bool poseBehind_ = false;  // the figure shows an older pose than the state machine's
  int searchWait_ = 0;  // frames until a body that is missing or hidden is looked for again
};

}  // namespace engine::anim
