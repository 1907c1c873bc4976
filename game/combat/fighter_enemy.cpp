/*
 * Drives one opponent of the duel from its physics step, with attack calls, animator states and
 * timed calls by name feeding that step. An attack method does no damage itself: it fills in the
 * shared limb, layer, reaction number and window, and later steps read these to test the hero
 * until the window closes and clears them. The look-ahead at the end of a step may start the
 * sequence that arms the next attack, which closes the loop. Health moves separately: takeBlow
 * lowers it, and the next step notices the defeat and schedules the hiding and counting.
 */
#include "game/combat/fighter_enemy.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/combat/melee.h"
#include "game/mission/game_manager.h"
#include "game/mission/mission_setup.h"

namespace game {
using namespace engine;
using anim::Animator;

int FighterEnemy::live_ = 0;

// The strings given to invoke and startSequence below are op names from this table, so renaming an
// op means changing those calls too.
void FighterEnemy::describe(TypeBuilder<FighterEnemy>& t) {
  t.field("hitBoxLeftHand", &FighterEnemy::hitBoxLeftHand)
      .field("hitBoxLeftUpperHand", &FighterEnemy::hitBoxLeftUpperHand)
      .field("hitBoxRightHand", &FighterEnemy::hitBoxRightHand)
      .field("hitBoxRightUpperHand", &FighterEnemy::hitBoxRightUpperHand)
      .field("hitBoxLeftLeg", &FighterEnemy::hitBoxLeftLeg)
      .field("hitBoxLeftUpperLeg", &FighterEnemy::hitBoxLeftUpperLeg)
      .field("hitBoxRightLeg", &FighterEnemy::hitBoxRightLeg)
      .field("hitBoxRightUpperLeg", &FighterEnemy::hitBoxRightUpperLeg)
      .field("hitBoxCollisionActiveTime", &FighterEnemy::hitBoxCollisionActiveTime)
      .field("otherRef", &FighterEnemy::otherRef)
      .field("layerMaskNameRef", &FighterEnemy::layerMaskNameRef)
      .field("reactionNumberRef", &FighterEnemy::reactionNumberRef)
      .field("hitFarCheck", &FighterEnemy::hitFarCheck)
      .field("hitNearCheck", &FighterEnemy::hitNearCheck)
      .field("attackCheck", &FighterEnemy::attackCheck)
      .field("slowMoCount", &FighterEnemy::slowMoCount)
      .field("playerHealth", &FighterEnemy::playerHealth)
      .field("enemyHealth", &FighterEnemy::enemyHealth)
      .field("enemyHealthAmount", &FighterEnemy::enemyHealthAmount)
      .field("hideEnemyHealthAmount", &FighterEnemy::hideEnemyHealthAmount)
      .field("lostgamecheck", &FighterEnemy::lostgamecheck)
      .field("audio", &FighterEnemy::audio)
      .field("activeDeactiveCheck", &FighterEnemy::activeDeactiveCheck)
      .op("PunchButton1", &FighterEnemy::PunchButton1)
      .op("PunchButton2", &FighterEnemy::PunchButton2)
      .op("PunchButton3", &FighterEnemy::PunchButton3)
      .op("KickButton1", &FighterEnemy::KickButton1)
      .op("KickButton2", &FighterEnemy::KickButton2)
      .op("KickButton3", &FighterEnemy::KickButton3)
      .op("LookAtPlayer", &FighterEnemy::LookAtPlayer)
      .op("ResetHitNumber", &FighterEnemy::ResetHitNumber)
      .op("ResetReactionNumber", &FighterEnemy::ResetReactionNumber)
      .op("AttackCallsNear", &FighterEnemy::AttackCallsNear)
      .op("AttackCallsFar", &FighterEnemy::AttackCallsFar)
      .op("Start_Attacks", &FighterEnemy::Start_Attacks)
      .op("DestroyGameObject", &FighterEnemy::DestroyGameObject)
      .op("INc_enemyhealthamount", &FighterEnemy::INc_enemyhealthamount);
}

anim::Animator* FighterEnemy::animator() {
  // Looked up once (the physics step asks every step); again if the first look found none.
  if (!anim_) anim_ = object().getComponent<anim::Animator>();
  return anim_.get();
}

// The count follows enabling, not health: a defeated opponent stays in it until this component is
// disabled.
void FighterEnemy::onEnable() { ++live_; }
void FighterEnemy::onDisable() { --live_; }

// Health is set to full here whatever value the field held before. The two bars are not looked up,
// so they must already be assigned; the code passes over an unset one. The 16 places are a
// starting capacity, not a limit on colliders found.
void FighterEnemy::onStart() {
  enemyHealthAmount = 1;
  hideEnemyHealthAmount = 0;
  lostgamecheck = true;
  audio = object().getComponent<AudioSource>();
  found_.reserve(16);
}

void FighterEnemy::setWalkers(bool on) {
  if (bool* canMove = combat::melee::walkerSwitch()) *canMove = on;
}

// A request made outside "Movement" is dropped, not queued, and leaves a running attack's limb,
// layer and window untouched. An accepted one replaces all of them together, because the physics
// step reads them as one set.
void FighterEnemy::attack(int hitNumber, const Ref<Collider>& limb, const char* layer, float window,
                          bool countsForSlowMotion) {
  Animator* a = animator();
  if (!a || !a->isState("Movement")) return;
  if (countsForSlowMotion) ++slowMoCount;
  LookAtPlayer();
  // The number goes in before the trigger, so a transition fired by the trigger finds the right
  // attack; 0.1 s later it returns to 0.
  a->setInteger("HitNumber", hitNumber);
  a->setTrigger("HitTrigger");
  invoke("ResetHitNumber", 0.1f);
  otherRef = limb;
  reactionNumberRef = hitNumber;
  // The step tests the hero only while 0.4 s or more remain, so a window of 1.0 s strikes for
  // about its first 0.6 s and one of 1.5 s for about 1.1 s.
  hitBoxCollisionActiveTime = window;
  layerMaskNameRef = layer;
}

void FighterEnemy::LookAtPlayer() {
  if (GameObject* hero = world().findWithTag("Player")) transform().lookAt(hero->transform().position());
}

void FighterEnemy::ResetHitNumber() {
  if (Animator* a = animator()) a->setInteger("HitNumber", 0);
}

// Runs 0.1 s after a landed blow and acts on the hero's Animator, not on this object's own.
void FighterEnemy::ResetReactionNumber() {
  if (GameObject* hero = world().findWithTag("Player"))
    if (Animator* a = hero->getComponent<Animator>()) a->setInteger("ReactionNumber", 0);
}

// Health is not clamped and no defeat is handled here: 0.1 less a blow of 0.15 gives -0.05, which
// the next physics step picks up.
void FighterEnemy::takeBlow(float amount) {
  hideEnemyHealthAmount = 5;
  enemyHealthAmount -= amount;
  if (ui::Image* bar = enemyHealth.get()) bar->setFillAmount(enemyHealthAmount);
}

void FighterEnemy::fixedUpdate() {
  // Must come before LaunchAttack, which asks blows_ whether the hero was already struck in this
  // rendered frame.
  blows_.beginStep(world().time().frameCount());
  // 1. defeat
  if (enemyHealthAmount <= 0 && enemyHealthAmount > -0.2f) {
    if (Animator* a = animator()) a->setTrigger("Death");
    // Moves health out of the range tested above, so the following steps do not fire "Death" or
    // schedule the call again. Further blows only take it lower; setting it back to 1 makes a new
    // defeat possible.
    enemyHealthAmount = -0.2f;
    invoke("DestroyGameObject", 5);
  }
  // 2. health bar
  GameObject* holder = enemyHealth ? enemyHealth->object().parent() : nullptr;
  if (hideEnemyHealthAmount > 0) {
    // From 5 down by 0.1 a step keeps the bar up for about 50 physics steps, and a new blow starts
    // the count afresh.
    hideEnemyHealthAmount -= 0.1f;
    if (holder && !holder->activeSelf()) holder->setActive(true);
  } else if (holder && holder->activeSelf()) {
    holder->setActive(false);
  }
  // 3. the window runs down; keep facing the hero
  hitBoxCollisionActiveTime -= world().time().fixedDeltaTime();
  LookAtPlayer();
  // 4.-6. striking, cleared, or closing
  Animator* a = animator();
  const bool inMovement = a && a->isState("Movement");
  if (hitBoxCollisionActiveTime >= 0.4f && !inMovement) {
    setWalkers(false);
    if (slowMoCount >= 3) world().time().setTimeScale(0.3f);
    // The window alone does not prove that an attack is armed, so limb, layer and reaction number
    // are checked as well.
    if (Collider* limb = otherRef.get(); limb && !layerMaskNameRef.empty() && reactionNumberRef != 0)
      LaunchAttack(*limb, layerMaskNameRef, reactionNumberRef);
  } else if (hitBoxCollisionActiveTime <= 0) {
    if (slowMoCount >= 3) {
      world().time().setTimeScale(0.5f);
      // With the count at 1, the next step takes the other branch and restores normal speed.
      slowMoCount = 1;
    } else {
      // The window keeps falling below 0, so this branch runs in every step between attacks, and a
      // time scale set elsewhere is overwritten at the next one.
      world().time().setTimeScale(1);
    }
    setWalkers(true);
    reactionNumberRef = 0;
    otherRef = nullptr;
    layerMaskNameRef.clear();
  }
  // 7. look-ahead
  const auto* physics = world().service<PhysicsWorld>();
  if (!physics) return;
  rayNear.origin = transform().position() + transform().up() * 0.7f;
  rayNear.direction = transform().forward();
  if (physics->raycast(rayNear.origin, rayNear.direction, 2.8f, hitNear)) {
    // A ray that meets nothing skips this block, so hitNearCheck keeps its old value; read it only
    // together with a hit.
    hitNearCheck = combat::melee::characterRoot(hitNear.collider->object(), "Player") != nullptr;
    // A running sequence would end at once: not starting one keeps the step free of
    // a coroutine frame.
    if (hitNearCheck && attackCheck) startSequence("AttackCallsNear");
  }
}

Sequence FighterEnemy::AttackCallsNear() {
  if (!attackCheck) co_return;
  // Claimed before the wait, so a second run returns at once. The 2 s pass even if the attack was
  // refused because the animator was not in "Movement".
  attackCheck = false;
  const int pick = world().random().range(0, 4);
  if (pick == 0 || pick == 2) PunchButton1();
  else KickButton1();
  co_await wait(2);
  attackCheck = true;
}

// Shares attackCheck with the close sequence, so neither can begin while the other waits. Its
// punch does not count towards slow motion.
Sequence FighterEnemy::AttackCallsFar() {
  if (!attackCheck) co_return;
  attackCheck = false;
  PunchButton2();
  co_await wait(1);
  attackCheck = true;
}

Sequence FighterEnemy::Start_Attacks() { co_await nextFrame(); }

// Works through every collider the limb overlaps and skips those that do not belong to the hero.
// The hero's health has no number of its own here: the fill of his life bar is the store, and at
// 0.1 a blow about ten blows empty a full one.
void FighterEnemy::LaunchAttack(Collider& other, const std::string& layerMaskName, int reactionNumber) {
  combat::melee::limbOverlap(world(), other, layerMaskName, found_);
  for (size_t i = 0; i < found_.size(); ++i) {
    GameObject* root = combat::melee::characterRoot(found_[i]->object(), "Player");
    if (!root) continue;
    Animator* hero = root->getComponent<Animator>();
    if (hero && !blows_.struckEarlier(root) && combat::melee::takesBlow(*hero, "Idle")) {
      blows_.mark(root);
      combat::melee::sendReaction(*hero, reactionNumber);
      invoke("ResetReactionNumber", 0.1f);
      if (GameObject* bar = playerHealth.get())
        if (auto* image = bar->getComponent<ui::Image>()) image->setFillAmount(image->fillAmount() - 0.1f);
      if (AudioSource* s = audio.get()) s->play();
    }
    // Read again after the blow, and also when no blow landed, so a bar emptied by something else
    // is reported the next time the limb touches the hero.
    GameObject* bar = playerHealth.get();
    auto* image = bar ? bar->getComponent<ui::Image>() : nullptr;
    if (image && image->fillAmount() <= 0 && lostgamecheck) {
      // Cleared before the call, so this opponent reports the loss once; the flag belongs to the
      // component and is not shared between opponents.
      lostgamecheck = false;
      if (auto* gm = GameManager_ZI3::get()) gm->OnFail();
    }
  }
}

void FighterEnemy::DestroyGameObject() {
  activeDeactiveCheck = true;
  // Comes before the counted_ test, so an opponent defeated a second time is hidden again although
  // it is not counted again.
  object().setActive(false);
  // Counted once, however the 5 s call came about twice (a second defeat handled by a
  // restored health).
  if (counted_) return;
  counted_ = true;
  // The duel's counter sits on a "GameController" object of the duel's own group, beside
  // the scene's main one: the first tagged object that has one counts.
  controllers_.clear();
  world().findAllWithTag("GameController", controllers_);
  for (GameObject* gc : controllers_)
    if (auto* counter = gc->getComponent<Vavarez_Controler>()) {
      counter->Counter_enemy();
      return;
    }
}

}  // namespace game
