/*
 * Drives three kinds of guard, one update per frame. The two chasing kinds measure the distance to
 * the hero, switch the patrol walker off or on with handOver, head for him with chase, and attack
 * once within stopping distance; the stationary kind turns and shoots inside a fixed radius. Shots
 * go through fire to the gun's ProjectileLauncher, which may be asked on many frames in a row
 * since it keeps its own pace. The armed guards' Die sets dead, which update and LaunchWeapon
 * check, and reportDefeat counts the loss once.
 */
#include "game/enemies/guards.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/combat/weapons.h"
#include "game/enemies/walkers.h"
#include "game/mission/objectives.h"

namespace game::enemies {

using engine::GameObject;
using engine::Vec3;

namespace {

constexpr float kShootRadius = 20;  // both armed guards turn to the hero within this

float heading(const engine::Transform& t) { return t.eulerAngles().y; }

// Turns `self` about the vertical axis to look at `target` at its own height.
void faceFlat(engine::Transform& self, Vec3 target) {
  Vec3 at = self.position();
  Vec3 d(target.x - at.x, 0, target.z - at.z);
  // The limit is the square of 0.1 mm: on the target's own spot there is no direction to
  // normalize, so the old heading stays.
  if (glm::dot(d, d) < 1e-8f) return;
  self.setRotation(engine::quatLookRotation(glm::normalize(d)));
}

// The agent's velocity over its speed: 0 for an agent that may not move at all.
float speedFraction(const engine::NavMeshAgent& agent) {
  return agent.speed > 0 ? glm::length(agent.velocity()) / agent.speed : 0.f;
}

// Chases `hero`, `distance` away: the agent on, at `stop` metres, heading for him. A
// guard standing in reach asks for no new path: the crowd would plan one every frame
// and inch it into the hero.
void chase(engine::NavMeshAgent* agent, engine::anim::Animator* anim, float stop, Vec3 hero, float distance) {
  if (!agent) return;
  if (!agent->enabled()) agent->setEnabled(true);
  agent->stoppingDistance = stop;
  // An agent still on a path keeps getting the hero's new position until the path ends; within
  // stop and without a path it gets none. With stop 2, a hero stepping from 1.8 m to 2.3 m starts
  // the chase again.
  if (distance > stop || agent->hasPath()) agent->setDestination(hero);
  if (anim) anim->setFloat("speed", speedFraction(*agent));
}

// The patrol hand-over: the walker stops inside the follow distance, walks outside it,
// and is left alone exactly on it.
void handOver(NavMeshMovementPoints* walker, float distance, float followDistance) {
  if (!walker) return;
  if (distance < followDistance) walker->canMove = false;
  else if (distance > followDistance) walker->canMove = true;
}

void fire(GameObject* gun) {
  // Destroyed objects are turned away because EnemyShoot has calls waiting for up to a second, and
  // its gun may go in the meantime.
  if (!gun || gun->destroyed()) return;
  if (auto* launcher = gun->getComponent<game::ProjectileLauncher>()) launcher->Fire();
}

// A gun placed without a target aims at the guard's: the hero's chest while he is
// ahead of the muzzle.
void aimAt(GameObject* gun, const engine::Ref<GameObject>& hero) {
  auto* launcher = gun ? gun->getComponent<game::ProjectileLauncher>() : nullptr;
  if (!launcher || launcher->target || !hero) return;
  launcher->target = hero;
  launcher->targetOffset = Vec3(0, 0.3f, 0);
}

// Scene data names the hero; a guard placed without one takes the object tagged
// "Player" on its first frame.
void findHero(engine::Component& guard, engine::Ref<GameObject>& target) {
  if (!target) target = guard.world().findWithTag("Player");
}

void reportDefeat(engine::Component& guard, bool& reported, const std::vector<engine::CallBinding>& onDefeated) {
  if (reported) return;
  // Raised before the calls, so a binding that leads back to Die does not count the guard twice.
  reported = true;
  if (auto* o = ObjectiveHandler_ZI3::get()) o->EnemyKilled();
  for (const auto& b : onDefeated) guard.world().callBinding(b, "defeat");
}

}  // namespace

// ---- armed chaser ---------------------------------------------------------------------------

void ShooterControler::onStart() {
  findHero(*this, Target);
  animator = object().getComponent<engine::anim::Animator>();
  walker_ = object().getComponent<NavMeshMovementPoints>();
  aimAt(Weaponshoot.get(), Target);
  YPrevAngle = heading(transform());
}

void ShooterControler::update() {
  GameObject* hero = Target.get();
  if (!hero) return;
  const Vec3 heroAt = hero->transform().position();
  distance = glm::distance(transform().position(), heroAt);
  if (dead) return;
  handOver(walker_.get(), distance, max_followdistance);
  engine::NavMeshAgent* agent = navAgent.get();
  engine::anim::Animator* anim = animator.get();
  // chase must come before the canPunch test, which reads the stopping distance that chase writes
  // to the agent.
  if (distance < max_followdistance) chase(agent, anim, stopdistance, heroAt, distance);

  canPunch = distance <= (agent ? agent->stoppingDistance : stopdistance);
  GameObject* gun = Weaponshoot.get();
  if (GameObject* holder = gun ? gun->parent() : nullptr; holder && holder->activeSelf() != canPunch)
    holder->setActive(canPunch);
  if (anim) anim->setBool("canPunch", canPunch);

  const float now = heading(transform());
  // The turn since the end of the last update, taken the short way round: from 350 to 10 degrees
  // it is 20, not -340.
  m_Yaw = engine::deltaAngle(YPrevAngle, now);
  if (anim) anim->setFloat("yaw", m_Yaw);

  if (canPunch) {
    // In reach, each frame past 60% of this state asks for a shot; the launcher's fire rate
    // decides how many come out.
    if (anim && anim->isState("OfficerGun") && anim->normalizedTime() > 0.6f) LaunchWeapon();
    if (distance < kShootRadius) faceFlat(transform(), heroAt);
    // rate counts seconds in reach since the last trigger. It stands still while the hero is away
    // and goes on from there, so a guard may raise the trigger soon after he returns.
    if (rate > firerate) {
      if (anim) anim->setTrigger("Fire");
      rate = 0;
    } else {
      rate += world().time().deltaTime();
    }
  }
  // Read again after faceFlat, so the snap toward the hero does not appear as yaw in the next
  // frame.
  YPrevAngle = heading(transform());
}

void ShooterControler::LaunchWeapon() {
  if (!dead) fire(Weaponshoot.get());
}

void ShooterControler::onHit() {
  if (auto* a = animator.get()) a->setTrigger("Hit");
}

void ShooterControler::Die() {
  // From here on update returns right after measuring the distance, so it does not turn the gun
  // holder or the agent on again.
  dead = true;
  if (auto* a = animator.get()) a->setTrigger("Dead");
  if (GameObject* gun = Weaponshoot.get(); gun && gun->parent()) gun->parent()->setActive(false);
  // Fallen, it walks no further: the chase left the agent heading for the hero.
  if (auto* agent = navAgent.get()) agent->setEnabled(false);
  invoke("offthis_obj", 5);
  reportDefeat(*this, reported_, onDefeated);
}

void ShooterControler::offthis_obj() { object().setActive(false); }

// ShooterHealth runs onHit and Die by these strings, and scene data fills the fields by them, so a
// rename here breaks both without a compile error.
void ShooterControler::describe(engine::TypeBuilder<ShooterControler>& t) {
  t.field("Target", &ShooterControler::Target)
      .field("animator", &ShooterControler::animator)
      .field("Weaponshoot", &ShooterControler::Weaponshoot)
      .field("dead", &ShooterControler::dead)
      .field("max_followdistance", &ShooterControler::max_followdistance)
      .field("firerate", &ShooterControler::firerate)
      .field("stopdistance", &ShooterControler::stopdistance)
      .field("navAgent", &ShooterControler::navAgent)
      .field("canPunch", &ShooterControler::canPunch)
      .field("distance", &ShooterControler::distance)
      .field("m_Yaw", &ShooterControler::m_Yaw)
      .field("YPrevAngle", &ShooterControler::YPrevAngle)
      .field("rate", &ShooterControler::rate)
      .field("onDefeated", &ShooterControler::onDefeated)
      .op("LaunchWeapon", &ShooterControler::LaunchWeapon)
      .op("onHit", &ShooterControler::onHit)
      .op("Die", &ShooterControler::Die)
      .op("offthis_obj", &ShooterControler::offthis_obj);
}

// ---- stationary shooter ----------------------------------------------------------------------

void EnemyShoot::onStart() {
  findHero(*this, Target);
  // Target must be found first, because aimAt copies it and skips the launcher when it is empty.
  for (const auto& gun : WeaponLists) aimAt(gun.get(), Target);
}

void EnemyShoot::update() {
  GameObject* hero = Target.get();
  if (!hero || dead) return;
  const Vec3 heroAt = hero->transform().position();
  // This stops new calls, not those already queued: a hero who runs out of range is shot at for up
  // to another second.
  if (glm::distance(transform().position(), heroAt) >= kShootRadius) return;
  if (auto* a = anim.get()) a->setBool("Shoot", true);
  faceFlat(transform(), heroAt);
  // Only frames that moved game time: under a pause the calls would pile up and all
  // fire together on resume.
  if (world().time().deltaTime() > 0) invoke("LaunchWeapon", 1);
}

void EnemyShoot::LaunchWeapon() {
  // Queued calls can outlive the guard, and CurrentWeapon is a plain data field, so both are
  // checked here and not where the call is queued.
  if (dead || CurrentWeapon < 0 || CurrentWeapon >= int(WeaponLists.size())) return;
  fire(WeaponLists[size_t(CurrentWeapon)].get());
}

void EnemyShoot::onHit() {
  if (auto* a = anim.get()) a->setTrigger("Hit");
}

void EnemyShoot::Die() {
  dead = true;
  if (auto* a = anim.get()) a->setTrigger("Dead");
  if (GameObject* gun = shoot.get()) world().destroy(gun);
  invoke("offthis_obj", 5);
  reportDefeat(*this, reported_, onDefeated);
}

void EnemyShoot::offthis_obj() { object().setActive(false); }

void EnemyShoot::describe(engine::TypeBuilder<EnemyShoot>& t) {
  t.field("Target", &EnemyShoot::Target)
      .field("anim", &EnemyShoot::anim)
      .field("shoot", &EnemyShoot::shoot)
      .field("WeaponLists", &EnemyShoot::WeaponLists)
      .field("CurrentWeapon", &EnemyShoot::CurrentWeapon)
      .field("dead", &EnemyShoot::dead)
      .field("onDefeated", &EnemyShoot::onDefeated)
      .op("LaunchWeapon", &EnemyShoot::LaunchWeapon)
      .op("onHit", &EnemyShoot::onHit)
      .op("Die", &EnemyShoot::Die)
      .op("offthis_obj", &EnemyShoot::offthis_obj);
}

// ---- brawler --------------------------------------------------------------------------------

void FightingPed::onStart() {
  findHero(*this, Target);
  body = object().getComponent<engine::Rigidbody>();
  animator = object().getComponent<engine::anim::Animator>();
  walker_ = object().getComponent<NavMeshMovementPoints>();
  checkplayerinrange = true;
  effectonetime = true;
  re_offcollider();  // the fists are scene colliders: off until a punch
  YPrevAngle = heading(transform());
}

void FightingPed::update() {
  GameObject* hero = Target.get();
  if (!hero) return;
  const Vec3 heroAt = hero->transform().position();
  distance = glm::distance(transform().position(), heroAt);
  engine::NavMeshAgent* agent = navAgent.get();
  engine::anim::Animator* anim = animator.get();
  if (!dead) handOver(walker_.get(), distance, max_followdistance);
  // dead can be set from outside as a field, so the agent is stopped here, on the first update
  // that sees it; once disabled it is left alone.
  if (dead) {
    if (agent && agent->enabled()) {
      agent->stop();
      agent->setEnabled(false);
    }
    YPrevAngle = heading(transform());
    return;
  }
  if (distance < max_followdistance) chase(agent, anim, 2, heroAt, distance);

  // The 2 m here must match the stop distance given to chase, so that a guard without an agent has
  // the same reach.
  canPunch = distance <= (agent ? agent->stoppingDistance : 2.f);
  if (canPunch) UpdateRotation();
  if (anim) anim->setBool("canPunch", canPunch);

  const float now = heading(transform());
  m_Yaw = engine::deltaAngle(YPrevAngle, now);
  if (anim) anim->setFloat("yaw", m_Yaw);

  if (canPunch) {
    // The timer only arms the punch, which starts once the animator is in "Firststate". The timer
    // keeps running meanwhile, but a second expiry adds nothing, since punch is a flag and not a
    // count.
    if (rate > punchRate) {
      rate = 0;
      punch = true;
    } else {
      rate += world().time().deltaTime();
    }
    if (punch && anim && anim->isState("Firststate")) {
      temphitnumber = world().random().range(1, 4);
      anim->setInteger("hitnumber", temphitnumber);
      // The fist colliders stay on for 1.5 s, longer than the 0.4 s for which the animator sees a
      // nonzero hitnumber.
      for (auto& fist : enemycol)
        if (auto* c = fist.get()) c->setEnabled(true);
      invoke("numbertozero", 0.4f);
      invoke("re_offcollider", 1.5f);
      effectonetime = true;
      punch = false;
    }
  } else {
    // Stepping out of reach drops an armed punch, so none is thrown at a hero who has left; the
    // time already counted in rate stays.
    punch = false;
  }
  YPrevAngle = heading(transform());
}

void FightingPed::UpdateRotation() {
  GameObject* hero = Target.get();
  if (!hero) return;
  Vec3 d = hero->transform().position() - transform().position();
  if (glm::dot(d, d) < 1e-8f) return;
  const Vec3 euler = transform().eulerAngles();
  const float targetYaw = engine::eulerFromQuat(engine::quatLookRotation(glm::normalize(d))).y;
  // At 60 frames a second the factor is 6 / 60 = 0.1, so a guard 90 degrees off turns 9 degrees in
  // this frame. Frames longer than 1/6 s are held at 1 and land on the target angle instead of
  // passing it.
  const float yaw = euler.y + engine::deltaAngle(euler.y, targetYaw) * engine::clamp01(6 * world().time().deltaTime());
  transform().setEulerAngles({euler.x, yaw, euler.z});
}

void FightingPed::numbertozero() {
  if (auto* a = animator.get()) a->setInteger("hitnumber", 0);
}

void FightingPed::re_offcollider() {
  for (auto& fist : enemycol)
    if (auto* c = fist.get()) c->setEnabled(false);
}

void FightingPed::onTriggerStay(engine::Collider& other) {
  // Stay repeats while the two overlap, so the flag recovers if one of several player colliders
  // leaves and clears it.
  if (other.object().compareTag("Player")) checkplayerinrange = true;
}

void FightingPed::onTriggerExit(engine::Collider& other) {
  if (other.object().compareTag("Player")) checkplayerinrange = false;
}

void FightingPed::describe(engine::TypeBuilder<FightingPed>& t) {
  t.field("animator", &FightingPed::animator)
      .field("speed", &FightingPed::speed)
      .field("direction", &FightingPed::direction)
      .field("body", &FightingPed::body)
      .field("notPed", &FightingPed::notPed)
      .field("navAgent", &FightingPed::navAgent)
      .field("distance", &FightingPed::distance)
      .field("TargetDistance", &FightingPed::TargetDistance)
      .field("Target", &FightingPed::Target)
      .field("dead", &FightingPed::dead)
      .field("YPrevAngle", &FightingPed::YPrevAngle)
      .field("m_Yaw", &FightingPed::m_Yaw)
      .field("punch", &FightingPed::punch)
      .field("canPunch", &FightingPed::canPunch)
      .field("punchRate", &FightingPed::punchRate)
      .field("max_followdistance", &FightingPed::max_followdistance)
      .field("rate", &FightingPed::rate)
      .field("a", &FightingPed::a)
      .field("enemycol", &FightingPed::enemycol)
      .field("temphitnumber", &FightingPed::temphitnumber)
      .field("effect", &FightingPed::effect)
      .field("GroundImact", &FightingPed::GroundImact)
      .field("Ragdollplayer", &FightingPed::Ragdollplayer)
      .field("PunchImpactPosition", &FightingPed::PunchImpactPosition)
      .field("checkplayerinrange", &FightingPed::checkplayerinrange)
      .field("effectonetime", &FightingPed::effectonetime)
      .op("UpdateRotation", &FightingPed::UpdateRotation)
      .op("numbertozero", &FightingPed::numbertozero)
      .op("re_offcollider", &FightingPed::re_offcollider)
      .op("backrealplayer", &FightingPed::backrealplayer);
}

}  // namespace game::enemies
