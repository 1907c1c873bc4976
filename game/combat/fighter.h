#pragma once
// The hero's fighter and the attack-only button set (see melee.h for the duel).
//
// Fighter sits on the hero's root, beside its Animator. A button press in the state
// named "Idle" starts attack N ("HitNumber" N and "HitTrigger") and arms a hit window:
// every physics step while it lasts, a 0.2 m sphere around the attacking limb is tested
// against one layer; each opponent found there that can take the blow gets reaction N
// and loses 0.15 of its health (0.08 per collider found once a two-limb punch has been
// armed, until the hero passes through "Movement"). Passing through "Movement" clears
// the attack and sets the time scale back to 1 (the end of an opponent's slow motion).
// An opponent struck in one physics step is spared by the later steps of the same
// rendered frame (melee::FrameBlows), so a slow frame does not land one blow twice.
//
//   attack          HitNumber  limb(s)                  layer   window
//   PunchButton1    1          hitBoxRightHand          Head    0.5 s
//   PunchButton2    2          hitBoxRightHand+LeftHand Body    1.5 s
//   PunchButton3    3          hitBoxLeftUpperHand      Body    0.3 s
//   KickButton1     4          hitBoxRightLeg           Body    0.4 s
//   KickButton2     5          hitBoxRightLeg           Head    0.4 s
//   KickButton3     6          hitBoxRightLeg           Body    0.5 s
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "game/combat/melee.h"

namespace game {

class Fighter : public engine::Component {
  IH_COMPONENT(Fighter)

 public:
  engine::Ref<engine::Collider> hitBoxLeftHand;
  engine::Ref<engine::Collider> hitBoxLeftUpperHand;
  engine::Ref<engine::Collider> hitBoxRightHand;
  engine::Ref<engine::Collider> hitBoxRightUpperHand;
  engine::Ref<engine::Collider> hitBoxLeftLeg;
  engine::Ref<engine::Collider> hitBoxLeftUpperLeg;
  engine::Ref<engine::Collider> hitBoxRightLeg;
  engine::Ref<engine::Collider> hitBoxRightUpperLeg;
  float hitBoxCollisionActiveTime = 1;  // runs down every step, never clamped
  engine::Ref<engine::Collider> otherRef;
  engine::Ref<engine::Collider> otherRef2;
  std::string layerMaskNameRef;
  int reactionNumberRef = 0;
  engine::Ref<engine::GameObject> playerHealth;  // "Player1Life (1)"; not read here
  engine::Ref<engine::AudioSource> audio;        // the hero's own; one play per hit

  void onStart() override;        // playerHealth and audio looked up
  void fixedUpdate() override;    // the window step

  void PunchButton1() { press(1, hitBoxRightHand, "Head", 0.5f); }
  void PunchButton2();
  void PunchButton3() { press(3, hitBoxLeftUpperHand, "Body", 0.3f); }
  void KickButton1() { press(4, hitBoxRightLeg, "Body", 0.4f); }
  void KickButton2() { press(5, hitBoxRightLeg, "Head", 0.4f); }
  void KickButton3() { press(6, hitBoxRightLeg, "Body", 0.5f); }
  void ResetHitNumber();
  // "ReactionNumber" back to 0 on the first object tagged "Enemy" (not necessarily the
  // one hit).
  void ResetReactionNumber();
  // Faces the nearest "Enemy" (nothing without one), and turns the orbit camera of the
  // hero's BasicBehaviour to the same heading so the ground movement keeps the turn.
  void LookAtEnemy();
  // Whatever the hero carried is set down ("carrystate" false): both arms are free
  // (the duel begins, a rescued person reaches safety).
  void FreeHands();

  void LaunchAttack(engine::Collider& other, const std::string& layerMaskName, int reactionNumber);
  void LaunchAttack(engine::Collider& other, engine::Collider& other2, const std::string& layerMaskName,
                    int reactionNumber);

 private:
  bool press(int hitNumber, const engine::Ref<engine::Collider>& limb, const char* layer, float window);
  // One opponent's share of a hit test; `log` names the collider found (two-limb test).
  void strike(engine::Collider& found, int reactionNumber, float damage, bool log);
  engine::anim::Animator* animator();
  engine::Ref<engine::anim::Animator> anim_;
  std::vector<engine::Collider*> found_;
  std::vector<engine::Collider*> found2_;
  std::vector<engine::GameObject*> enemies_;
  combat::melee::FrameBlows blows_;
};

// Six buttons that only play `player`'s attacks, turned towards the last of `enemy`.
class ActionReactionAnim : public engine::Component {
  IH_COMPONENT(ActionReactionAnim)

 public:
  engine::Ref<engine::GameObject> player;
  std::vector<engine::Ref<engine::GameObject>> enemy;  // only the last one is used

  void PunchButton1() { play(1); }
  void PunchButton2() { play(2); }
  void PunchButton3() { play(3); }
  void KickButton1() { play(4); }
  void KickButton2() { play(5); }
  void KickButton3() { play(6); }
  void ResetHitNumber();
  void LookAtEnemy();

 private:
  void play(int hitNumber);
};

}  // namespace game
