#pragma once
// Gates the hammer opens.
//
// PickHammer sits on a gate (with a RotationTween beside it). Whatever touches the gate
// schedules `hammeron` 3 s later and is logged ("<name>    <tag>"). When the toucher
// is tagged "opengate" (the hammer: a prop the hero knocks into the gate), the gate's
// tween swings it open, `hammeroff` is scheduled for the same moment as `hammeron`
// (after it, so the hammer ends hidden: it is used up) and "OPENgATEs" is logged.
// Other contacts with the gate bring a hidden hammer back 3 s later.
//
// RotationTween turns its object from where it stands to `openEulerAngles` (local,
// degrees) over `duration` seconds of game time, easing in and out, once `Play` is
// called (or at its first frame with `playOnStart`); the object's audio source, if it
// has one, sounds as it starts. Put the object's pivot on the
// hinge: a kinematic body on it swings the gate's colliders along and pushes what is in
// the way.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::world {

class RotationTween : public engine::Component {
  IH_COMPONENT(RotationTween)
 public:
  engine::Vec3 openEulerAngles{0, 90, 0};
  float duration = 1.2f;
  bool playOnStart = false;

  void onStart() override;
  void update() override;
  void Play();
  bool playing() const { return playing_; }
  bool finished() const { return finished_; }

 private:
  engine::Quat from_{1, 0, 0, 0};
  float elapsed_ = 0;
  bool playing_ = false;
  bool finished_ = false;
};

class PickHammer : public engine::Component {
  IH_COMPONENT(PickHammer)
 public:
  static constexpr float kDelay = 3;
  engine::Ref<engine::GameObject> Hammer;

  void onContactEnter(const engine::Contact& contact) override;
  void hammeron();
  void hammeroff();
};

}  // namespace game::world
