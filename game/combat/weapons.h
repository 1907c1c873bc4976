#pragma once
// The weapon pack: a projectile launcher, its pooled projectiles, and a damage
// receiver for things that are not characters (props, cars, crates).
//
// ProjectileLauncher sits on a gun. Guards only call Fire (every frame they like); the
// launcher keeps its own pace: at most `fireRate` shots a second, `magazine` shots and
// then `reloadTime` seconds of reload, each shot up to `spread` degrees off the aim.
// The aim is straight at `target` (plus `targetOffset`; unset, the object tagged
// "Player") while it is within 60 degrees of `muzzle`'s forward, else that forward. A shot shows `muzzleFlash` for `flashTime` and
// plays `fireSound` on the gun's AudioSource.
//
//   component ProjectileLauncher
//     projectile = "bullet_normal"    # prefab; its copies are "bullet_normal(Clone)"
//     muzzle = @"Guard/Gun/Muzzle"
//     target = @"Hero"
//     targetOffset = 0 0.1 0
//     fireRate = 3
//     magazine = 6
//     reloadTime = 1.5
//   end
//
// The projectiles are made once, `poolSize` copies when the launcher starts, and are
// parked out of play between shots (far below the world, asleep, tracer hidden), so a
// shot in steady play allocates nothing: no object is made, activated or destroyed.
// With every copy in flight the oldest is fired again. When the gun is destroyed its
// parked copies go with it; those in flight finish and go when they stop.
//
// Projectile sits on the projectile prefab's root: tag "Hit", a dynamic Rigidbody with
// no gravity, a small solid collider on layer "Projectiles" (which passes through the
// characters' body capsules to their hit boxes; content/physics.txt) and a
// damageGiver, which the hit boxes read. It flies straight at its launch speed; before
// each physics step it looks one step ahead along a ray and slows to land on what it
// would pass through, so fast shots do not tunnel through thin hit boxes. On its first
// contact it stops, bursts the launcher's impact effect there, hands its points to a
// DamageReceiver on what it hit, and parks. After `lifetime` seconds it parks anyway.
//
// DamageReceiver: hit points that TakeDamage lowers (blasts call it by name with 25;
// projectiles with their damageGiver's points). At 0: `destroyedEffect`, the
// `onDestroyed` bindings, and the object is switched off if `deactivateWhenDestroyed`.
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class ParticleSystem;
class Rigidbody;
}  // namespace engine

namespace game {

class ProjectileLauncher;

class Projectile : public engine::Component {
  IH_COMPONENT(Projectile)

 public:
  float lifetime = 1.5f;                   // seconds of flight before it parks
  engine::Ref<engine::GameObject> tracer;  // the streak shown while it flies

  void fixedUpdate() override;  // the look-ahead
  void update() override;       // age
  void onContactEnter(const engine::Contact& contact) override;

  bool flying() const { return flying_; }
  // Sends it from `position` along `direction` at `speed`, for `launcher`.
  void launch(ProjectileLauncher& launcher, engine::Vec3 position, engine::Vec3 direction, float speed);
  // Out of play at `spot`: still, hidden, asleep.
  void park(engine::Vec3 spot);
  void park() { park(parkSpot_); }

 private:
  engine::Rigidbody* body() const;
  engine::Ref<ProjectileLauncher> launcher_;
  engine::Vec3 parkSpot_{0, -500, 0};
  float age_ = 0;
  bool flying_ = false;
  bool launched_ = false;  // has had a launcher
};

class ProjectileLauncher : public engine::Component {
  IH_COMPONENT(ProjectileLauncher)

 public:
  engine::PrefabRef projectile;             // template of the shots
  engine::Ref<engine::GameObject> muzzle;   // shots leave here along its forward (own object if unset)
  engine::Ref<engine::GameObject> target;   // aimed at while ahead; unset: the "Player"-tagged object
  engine::Vec3 targetOffset{0};             // added to the target's position
  float fireRate = 3;                       // shots a second at most
  float spread = 2;                         // degrees off the aim at most
  float projectileSpeed = 40;               // m/s
  int magazine = 6;                         // shots between reloads; 0: never reloads
  float reloadTime = 1.5f;                  // seconds
  int poolSize = 8;                         // copies made at the start
  engine::Ref<engine::GameObject> muzzleFlash;  // shown for flashTime after each shot
  float flashTime = 0.06f;
  engine::AssetRef<engine::AudioClip> fireSound;    // on the gun's AudioSource
  engine::AssetRef<engine::AudioClip> reloadSound;
  engine::PrefabRef impactEffect;  // one copy with a ParticleSystem, burst at each impact
  int impactParticles = 14;
  int ammo = 0;          // shots left in the magazine
  bool reloading = false;

  void onStart() override;   // the pool, the impact effect, a full magazine
  void onDestroy() override; // the pool goes with the gun

  // A shot, if the pace, the magazine and the reload allow one now.
  void Fire();
  // Starts a reload (a full magazine after reloadTime).
  void Reload();
  void hideflash();

  // Bursts the impact effect at `point` (projectiles call it).
  void impact(engine::Vec3 point);
  int shotsFired() const { return shots_; }
  const std::vector<engine::Ref<Projectile>>& pool() const { return pool_; }

 private:
  Projectile* nextProjectile();
  engine::Vec3 aim(engine::Vec3 from);
  std::vector<engine::Ref<Projectile>> pool_;
  engine::Ref<engine::GameObject> impact_;
  size_t next_ = 0;
  double nextShot_ = 0;
  double reloadDone_ = 0;
  int shots_ = 0;
};

class DamageReceiver : public engine::Component {
  IH_COMPONENT(DamageReceiver)

 public:
  float hitPoints = 100;
  engine::PrefabRef destroyedEffect;                // spawned where it was, at 0
  std::vector<engine::CallBinding> onDestroyed;     // called once, at 0
  bool deactivateWhenDestroyed = true;

  void TakeDamage(float amount);
  bool destroyedByDamage() const { return done_; }

 private:
  bool done_ = false;
};

}  // namespace game
