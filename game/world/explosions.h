#pragma once
// Explosions: the scene's explosion service and the area blast.
//
// Explosion_G_Controllers sits on the object tagged "GameController" (one per scene).
// Props and the car kick call it; it plays the explosion sound as a one-shot (volume
// 0.4) on the audio source of the object tagged "MainCamera" and spawns an effect:
//   onExplosiongenome(prop)     `explosion`, a copy of effect 0 at the prop
//   onExplosionCar(kicker, car) `explosioncar`, a copy of effect 1 at the car, and an
//                               impulse of kicker-forward x 20000 on the car's body
// Effects are copies of prefabs. The service does not remove them: an effect's
// MyExplosion removes itself after its blast, and the effect's own parts (flash, fire,
// smoke, debris) go with a DestroyAfter on the effect's root.
//
// MyExplosion: `ExplosionDelay` seconds after its first frame, the blast. Every collider
// on the `DetectLayer` layers within `Radius` of the centre (own position +
// `CenterOffset`), in the order the physics query gives them:
//   - the blast turns to face it horizontally (the turn decides the push direction);
//   - damage, the same at any distance: the weapon pack's receiver takes 25, a hit box
//     dies, a shooting guard takes a hit (by the combat components' names);
//   - push = falloff x `pushForce` along the blast's forward, up, or forward plus half
//     up (`forceDirection`); falloff runs from 1 at the centre to 0 at the rim;
//   - a kinematic car part (tagged "Trafficcarparts") is broken loose: a dynamic copy
//     takes the push and a spin and lives 5 s; the part itself is switched off;
//   - the collider's body takes the push and the spin (kinematic bodies do not move).
// Colliders of the hero (root tagged "Player") are passed over: it sets the blasts off
// by running into barrels and shrugs them off. Then the blast's object is destroyed. A collider at the centre, straight above or
// below it, or beyond the rim, and a radius of 0, give finite pushes that never point
// inwards.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace engine {
class Collider;
}

namespace game::world {

class Explosion_G_Controllers : public engine::Component {
  IH_COMPONENT(Explosion_G_Controllers)
 public:
  static constexpr float kVolume = 0.4f;
  static constexpr float kCarImpulse = 20000;
  std::vector<engine::PrefabRef> explosionparticles;  // 0: prop effect, 1: car effect
  engine::AssetRef<engine::AudioClip> explosion;
  engine::AssetRef<engine::AudioClip> explosioncar;

  // The service on the active object tagged "GameController", or nullptr.
  static Explosion_G_Controllers* find(engine::World& world);

  void onExplosiongenome(engine::GameObject* prop);
  // Two arguments: called from code (the kick), not by name.
  void onExplosionCar(engine::GameObject& kicker, engine::GameObject& car);

 private:
  void boom(const engine::AssetRef<engine::AudioClip>& clip, size_t effect, engine::Vec3 at);
};

class MyExplosion : public engine::Component {
  IH_COMPONENT(MyExplosion)
 public:
  enum class forceDirections : int32_t { Forward = 0, Up = 1, Forward_Up = 2 };
  static constexpr float kReceiverDamage = 25;
  static constexpr float kPartTorque = 200;
  static constexpr float kPartLifetime = 5;

  engine::Vec3 CenterOffset{0};
  float ExplosionDelay = 0;
  float Radius = 5;
  std::vector<std::string> DetectLayer;  // layer names; none: every layer
  float pushForce = 1000;
  forceDirections forceDirection = forceDirections::Forward_Up;

  void onStart() override;
  void Exlode();

  // Push strength at `distance` from the centre: 1 there, 0 at the rim and beyond.
  static float falloff(float distance, float radius);

 private:
  void reach(engine::Collider& collider, engine::Vec3 centre);
  std::vector<engine::Collider*> found_;
  std::vector<engine::Ref<engine::Collider>> reached_;
};

// Destroys its object `seconds` of game time after its first frame (effects that
// have played out).
class DestroyAfter : public engine::Component {
  IH_COMPONENT(DestroyAfter)
 public:
  float seconds = 4;
  void onStart() override;
};

}  // namespace game::world
