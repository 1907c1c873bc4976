/*
 * Fires pooled shots and settles what they hit. Fire checks reload, magazine and pace, takes a
 * Projectile from the pool, and launch puts it in flight; the projectile's fixedUpdate shortens a
 * step that would overshoot a surface, and onContactEnter or the age check in update parks it
 * again. The flying_ flag ties this together: nextProjectile picks by it and the projectile's
 * hooks do nothing without it. A contact passes damageGiver points to a DamageReceiver, which runs
 * its destruction once.
 */
#include "game/combat/weapons.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "game/combat/damage_giver.h"
#include "game/mission/mission_common.h"

namespace game {
using namespace engine;

// ---- Projectile -------------------------------------------------------------------------

void Projectile::describe(TypeBuilder<Projectile>& t) {
  t.field("lifetime", &Projectile::lifetime).field("tracer", &Projectile::tracer);
}

Rigidbody* Projectile::body() const { return object().getComponent<Rigidbody>(); }

void Projectile::launch(ProjectileLauncher& launcher, Vec3 position, Vec3 direction, float speed) {
  launcher_ = &launcher;
  // Together with launcher_ this tells park a lost gun from a copy that has not been fired yet,
  // which also has no launcher and must survive its first park in onStart.
  launched_ = true;
  transform().setPositionAndRotation(position, quatLookRotation(direction));
  if (Rigidbody* b = body()) {
    b->setAngularVelocity(Vec3(0));
    b->setVelocity(direction * speed);
  }
  if (GameObject* t = tracer.get()) t->setActive(true);
  age_ = 0;
  flying_ = true;
}

void Projectile::park(Vec3 spot) {
  // A shot still flying when its gun went (a defeated shooter's) is not needed again.
  if (launched_ && !launcher_) {
    world().destroy(&object());
    return;
  }
  parkSpot_ = spot;
  flying_ = false;
  if (GameObject* t = tracer.get()) t->setActive(false);
  transform().setPosition(spot);
  if (Rigidbody* b = body()) {
    b->setVelocity(Vec3(0));
    b->setAngularVelocity(Vec3(0));
    b->sleep();
  }
}

void Projectile::fixedUpdate() {
  if (!flying_) return;
  Rigidbody* b = body();
  auto* physics = world().service<PhysicsWorld>();
  if (!b || !physics) return;
  Vec3 v = b->velocity();
  float speed = glm::length(v);
  if (speed < 1e-3f) return;
  // Whatever this step would carry us through, we land on instead: the contact that
  // follows is the hit. Triggers are passed (they report us anyway).
  float step = speed * world().time().fixedDeltaTime();
  Vec3 dir = v / speed;
  RaycastHit hit;
  // The ray tests the layers this object's own layer collides with, so the shot does not slow down
  // for things it would pass through.
  uint32_t mask = physics->collisionMatrix().row(object().layer());
  // At 40 m/s and a 0.02 s step the ray is 0.8 m long; a surface 0.3 m ahead gives 0.3 / 0.02 = 15
  // m/s, which ends the step at the surface.
  if (physics->raycast(transform().position(), dir, step, hit, mask, TriggerHits::Ignore))
    b->setVelocity(dir * (hit.distance / world().time().fixedDeltaTime()));
}

void Projectile::update() {
  if (!flying_) return;
  age_ += world().time().deltaTime();
  if (age_ >= lifetime) park();
}

void Projectile::onContactEnter(const Contact& contact) {
  // Parking clears flying_, so of several contacts reported for one shot the first alone does
  // damage.
  if (!flying_) return;
  if (ProjectileLauncher* l = launcher_.get()) l->impact(contact.point);
  GameObject& other = contact.otherObject();
  DamageReceiver* receiver = other.getComponent<DamageReceiver>();
  // The collider may sit on a child of the body, so the receiver is also sought on the object that
  // holds the rigidbody.
  if (!receiver && contact.rigidbody) receiver = contact.rigidbody->object().getComponent<DamageReceiver>();
  if (receiver)
    if (auto* giver = object().getComponent<damageGiver>()) receiver->TakeDamage(float(giver->DamageToGive));
  park();
}

// ---- ProjectileLauncher -------------------------------------------------------------------

void ProjectileLauncher::describe(TypeBuilder<ProjectileLauncher>& t) {
  t.field("projectile", &ProjectileLauncher::projectile)
      .field("muzzle", &ProjectileLauncher::muzzle)
      .field("target", &ProjectileLauncher::target)
      .field("targetOffset", &ProjectileLauncher::targetOffset)
      .field("fireRate", &ProjectileLauncher::fireRate)
      .field("spread", &ProjectileLauncher::spread)
      .field("projectileSpeed", &ProjectileLauncher::projectileSpeed)
      .field("magazine", &ProjectileLauncher::magazine)
      .field("reloadTime", &ProjectileLauncher::reloadTime)
      .field("poolSize", &ProjectileLauncher::poolSize)
      .field("muzzleFlash", &ProjectileLauncher::muzzleFlash)
      .field("flashTime", &ProjectileLauncher::flashTime)
      .field("fireSound", &ProjectileLauncher::fireSound)
      .field("reloadSound", &ProjectileLauncher::reloadSound)
      .field("impactEffect", &ProjectileLauncher::impactEffect)
      .field("impactParticles", &ProjectileLauncher::impactParticles)
      .field("ammo", &ProjectileLauncher::ammo)
      .field("reloading", &ProjectileLauncher::reloading)
      .op("Fire", &ProjectileLauncher::Fire)
      .op("Reload", &ProjectileLauncher::Reload)
      .op("hideflash", &ProjectileLauncher::hideflash);
}

namespace {

// Parked projectiles wait far below the world, a metre apart, so they never meet.
Vec3 parkingSpot() {
  // The counter is shared by all launchers and fills a 200 by 200 grid: i = 0 gives x -100, z -100
  // and i = 201 gives x -99, z -99. After 40000 spots it starts over.
  static uint32_t next = 0;
  uint32_t i = next++ % 40000;
  return Vec3(float(i % 200) - 100, -500, float(i / 200) - 100);
}

}  // namespace

void ProjectileLauncher::onStart() {
  ammo = magazine;
  if (const Prefab* p = projectile.get()) {
    // A negative poolSize would turn into a huge size_t; held at 0 it reserves nothing, and the
    // loop makes no copies.
    pool_.reserve(size_t(std::max(poolSize, 0)));
    for (int i = 0; i < poolSize; ++i) {
      Vec3 spot = parkingSpot();
      GameObject* copy = world().instantiate(*p, spot, quatIdentity());
      if (!copy) break;
      auto* shot = copy->getComponent<Projectile>();
      if (!shot) {
        logLine("ProjectileLauncher on '", object().path(), "': projectile '", p->root.name, "' has no Projectile");
        world().destroy(copy);
        break;
      }
      shot->park(spot);
      pool_.push_back(shot);
    }
  }
  if (const Prefab* fx = impactEffect.get()) impact_ = world().instantiate(*fx, parkingSpot(), quatIdentity());
  if (GameObject* flash = muzzleFlash.get()) flash->setActive(false);
}

void ProjectileLauncher::onDestroy() {
  // Shots in flight finish their flight and go when they park.
  for (const Ref<Projectile>& p : pool_)
    if (Projectile* shot = p.get(); shot && !shot->flying()) world().destroy(&shot->object());
  if (GameObject* fx = impact_.get()) world().destroy(fx);
}

Projectile* ProjectileLauncher::nextProjectile() {
  // The next parked copy in turn; with all in flight, the one fired longest ago.
  for (size_t k = 0; k < pool_.size(); ++k) {
    // next_ may equal the pool size after the last slot; the remainder brings it back, 8 % 8 = 0
    // with eight copies.
    size_t i = (next_ + k) % pool_.size();
    Projectile* p = pool_[i].get();
    if (p && !p->flying()) {
      next_ = i + 1;
      return p;
    }
  }
  if (pool_.empty()) return nullptr;
  size_t i = next_ % pool_.size();
  next_ = i + 1;
  return pool_[i].get();
}

Vec3 ProjectileLauncher::aim(Vec3 from) {
  const Transform& m = muzzle ? muzzle->transform() : transform();
  Vec3 forward = m.forward();
  if (!target) target = world().findWithTag("Player");
  if (const GameObject* t = target.get()) {
    Vec3 to = t->transform().position() + targetOffset - from;
    float d = glm::length(to);
    // The dot product of unit vectors is the cosine of the angle between them, and 0.5 is the
    // cosine of 60 degrees. The length test comes first to keep the division off zero.
    if (d > 0.01f && glm::dot(to / d, forward) > 0.5f) return to / d;
  }
  return forward;
}

void ProjectileLauncher::Fire() {
  double now = world().time().time();
  // The reload ends on the first Fire call after its time, not on a timer, so reloading stays true
  // while nobody fires.
  if (reloading) {
    if (now < reloadDone_) return;
    reloading = false;
    ammo = magazine;
  }
  if (magazine > 0 && ammo <= 0) {
    Reload();
    return;
  }
  if (now < nextShot_) return;
  Projectile* shot = nextProjectile();
  if (!shot) return;
  // Held down, shots keep the exact rate whatever the frame times; after a pause the
  // count starts again from now.
  double interval = fireRate > 0 ? 1.0 / fireRate : 0.0;
  // At 4 shots a second the interval is 0.25 s. Due at 10.00 and fired at 10.02, the next shot is
  // due at 10.25; fired at 12.00 instead, it is due at 12.25.
  nextShot_ = (now - nextShot_ < interval ? nextShot_ : now) + interval;

  const Transform& m = muzzle ? muzzle->transform() : transform();
  Vec3 from = m.position();
  Vec3 dir = aim(from);
  if (spread > 0) {
    // Uniform over the cone's disc of directions.
    Random& r = world().random();
    // The helper axis switches to x when the aim is close to vertical, because crossing nearly
    // parallel vectors gives a length near zero that cannot be normalized.
    Vec3 side = glm::normalize(glm::cross(dir, std::fabs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0)));
    Vec3 up = glm::cross(dir, side);
    float phi = 2 * kPi * r.value();
    // The square root evens out the density: a value of 0.25 gives half the spread, and the inner
    // half of the radius holds a quarter of the disc's area.
    float theta = spread * kDeg2Rad * std::sqrt(r.value());
    dir = glm::normalize(dir * std::cos(theta) + (side * std::cos(phi) + up * std::sin(phi)) * std::sin(theta));
  }
  shot->launch(*this, from, dir, projectileSpeed);
  ++shots_;
  if (GameObject* flash = muzzleFlash.get()) {
    flash->setActive(true);
    invoke("hideflash", flashTime);
  }
  mission::playOnOwnSource(*this, fireSound);
  if (magazine > 0 && --ammo <= 0) Reload();
}

