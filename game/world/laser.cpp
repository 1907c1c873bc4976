/*
 * Casts a straight ray, applies its effects to the first collider met and shows a beam object for
 * a short time. The update method runs two timers: one hides the visuals, the other calls Fire
 * while automatic fire is on. Fire records the end point and the object struck, has showBeam place
 * the visuals, and then sends out damage by component name and pushes the body. FireLaser_Mine
 * drives a LaserBeam through SetAutomatic and Fire alone.
 */
#include "game/world/laser.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/world/named_calls.h"

namespace game::world {

// ---- LaserBeam ----

void LaserBeam::describe(engine::TypeBuilder<LaserBeam>& t) {
  t.field("automatic", &LaserBeam::automatic)
      .field("fireInterval", &LaserBeam::fireInterval)
      .field("range", &LaserBeam::range)
      .field("damage", &LaserBeam::damage)
      .field("push", &LaserBeam::push)
      .field("beamTime", &LaserBeam::beamTime)
      .field("beamWidth", &LaserBeam::beamWidth)
      .field("hitLayers", &LaserBeam::hitLayers)
      .field("beam", &LaserBeam::beam)
      .field("impact", &LaserBeam::impact)
      .field("shotSound", &LaserBeam::shotSound)
      .op("Fire", &LaserBeam::Fire)
      .op("SetAutomatic", &LaserBeam::SetAutomatic);
}

void LaserBeam::onStart() {
  if (engine::GameObject* b = beam.get()) b->setActive(false);
  if (engine::GameObject* i = impact.get()) i->setActive(false);
}

void LaserBeam::SetAutomatic(bool on) {
  // Switching on what is already on leaves the running cooldown alone, so repeated calls do not
  // speed up the fire.
  if (on && !automatic) cooldown_ = 0;  // the first beam goes at once
  automatic = on;
}

void LaserBeam::update() {
  const float dt = world().time().deltaTime();
  // The hiding comes before the automatic shot, so a beam fired in this same frame is not switched
  // off by the timer of the one before it.
  if (shown_ > 0) {
    shown_ -= dt;
    if (shown_ <= 0) {
      if (engine::GameObject* b = beam.get()) b->setActive(false);
      if (engine::GameObject* i = impact.get()) i->setActive(false);
    }
  }
  if (!automatic) return;
  cooldown_ -= dt;
  if (cooldown_ <= 0) {
    Fire();
    // Adding the interval instead of assigning it carries the overshoot along: at 0.6 s, a
    // cooldown of -0.01 becomes 0.59, which keeps the average rate.
    cooldown_ += std::max(fireInterval, 0.02f);
    // After a frame longer than the interval the remaining debt is dropped, so missed shots are
    // not made up in a burst.
    if (cooldown_ < 0) cooldown_ = 0;
  }
}

void LaserBeam::Fire() {
  static const NamedOperation takeDamage("DamageReceiver", "TakeDamage");
  static const NamedOperation enemyHealth("ShooterHealth", "EnemyHealth");
  ++shots_;
  const engine::Transform& t = transform();
  const engine::Vec3 from = t.position(), along = t.forward();
  const uint32_t mask = layerMaskOf(hitLayers, engine::kDefaultRaycastMask);
  engine::RaycastHit hit;
  auto* physics = world().service<engine::PhysicsWorld>();
  const bool struck = physics && physics->raycast(from, along, range, hit, mask, engine::TriggerHits::Ignore);
  // showBeam reads lastEnd_ to place the impact, so it is set before that call.
  lastEnd_ = struck ? hit.point : from + along * range;
  lastHit_ = struck ? &hit.collider->object() : nullptr;
  showBeam(struck ? hit.distance : range, struck);
  if (auto* source = object().getComponent<engine::AudioSource>()) source->playOneShot(shotSound);
  if (!struck) return;
  engine::GameObject& target = hit.collider->object();
  // The damage call may end the target, so the second call goes ahead only if this handle still
  // finds it.
  engine::Ref<engine::GameObject> alive(&target);
  takeDamage.callOn(target, engine::Value::ofFloat(damage));
  if (alive) enemyHealth.callOn(target);
  if (engine::Rigidbody* body = hit.rigidbody(); body && !body->isKinematic)
    body->addForceAtPosition(along * push, hit.point, engine::ForceMode::Impulse);
}

void LaserBeam::showBeam(float length, bool hit) {
  shown_ = std::max(beamTime, 0.f);
  if (engine::GameObject* b = beam.get()) {
    // The beam object hangs from the muzzle: scale its length, centre it on the way.
    engine::Transform& bt = b->transform();
    // A hit at 10 m puts the centre at z = 5 with a z scale of 10, so a mesh one unit long and
    // centred on its origin spans the way from muzzle to hit.
    bt.setLocalPosition(engine::Vec3(0, 0, length * 0.5f));
    bt.setLocalScale(engine::Vec3(beamWidth, beamWidth, std::max(length, 0.01f)));
    b->setActive(true);
  }
  if (engine::GameObject* i = impact.get()) {
    i->setActive(hit);
    if (hit) i->transform().setPosition(lastEnd_);
  }
}

// ---- FireLaser_Mine ----

void FireLaser_Mine::describe(engine::TypeBuilder<FireLaser_Mine>& t) {
  t.field("LaserBeams", &FireLaser_Mine::LaserBeams)
      .field("count", &FireLaser_Mine::count)
      .op("startfirelaser", &FireLaser_Mine::startfirelaser);
}

void FireLaser_Mine::startfirelaser() {
  LaserBeam* weapon = LaserBeams.get();
  if (!weapon) return;
  if (count == 0) {
    weapon->SetAutomatic(true);
    count = 1;
  } else {
    weapon->SetAutomatic(false);
    weapon->Fire();
  }
}

}  // namespace game::world
