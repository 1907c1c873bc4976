/*
 * Carries out the hero's side of a duel. An attack button goes through press, which starts the
 * animation and arms a limb by storing its collider, target layer, reaction number and time
 * window. While the window is open, fixedUpdate passes the limb to LaunchAttack, which collects
 * the colliders it overlaps, and strike decides which of them become a blow with reaction, damage
 * and sound. Returning to the "Movement" state disarms the limbs. ActionReactionAnim plays attacks
 * by the same animator parameters but tests no hits.
 */
#include "game/combat/fighter.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/combat/fighter_enemy.h"
#include "game/combat/melee.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/orbit_camera.h"

namespace game {
using namespace engine;
using anim::Animator;

namespace {

// Faces `self` towards the nearest of the objects tagged "Enemy" (the first found on a
// tie); a full look rotation, pitch included. Returns the one faced, or nullptr.
GameObject* faceNearestEnemy(World& world, Transform& self, std::vector<GameObject*>& scratch) {
  // The caller's list is reused, so its storage is kept between calls.
  scratch.clear();
  world.findAllWithTag("Enemy", scratch);
  GameObject* nearest = nullptr;
  float best = 0;
  for (GameObject* e : scratch) {
    Vec3 d = e->transform().position() - self.position();
    // Squared distances are enough to find the nearest: 3 and 5 units compare as 9 and 25, without
    // a square root.
    float d2 = glm::dot(d, d);
    if (!nearest || d2 < best) nearest = e, best = d2;
  }
  if (nearest) self.lookAt(nearest->transform().position());
  return nearest;
}

}  // namespace

// ---- Fighter ----

void Fighter::describe(TypeBuilder<Fighter>& t) {
  t.field("hitBoxLeftHand", &Fighter::hitBoxLeftHand)
      .field("hitBoxLeftUpperHand", &Fighter::hitBoxLeftUpperHand)
      .field("hitBoxRightHand", &Fighter::hitBoxRightHand)
      .field("hitBoxRightUpperHand", &Fighter::hitBoxRightUpperHand)
      .field("hitBoxLeftLeg", &Fighter::hitBoxLeftLeg)
      .field("hitBoxLeftUpperLeg", &Fighter::hitBoxLeftUpperLeg)
      .field("hitBoxRightLeg", &Fighter::hitBoxRightLeg)
      .field("hitBoxRightUpperLeg", &Fighter::hitBoxRightUpperLeg)
      .field("hitBoxCollisionActiveTime", &Fighter::hitBoxCollisionActiveTime)
      .field("otherRef", &Fighter::otherRef)
      .field("otherRef2", &Fighter::otherRef2)
      .field("layerMaskNameRef", &Fighter::layerMaskNameRef)
      .field("reactionNumberRef", &Fighter::reactionNumberRef)
      .field("playerHealth", &Fighter::playerHealth)
      .field("audio", &Fighter::audio)
      .op("PunchButton1", &Fighter::PunchButton1)
      .op("PunchButton2", &Fighter::PunchButton2)
      .op("PunchButton3", &Fighter::PunchButton3)
      .op("KickButton1", &Fighter::KickButton1)
      .op("KickButton2", &Fighter::KickButton2)
      .op("KickButton3", &Fighter::KickButton3)
      .op("ResetHitNumber", &Fighter::ResetHitNumber)
      .op("ResetReactionNumber", &Fighter::ResetReactionNumber)
      .op("LookAtEnemy", &Fighter::LookAtEnemy)
      .op("FreeHands", &Fighter::FreeHands);
}

anim::Animator* Fighter::animator() {
  // Looked up once (the physics step asks every step); again if the first look found none.
  if (!anim_) anim_ = object().getComponent<anim::Animator>();
  return anim_.get();
}

void Fighter::onStart() {
  playerHealth = world().find("Player1Life (1)");
  audio = object().getComponent<AudioSource>();
  // The lists are refilled during physics steps while a limb is armed; room set aside here spares
  // them from growing in the middle of a fight.
  found_.reserve(16);
  found2_.reserve(16);
  enemies_.reserve(32);
}

bool Fighter::press(int hitNumber, const Ref<Collider>& limb, const char* layer, float window) {
  Animator* a = animator();
  // Attacks start only from "Idle". A press in another state returns false and changes nothing, so
  // a blow under way keeps its limb, reaction number and window.
  if (!a || !a->isState("Idle")) return false;
  a->setInteger("HitNumber", hitNumber);
  a->setTrigger("HitTrigger");
  // The number goes back to 0 a moment after the trigger. The armed state is separate:
  // reactionNumberRef keeps its own copy for the blow.
  invoke("ResetHitNumber", 0.1f);
  otherRef = limb;
  reactionNumberRef = hitNumber;
  hitBoxCollisionActiveTime = window;
  layerMaskNameRef = layer;
  return true;
}

void Fighter::PunchButton2() {
  // press arms one limb; the left hand is added only when the press was accepted, so a refused
  // press cannot turn a running attack into a two-handed one.
  if (press(2, hitBoxRightHand, "Body", 1.5f)) otherRef2 = hitBoxLeftHand;
}

void Fighter::ResetHitNumber() {
  if (Animator* a = animator()) a->setInteger("HitNumber", 0);
}

void Fighter::ResetReactionNumber() {
  if (GameObject* e = world().findWithTag("Enemy"))
    if (Animator* a = e->getComponent<Animator>()) a->setInteger("ReactionNumber", 0);
}

void Fighter::LookAtEnemy() {
  GameObject* enemy = faceNearestEnemy(world(), transform(), enemies_);
  // On the ground the hero keeps turning to the orbit camera's heading every step, which
  // would take the turn back before the blow lands: the camera swings round behind him
  // to the same heading.
  auto* hero = object().getComponent<hero::BasicBehaviour>();
  GameObject* rig = hero ? hero->playerCamera.get() : nullptr;
  auto* cam = rig ? rig->getComponent<hero::ThirdPersonOrbitCam>() : nullptr;
  // The hero himself has already been turned by this point; without a camera only the heading that
  // holds the turn is missing.
  if (!enemy || !cam) return;
  Vec3 to = enemy->transform().position() - transform().position();
  // An enemy straight above or below gives no heading. The limit is on the squared distance, so it
  // stands for 0.0001 units on the ground.
  if (to.x * to.x + to.z * to.z < 1e-8f) return;
  // The heading is measured from +z towards +x: an offset of (0, 0, 1) gives 0 degrees, (1, 0, 1)
  // gives 45 and (1, 0, 0) gives 90.
  cam->TurnTo(glm::degrees(std::atan2(to.x, to.z)));
}

void Fighter::FreeHands() {
  if (Animator* a = animator()) a->setBool("carrystate", false);
}

void Fighter::fixedUpdate() {
  // Comes before the early returns, so the record of blows learns of the step even when nothing
  // can be struck.
  blows_.beginStep(world().time().frameCount());
  // Counts down whether or not a limb is armed and may run far below zero, which simply means
  // closed. A window of 1.5 seconds lasts about 75 steps of 0.02 seconds.
  hitBoxCollisionActiveTime -= world().time().fixedDeltaTime();
  // Away from a duel the hero's "Movement" must not undo the rescue scenes' slow motion:
  // the reset belongs to the opponents' slow blows, so it waits for an opponent.
  if (FighterEnemy::liveCount() == 0) return;
  Animator* a = animator();
  if (!a) return;
  // Back in "Movement" the attack is over: normal speed returns and the limbs, number and layer
  // are cleared, so a window with time left cannot hurt someone he walks into.
  if (a->isState("Movement")) {
    world().time().setTimeScale(1);
    otherRef = nullptr;
    otherRef2 = nullptr;
    reactionNumberRef = 0;
    layerMaskNameRef.clear();
    return;
  }
  const bool armed = !layerMaskNameRef.empty() && reactionNumberRef != 0 && hitBoxCollisionActiveTime > 0;
  if (!armed) return;
  Collider* first = otherRef.get();
  Collider* second = otherRef2.get();
  // Both limbs are tested only if both colliders still exist; with the first alone, the one-limb
  // form and its larger damage apply.
  if (first && second) LaunchAttack(*first, *second, layerMaskNameRef, reactionNumberRef);
  else if (first) LaunchAttack(*first, layerMaskNameRef, reactionNumberRef);
}

// Turns one overlapped collider into a blow on the character that owns it, or drops it. The checks
// come first and have no effect on the target; reaction, damage and sound follow only when all
// have passed.
void Fighter::strike(Collider& found, int reactionNumber, float damage, bool log) {
  GameObject* root = combat::melee::characterRoot(found.object(), "Enemy");
  if (!root) return;
  Animator* a = root->getComponent<Animator>();
  FighterEnemy* enemy = root->getComponent<FighterEnemy>();
  // Guards are tagged "Enemy" too; their hit boxes take blows through their health.
  if (!a || !enemy) return;
  // Asked by character, not by collider, because one limb can overlap several colliders of the
  // same opponent.
  if (blows_.struckEarlier(root)) return;
  if (!combat::melee::takesBlow(*a, "Movement")) return;
  // Marked only once takesBlow has agreed, so a blow refused there does not use up the attack and
  // a later step may still land it.
  blows_.mark(root);
  if (log) logLine(found.object().name(), " ", root->name());
  combat::melee::sendReaction(*a, reactionNumber);
  // Clears the reaction number again shortly afterwards, as press does for the hero's own hit
  // number.
  invoke("ResetReactionNumber", 0.1f);
  enemy->takeBlow(damage);
  if (AudioSource* s = audio.get()) s->play();
}

void Fighter::LaunchAttack(Collider& other, const std::string& layerMaskName, int reactionNumber) {
  combat::melee::limbOverlap(world(), other, layerMaskName, found_);
  // One limb deals 0.15 per accepted blow; the two-limb form passes 0.08 for either limb.
  for (size_t i = 0; i < found_.size(); ++i) strike(*found_[i], reactionNumber, 0.15f, false);
}

void Fighter::LaunchAttack(Collider& other, Collider& other2, const std::string& layerMaskName, int reactionNumber) {
  combat::melee::limbOverlap(world(), other, layerMaskName, found_);
  // Both lists are filled before the first strike, so what one limb does to the opponent cannot
  // change what the other has found. That is why there are two lists.
  combat::melee::limbOverlap(world(), other2, layerMaskName, found2_);
  for (size_t i = 0; i < found_.size(); ++i) strike(*found_[i], reactionNumber, 0.08f, true);
  for (size_t i = 0; i < found2_.size(); ++i) strike(*found2_[i], reactionNumber, 0.08f, true);
}

// ---- ActionReactionAnim ----

void ActionReactionAnim::describe(TypeBuilder<ActionReactionAnim>& t) {
  t.field("player", &ActionReactionAnim::player)
      .field("enemy", &ActionReactionAnim::enemy)
      .op("PunchButton1", &ActionReactionAnim::PunchButton1)
      .op("PunchButton2", &ActionReactionAnim::PunchButton2)
      .op("PunchButton3", &ActionReactionAnim::PunchButton3)
      .op("KickButton1", &ActionReactionAnim::KickButton1)
      .op("KickButton2", &ActionReactionAnim::KickButton2)
      .op("KickButton3", &ActionReactionAnim::KickButton3)
      .op("ResetHitNumber", &ActionReactionAnim::ResetHitNumber)
      .op("LookAtEnemy", &ActionReactionAnim::LookAtEnemy);
}

void ActionReactionAnim::LookAtEnemy() {
  GameObject* p = player.get();
  // With no enemy listed there is nothing to turn to; the attack still plays.
  GameObject* target = enemy.empty() ? nullptr : enemy.back().get();
  if (p && target) p->transform().lookAt(target->transform().position());
}

// Unlike the hero's press, this does not wait for "Idle": a call during an attack sets the number
// and trigger again.
void ActionReactionAnim::play(int hitNumber) {
  LookAtEnemy();
  GameObject* p = player.get();
  Animator* a = p ? p->getComponent<Animator>() : nullptr;
  if (!a) return;
  a->setInteger("HitNumber", hitNumber);
  a->setTrigger("HitTrigger");
  invoke("ResetHitNumber", 0.1f);
}

void ActionReactionAnim::ResetHitNumber() {
  // The player is looked up afresh because it may have gone since play scheduled this call.
  GameObject* p = player.get();
  if (Animator* a = p ? p->getComponent<Animator>() : nullptr) a->setInteger("HitNumber", 0);
}

}  // namespace game