void ProjectileLauncher::Reload() {
  if (reloading) return;
  reloading = true;
  reloadDone_ = world().time().time() + reloadTime;
  mission::playOnOwnSource(*this, reloadSound);
}

void ProjectileLauncher::hideflash() {
  if (GameObject* flash = muzzleFlash.get()) flash->setActive(false);
}

void ProjectileLauncher::impact(Vec3 point) {
  GameObject* fx = impact_.get();
  if (!fx) return;
  fx->transform().setPosition(point);
  if (auto* particles = fx->getComponent<ParticleSystem>()) particles->emit(impactParticles);
}

// ---- DamageReceiver -----------------------------------------------------------------------

void DamageReceiver::describe(TypeBuilder<DamageReceiver>& t) {
  t.field("hitPoints", &DamageReceiver::hitPoints)
      .field("destroyedEffect", &DamageReceiver::destroyedEffect)
      .field("onDestroyed", &DamageReceiver::onDestroyed)
      .field("deactivateWhenDestroyed", &DamageReceiver::deactivateWhenDestroyed)
      .op("TakeDamage", &DamageReceiver::TakeDamage);
}

void DamageReceiver::TakeDamage(float amount) {
  if (done_) return;
  hitPoints -= amount;
  if (hitPoints > 0) return;
  // Set before the effect and the bindings, so damage they cause to this object in turn is
  // ignored.
  done_ = true;
  if (const Prefab* fx = destroyedEffect.get())
    world().instantiate(*fx, transform().position(), transform().rotation());
  for (const CallBinding& b : onDestroyed) world().callBinding(b, "onDestroyed");
  if (deactivateWhenDestroyed) object().setActive(false);
}

}  // namespace game
