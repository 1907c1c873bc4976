/*
 * Plays explosion sounds, spawns effects and carries out area blasts. The scene service answers
 * direct calls through boom, which handles sound and effect for props and cars alike. A blast
 * waits out its delay, gathers the colliders around it once, and passes those still alive to
 * reach, which turns the blast, deals damage and then pushes what survived. It ends by signalling
 * the camera and destroying its own object.
 */
#include "game/world/explosions.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/world/named_calls.h"

namespace game::world {

namespace {

bool finite(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- Explosion_G_Controllers ----

void Explosion_G_Controllers::describe(engine::TypeBuilder<Explosion_G_Controllers>& t) {
  t.field("explosionparticles", &Explosion_G_Controllers::explosionparticles)
      .field("explosion", &Explosion_G_Controllers::explosion)
      .field("explosioncar", &Explosion_G_Controllers::explosioncar)
      .op("onExplosiongenome", &Explosion_G_Controllers::onExplosiongenome);
}

Explosion_G_Controllers* Explosion_G_Controllers::find(engine::World& world) {
  engine::GameObject* holder = world.findWithTag("GameController");
  return holder ? holder->getComponent<Explosion_G_Controllers>() : nullptr;
}

// Sound and effect do not depend on each other: without a camera or its audio source the effect
// still appears, and an index past the list or an empty entry only skips the effect.
void Explosion_G_Controllers::boom(const engine::AssetRef<engine::AudioClip>& clip, size_t effect, engine::Vec3 at) {
  if (engine::GameObject* camera = world().findWithTag("MainCamera"))
    if (auto* source = camera->getComponent<engine::AudioSource>()) source->playOneShot(clip, kVolume);
  if (effect < explosionparticles.size() && explosionparticles[effect])
    world().instantiate(*explosionparticles[effect].get(), at, engine::quatIdentity());
}

void Explosion_G_Controllers::onExplosiongenome(engine::GameObject* prop) {
  if (!prop) return;
  boom(explosion, 0, prop->transform().position());
}

void Explosion_G_Controllers::onExplosionCar(engine::GameObject& kicker, engine::GameObject& car) {
  boom(explosioncar, 1, car.transform().position());
  if (auto* body = car.getComponent<engine::Rigidbody>())
    body->addForce(kicker.transform().forward() * kCarImpulse, engine::ForceMode::Impulse);
}

// ---- MyExplosion ----

void MyExplosion::describe(engine::TypeBuilder<MyExplosion>& t) {
  t.field("CenterOffset", &MyExplosion::CenterOffset)
      .field("ExplosionDelay", &MyExplosion::ExplosionDelay)
      .field("Radius", &MyExplosion::Radius)
      .field("DetectLayer", &MyExplosion::DetectLayer)
      .field("pushForce", &MyExplosion::pushForce)
      .field("forceDirection", &MyExplosion::forceDirection, {"Forward", "Up", "Forward_Up"})
      .op("Exlode", &MyExplosion::Exlode);
}

void MyExplosion::onStart() {
  // Room for a street's worth of colliders, so the blast itself does not allocate.
  found_.reserve(256);
  reached_.reserve(256);
  // The blast is scheduled by the operation name bound in describe, so the two spellings must stay
  // the same.
  invoke("Exlode", ExplosionDelay);
}

// At distance 2 of radius 5 the result is 0.6. A large collider can touch the sphere while its
// object's position lies outside it; the clamp then gives 0 where the bare formula would go
// negative and pull inwards.
float MyExplosion::falloff(float distance, float radius) {
  if (!(radius > 0) || !std::isfinite(distance)) return 0;
  return std::clamp((radius - distance) / radius, 0.f, 1.f);
}

void MyExplosion::Exlode() {
  engine::Transform& own = transform();
  const engine::Vec3 centre = own.position() + CenterOffset;
  if (auto* physics = world().service<engine::PhysicsWorld>()) {
    // A negative Radius is queried as 0. The hits are listed before any damage or breaking, so
    // loose copies made during this blast are not reached by it.
    physics->overlapSphere(centre, std::max(Radius, 0.f), layerMaskOf(DetectLayer, engine::kAllLayers), found_);
    // Handles: a damage call may end a character and take its colliders with it.
    reached_.clear();
    for (engine::Collider* c : found_) reached_.emplace_back(c);
    // Each handle is tested just before use, since an earlier collider's damage may have destroyed
    // this one.
    for (const engine::Ref<engine::Collider>& c : reached_)
      if (c) reach(*c, centre);
  }
  // The view shakes, harder the nearer the camera, and dust rises at the blast
  // (CameraShake.Thump by name).
  if (engine::GameObject* cam = world().findWithTag("MainCamera"))
    cam->sendOperation("Thump", engine::Value::ofObject(&object()));
  world().destroy(&object());
}

void MyExplosion::reach(engine::Collider& collider, engine::Vec3 centre) {
  engine::GameObject& target = collider.object();
  // The hero carries hit boxes like a guard's; its own blasts (it sets them off by
  // running into barrels) must not end it.
  if (target.root()->compareTag("Player")) return;
  engine::Transform& own = transform();
  const engine::Vec3 at = target.transform().position();
  const float distance = glm::length(at - centre);

  // Face it across the ground. Straight above, below or at the centre there is no
  // such direction: the blast keeps its last turn.
  engine::Vec3 across = engine::Vec3(at.x, own.position().y, at.z) - own.position();
  // The turn has to come before the push, which reads the blast's forward and up. The length test
  // keeps a zero vector out of normalize, which would give values that are not numbers.
  if (glm::dot(across, across) > 1e-8f) own.setRotation(engine::quatLookRotation(glm::normalize(across)));

  // Damage may destroy the target, so neither it nor its collider may be touched after this check
  // fails.
  engine::Ref<engine::GameObject> alive(&target);
  blastDamage(target, kReceiverDamage);
  if (!alive) return;

  // With distance 2, Radius 5 and pushForce 1000, strength is 600; Forward_Up then pushes 600
  // forward and 300 up.
  const float strength = falloff(distance, Radius) * pushForce;
  engine::Vec3 push(0);
  switch (forceDirection) {
    case forceDirections::Forward: push = own.forward() * strength; break;
    case forceDirections::Up: push = own.up() * strength; break;
    case forceDirections::Forward_Up: push = own.forward() * strength + own.up() * strength * 0.5f; break;
  }
  if (!finite(push)) push = engine::Vec3(0);
  const engine::Vec3 spin = collider.transform().forward() * kPartTorque;

  auto* ownBody = target.getComponent<engine::Rigidbody>();
  // Only a body on the target object itself counts here, unlike the attached body used further
  // down. The part must still be kinematic, so one already loose is just pushed.
  if (ownBody && ownBody->isKinematic && target.compareTag("Trafficcarparts")) {
    engine::Transform& part = target.transform();
    // Copied before the original is switched off, so the copy starts from the part while it is
    // still active, in the same place and at the same angle.
    if (engine::GameObject* loose = world().instantiate(target, part.position(), part.rotation())) {
      if (auto* body = loose->getComponent<engine::Rigidbody>()) {
        body->setKinematic(false);
        body->addForce(push);
        body->addRelativeTorque(spin);
      }
      world().destroy(loose, kPartLifetime);
    }
    target.setActive(false);
  }
  if (engine::Rigidbody* body = collider.attachedRigidbody()) {
    body->addForce(push);
    body->addRelativeTorque(spin);
  }
}

// ---- DestroyAfter ----

void DestroyAfter::describe(engine::TypeBuilder<DestroyAfter>& t) { t.field("seconds", &DestroyAfter::seconds); }

// A negative delay is treated as 0.
void DestroyAfter::onStart() { world().destroy(&object(), std::max(seconds, 0.f)); }

}  // namespace game::world
