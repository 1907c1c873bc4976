#pragma once
// An opponent fighter's brain (see melee.h for the duel). It only turns its object; its
// walker brings it to the hero.
//
// Every physics step, in order: the defeat (health at or below 0: "Death", and 5 s later
// DestroyGameObject, which hides it and counts it on Vavarez_Controler); the health bar
// (shown while its counter, set to 5 by each of the hero's hits, runs down by 0.1 a
// step); the attack window (while at least 0.4 s of it is left and an attack plays, the
// walkers stand and the hero is tested; when it runs out, time and walkers are set
// free); the look-ahead ray (2.8 m straight ahead from 0.7 m up: the hero on it starts
// the close-attack sequence, a first punch or kick at most every 2 s).
//
// A blow lands on the hero once per rendered frame however many physics steps the frame
// holds (melee::FrameBlows): his controller only takes the reaction at the frame's end.
//
// Slow motion: every accepted first punch or kick counts; the third plays at time scale
// 0.3 while it strikes, and when it clears the game runs at 0.5 for a step and the count
// falls back to 1, so from then on every second close attack is slow.
//
//   attack          HitNumber  limb                 layer   window
//   PunchButton1    1          hitBoxRightHand      Head    1.0 s   counts
//   PunchButton2    2          hitBoxRightHand      Body    1.5 s
//   PunchButton3    3          hitBoxLeftUpperHand  Body    1.0 s
//   KickButton1     4          hitBoxRightLeg       Body    1.0 s   counts
//   KickButton2     5          hitBoxRightLeg       Body    1.0 s
//   KickButton3     6          hitBoxRightLeg       Body    1.0 s
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/components.h"
#include "game/combat/melee.h"

namespace game {

// A ray as the look-ahead casts it.
struct LookRay {
  engine::Vec3 origin{0};
  engine::Vec3 direction{0, 0, 1};
};

class FighterEnemy : public engine::Component {
  IH_COMPONENT(FighterEnemy)

 public:
  engine::Ref<engine::Collider> hitBoxLeftHand;
  engine::Ref<engine::Collider> hitBoxLeftUpperHand;
  engine::Ref<engine::Collider> hitBoxRightHand;
  engine::Ref<engine::Collider> hitBoxRightUpperHand;
  engine::Ref<engine::Collider> hitBoxLeftLeg;
  engine::Ref<engine::Collider> hitBoxLeftUpperLeg;
  engine::Ref<engine::Collider> hitBoxRightLeg;
  engine::Ref<engine::Collider> hitBoxRightUpperLeg;
  float hitBoxCollisionActiveTime = 0;
  engine::Ref<engine::Collider> otherRef;
  std::string layerMaskNameRef;
  int reactionNumberRef = 0;
  LookRay rayFar;   // not used
  LookRay rayNear;  // this step's look-ahead
  engine::RaycastHit hitFar;  // not used
  engine::RaycastHit hitNear;
  bool hitFarCheck = false;   // not used
  bool hitNearCheck = false;  // the look-ahead's last hit was the hero
  bool attackCheck = true;    // no close-attack sequence running
  int slowMoCount = 0;
  engine::Ref<engine::GameObject> playerHealth;  // the hero's life bar "Player1Life (1)"
  engine::Ref<engine::ui::Image> enemyHealth;    // own bar; its parent is the holder
  float enemyHealthAmount = 1;                   // 1 full; -0.2 once the defeat is handled
  float hideEnemyHealthAmount = 0;               // bar show counter
  bool lostgamecheck = true;                     // the hero's defeat not yet reported
  engine::Ref<engine::AudioSource> audio;
  bool activeDeactiveCheck = false;

  // Live opponents in the scene (the hero's fighter acts only while there is one).
  static int liveCount() { return live_; }

  void onEnable() override;
  void onDisable() override;
  void onStart() override;
  void fixedUpdate() override;

  void PunchButton1() { attack(1, hitBoxRightHand, "Head", 1.0f, true); }
  void PunchButton2() { attack(2, hitBoxRightHand, "Body", 1.5f, false); }
  void PunchButton3() { attack(3, hitBoxLeftUpperHand, "Body", 1.0f, false); }
  void KickButton1() { attack(4, hitBoxRightLeg, "Body", 1.0f, true); }
  void KickButton2() { attack(5, hitBoxRightLeg, "Body", 1.0f, false); }
  void KickButton3() { attack(6, hitBoxRightLeg, "Body", 1.0f, false); }
  void LaunchAttack(engine::Collider& other, const std::string& layerMaskName, int reactionNumber);
  void LookAtPlayer();
  void ResetHitNumber();
  void ResetReactionNumber();  // on the hero's controller
  engine::Sequence AttackCallsNear();
  engine::Sequence AttackCallsFar();
  engine::Sequence Start_Attacks();
  void DestroyGameObject();
  void INc_enemyhealthamount() { enemyHealthAmount = 1; }

  // A blow of the hero's fighter: the bar shows again and drops by `amount`.
  void takeBlow(float amount);

 private:
  void attack(int hitNumber, const engine::Ref<engine::Collider>& limb, const char* layer, float window,
              bool countsForSlowMotion);
  void setWalkers(bool on);
  engine::anim::Animator* animator();
  engine::Ref<engine::anim::Animator> anim_;
  std::vector<engine::Collider*> found_;
  std::vector<engine::GameObject*> controllers_;  // "GameController" objects, reused
  combat::melee::FrameBlows blows_;
  bool counted_ = false;
  static int live_;
};

}  // namespace game
