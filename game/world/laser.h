#pragma once
// The laser mine: a beam weapon and the switch that drives it.
//
// LaserBeam fires along its object's forward: a ray up to `range` on the `hitLayers`
// layers (names; none: what rays see by default). The first collider met takes the
// hit: the weapon pack's damage receiver takes `damage`, a shooting guard takes one
// hit (both by the combat components' names), and a dynamic body is shoved along the
// beam by `push` (an impulse). The beam shows for `beamTime` seconds as `beam` (an
// object with a mesh, stretched along its z from the muzzle to the hit), with `impact`
// switched on at the hit point, and the object's audio source sounds `shotSound`.
// `Fire` fires once; `automatic` fires every `fireInterval` seconds of game time.
//
// FireLaser_Mine: `startfirelaser` (bound to a button, trigger or event in the scene)
// switches automatic fire on the first time; every later call switches it off and fires
// a single beam.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::world {

class LaserBeam : public engine::Component {
  IH_COMPONENT(LaserBeam)
 public:
  bool automatic = false;
  float fireInterval = 0.6f;
  float range = 30;
  float damage = 25;
  float push = 6;
  float beamTime = 0.12f;
  float beamWidth = 0.06f;
  std::vector<std::string> hitLayers;
  engine::Ref<engine::GameObject> beam;
  engine::Ref<engine::GameObject> impact;
  engine::AssetRef<engine::AudioClip> shotSound;

  void onStart() override;
  void update() override;
  void Fire();
  void SetAutomatic(bool on);
  // Shots fired so far, and where the last one ended (the hit point or the end of range).
  int shots() const { return shots_; }
  engine::Vec3 lastEnd() const { return lastEnd_; }
  engine::GameObject* lastHit() const { return lastHit_.get(); }

 private:
  void showBeam(float length, bool hit);
  float cooldown_ = 0;
  float shown_ = 0;
  int shots_ = 0;
  engine::Vec3 lastEnd_{0};
  engine::Ref<engine::GameObject> lastHit_;
};

class FireLaser_Mine : public engine::Component {
  IH_COMPONENT(FireLaser_Mine)
 public:
  engine::Ref<LaserBeam> LaserBeams;
  int count = 0;

  void onStart() override { count = 0; }
  void startfirelaser();
};

}  // namespace game::world
