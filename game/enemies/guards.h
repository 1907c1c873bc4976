#pragma once
// The three guards of the prison missions. Each sits on the guard's root object next to
// its Animator and (the two that move) its NavMeshAgent and patrol walker.
//
//   ShooterControler  the armed chaser. Hero beyond `max_followdistance`: its patrol
//                     walker (NavMeshMovementPoints on the same object) walks. Nearer:
//                     the walker is switched off and the agent chases the hero with
//                     stopping distance `stopdistance`; once within it (`canPunch`) the
//                     gun holder (the parent of `Weaponshoot`) shows, the guard turns to
//                     the hero and "Fire" falls every `firerate` seconds. While layer 0
//                     plays "OfficerGun" past 0.6 of a pass, `LaunchWeapon` asks the gun
//                     to fire every frame; the gun's own fire rate spaces the shots.
//   EnemyShoot        the stationary shooter: hero within 20 m, it turns to him, sets
//                     "Shoot" for good and schedules `LaunchWeapon` 1 s later, one call
//                     per frame in which game time moved (a paused game piles up none).
//   FightingPed       the brawler: patrols and chases like the chaser (stopping distance
//                     2); in reach it turns to the hero and every `punchRate` seconds a
//                     punch falls due; it lands in the first frame the animation is in
//                     "Firststate": "hitnumber" 1..3, the fists (`enemycol`) on for 1.5 s,
//                     "hitnumber" back to 0 after 0.4 s.
//
// Their health lives in game/combat: ShooterHealth calls the armed guards' `onHit` and
// `Die` by name, HealthManager sets the brawler's `dead`. A defeat is reported to the
// objectives (ObjectiveHandler_ZI3.EnemyKilled) and to `onDefeated` once, however often
// `Die` runs. A defeated armed guard stops where it stands and is switched off 5 s later.
//
// The guns are the weapon pack's ProjectileLaunchers (game/combat/weapons.h); a gun
// placed without a target is aimed at the guard's `Target`. "speed" is the agent's
// velocity over its speed; an agent of speed 0 gives 0. A guard placed without a
// `Target` takes the object tagged "Player" on its first frame.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/value.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace game::enemies {

class NavMeshMovementPoints;

class ShooterControler : public engine::Component {
  IH_COMPONENT(ShooterControler)
 public:
  engine::Ref<engine::GameObject> Target;
  engine::Ref<engine::anim::Animator> animator;
  engine::Ref<engine::GameObject> Weaponshoot;  // the gun; its parent is the gun holder
  bool dead = false;
  float max_followdistance = 25;
  float firerate = 2;
  float stopdistance = 2;
  engine::Ref<engine::NavMeshAgent> navAgent;
  bool canPunch = false;  // in firing range
  float distance = 0;
  float m_Yaw = 0;
  float YPrevAngle = 0;
  float rate = 0;
  std::vector<engine::CallBinding> onDefeated;  // called once, at the first Die

  void onStart() override;
  void update() override;
  void LaunchWeapon();
  void onHit();
  void Die();
  void offthis_obj();

 private:
  engine::Ref<NavMeshMovementPoints> walker_;
  bool reported_ = false;
};

class EnemyShoot : public engine::Component {
  IH_COMPONENT(EnemyShoot)
 public:
  engine::Ref<engine::GameObject> Target;
  engine::Ref<engine::anim::Animator> anim;
  engine::Ref<engine::GameObject> shoot;  // the gun, destroyed at the defeat
  std::vector<engine::Ref<engine::GameObject>> WeaponLists;
  int CurrentWeapon = 0;
  bool dead = false;
  std::vector<engine::CallBinding> onDefeated;

  void onStart() override;
  void update() override;
  void LaunchWeapon();
  void onHit();
  void Die();
  void offthis_obj();

 private:
  bool reported_ = false;
};

class FightingPed : public engine::Component {
  IH_COMPONENT(FightingPed)
 public:
  engine::Ref<engine::anim::Animator> animator;
  float speed = 0, direction = 0;  // not used
  engine::Ref<engine::Rigidbody> body;
  bool notPed = false;  // not used
  engine::Ref<engine::NavMeshAgent> navAgent;
  float distance = 0;
  float TargetDistance = 0;  // not used
  engine::Ref<engine::GameObject> Target;
  bool dead = false;  // set by the health at the defeat
  float YPrevAngle = 0;
  float m_Yaw = 0;
  bool punch = false;  // due, waiting for "Firststate"
  bool canPunch = false;
  float punchRate = 2;
  float max_followdistance = 25;
  float rate = 0;
  bool a = false;  // not used
  std::vector<engine::Ref<engine::SphereCollider>> enemycol;  // the fists
  int temphitnumber = 0;
  engine::Ref<engine::GameObject> effect, GroundImact, Ragdollplayer;  // not used
  engine::Ref<engine::GameObject> PunchImpactPosition;                 // not used
  bool checkplayerinrange = false;
  bool effectonetime = false;

  void onStart() override;
  void update() override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void UpdateRotation();
  void numbertozero();
  void re_offcollider();
  void backrealplayer() { rate = 0; }

 private:
  engine::Ref<NavMeshMovementPoints> walker_;
};

}  // namespace game::enemies
