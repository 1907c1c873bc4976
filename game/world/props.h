#pragma once
// Props the hero breaks: knocked-away crates, signs and trees, exploding barrels and gas
// tanks, the kick on traffic cars, and the tint of a wreck.
//
// Strikers are recognised by tag: "Hit" on the hero's striking volumes (and on the
// guards' fists and projectiles), "HammerJump" on anything else meant to knock props
// away. The hero's fists and feet named "RightHand" and "RightFoot" strike a tenth as
// hard as the rest ("LeftHand", the kick and punch reach, ...).
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/components.h"

namespace game::world {

// A prop that rests (kinematic) until a blow, then flies with a push that depends on the
// striker: 500 (50 for a prop tagged "tree"), 100 (10) from "RightHand" or "RightFoot".
// The push is the striker's up and forward axes times `force`, as plain forces over
// one physics step, and a spin about the striker's forward; the prop's own audio source
// sounds 0.1 s later. Every blow pushes again. Needs a Rigidbody and an AudioSource.
class ProbAI : public engine::Component {
  IH_COMPONENT(ProbAI)
 public:
  static constexpr float kStrong = 500, kWeak = 100, kTreeFactor = 0.1f;
  float force = 0;  // push strength of the next hit (set at the first frame and by each hit)

  void onStart() override;
  void onContactEnter(const engine::Contact& contact) override;
  void onTriggerEnter(engine::Collider& other) override;
  void play_Hit_Sound();

 private:
  void struckBy(engine::GameObject& striker);
};

// A barrel or gas tank: the hero running into it sets it off (the explosion service
// plays the sound and spawns the blast) and it is gone half a second later. Every hero
// contact within that half second sets it off again.
class GenomeCollisionDetector : public engine::Component {
  IH_COMPONENT(GenomeCollisionDetector)
 public:
  void onContactEnter(const engine::Contact& contact) override;
  void off_thisgameobject();
};

// On the hero's kicking limb (a trigger). A traffic car is the great-grandparent of the
// collider the limb meets: its parts sit three levels below the car's root, tagged
// "TrafficCar". A kick while the hero is in its straight mid-kick state throws the car
// (the explosion service) and switches it off 2 s later; anything else it meets is only
// logged ("<collider>-<candidate's tag>"). Only the last car is remembered: a second car
// kicked within 2 s takes `tempcar`, and both pending switch-offs hit it.
class Kickcollidercontrols : public engine::Component {
  IH_COMPONENT(Kickcollidercontrols)
 public:
  engine::Ref<engine::GameObject> tempcar;  // the last car kicked

  void onTriggerEnter(engine::Collider& other) override;
  void off_thisgameobject();

 private:
  // One kick meets several parts of a car in the same physics step; the car is thrown
  // once for them.
  double lastKickTime_ = -1;
};

// Blends one material of the object's mesh renderer toward `DestroyedColor` every frame
// once `Set_Destroyed_Color` was called: by a pulsing factor of up to 1/8 a frame, so it
// converges on the colour.
class Change_Color : public engine::Component {
  IH_COMPONENT(Change_Color)
 public:
  int materialIndex = 0;
  engine::Color DestroyedColor{0.08f, 0.07f, 0.06f, 1};
  bool isDestroy = false;

  void update() override;
  void Set_Destroyed_Color() { isDestroy = true; }

 private:
  engine::Ref<engine::MeshRenderer> renderer_;
};

// Calls `calls` when its own object is switched off (setActive(false) on this very
// object, as a blast does to a car part it breaks loose). Not when an ancestor is
// switched off or the scene goes: those leave the object's own flag alone.
class OnDeactivated : public engine::Component {
  IH_COMPONENT(OnDeactivated)
 public:
  std::vector<engine::CallBinding> calls;

  void onDisable() override;
};

// Calls `calls` when a collider whose object is tagged `tag` enters its trigger (a
// pressure plate starting a machine). Every entry calls again.
class TriggerCalls : public engine::Component {
  IH_COMPONENT(TriggerCalls)
 public:
  std::string tag = "Player";
  std::vector<engine::CallBinding> calls;

  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game::world
