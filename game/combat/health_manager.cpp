/*
 * Turns contacts, trigger entries and direct calls into integer damage, and carries out the defeat
 * that follows. A hit box filters what touches it, rests, and forwards the hit to the health
 * component on its character's root, which reads the amount from the damageGiver on the striking
 * object. Contact and trigger hits look at hp before subtracting, while hits given as points
 * subtract first. All routes end in Die, which may run many times and leaves the once-only work to
 * reportDefeat.
 */
#include "game/combat/health_manager.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/combat/combat_common.h"
#include "game/combat/damage_giver.h"
#include "game/mission/game_manager.h"
#include "game/mission/objectives.h"

namespace game {
using namespace engine;
using combat::heroIsGiant;
using combat::playRandomClipAtCamera;

// OnHit is overloaded, so the casts pick the two forms that can be called by name; the contact,
// collider and effect forms are reached from C++ alone.
void HealthManager::describe(TypeBuilder<HealthManager>& t) {
  t.field("HealthBar", &HealthManager::HealthBar)
      .field("EnemyTag", &HealthManager::EnemyTag)
      .field("HP", &HealthManager::HP)
      .field("hp", &HealthManager::hp)
      .field("clips", &HealthManager::clips)
      .field("gunhitclips", &HealthManager::gunhitclips)
      .field("Took", &HealthManager::Took)
      .field("onDefeated", &HealthManager::onDefeated)
      .op("OnHit", static_cast<void (HealthManager::*)()>(&HealthManager::OnHit))
      .op("OnHit", static_cast<void (HealthManager::*)(int)>(&HealthManager::OnHit))
      .op("Die", &HealthManager::Die)
      .op("offthis_obj", &HealthManager::offthis_obj)
      .op("off_enemyhealthbar", &HealthManager::off_enemyhealthbar)
      .op("ResetTook", &HealthManager::ResetTook);
}

namespace {

void setTrigger(Component& c, const char* name) {
  if (auto* a = c.object().getComponent<anim::Animator>()) a->setTrigger(name);
}

damageGiver* giverOn(GameObject& o) { return o.getComponent<damageGiver>(); }

}  // namespace

bool HealthManager::isHero() const { return object().compareTag("Player"); }
bool HealthManager::isGuard() const { return object().compareTag("Enemy"); }

// Replaces whatever hp held, so a change to the starting health has to go into HP before this
// runs.
void HealthManager::onStart() {
  hp = HP;
  updateBar();
}

// An empty EnemyTag switches this rule off. Took is one flag for the whole character, so a second
// object bumping in within the second is ignored too; hits forwarded by hit boxes do not pass
// through here and are not held back by it.
void HealthManager::onContactEnter(const Contact& contact) {
  if (Took || EnemyTag.empty() || !contact.otherObject().compareTag(EnemyTag)) return;
  OnHit(contact);
  Took = true;
  invoke("ResetTook", 1);
}

// With hp 30 and hits of 20, the first leaves 10, the second -10, and the third calls Die and
// still subtracts.
void HealthManager::OnHit(const Contact& contact) {
  if (hp <= 0) {
    Die();
  } else {
    if (!heroIsGiant()) setTrigger(*this, "Bodyhit");
    if (isGuard()) {
      showBarHolder();
      pushToHittransform();
    }
  }
  playRandomClipAtCamera(*this, gunhitclips);
  damageGiver* giver = giverOn(contact.otherObject());
  // A striking object without a damageGiver has still caused the animation and the sound, but
  // costs no health.
  if (!giver) return;
  if (const Prefab* fx = giver->HitFx.get()) {
    // Faces along right × point with the point as up, the point taken as a vector.
    Vec3 p = contact.point;
    Vec3 look = glm::cross(transform().right(), p);
    // The cross product vanishes when the point lies at the origin or along the right axis, and no
    // direction can be built from a zero vector, so the effect then keeps the identity rotation.
    // With right (1,0,0) and point (0,2,0) the look vector is (0,0,2).
    Quat rot = glm::length(look) > 1e-6f && glm::length(p) > 1e-6f ? quatLookRotation(look, p) : quatIdentity();
    if (GameObject* copy = world().instantiate(*fx, p, rot)) world().destroy(copy, 0.5f);
  }
  hp -= giver->DamageToGive;
  updateBar();
  blowLanded(giver->DamageToGive);
}

// Differs from the collision form in more than its clips: "Bodyhit" plays even while the hero is
// giant, a guard is not moved, and no effect is spawned.
void HealthManager::OnHit(Collider& collider) {
  if (hp <= 0) {
    Die();
  } else {
    setTrigger(*this, "Bodyhit");
    if (isGuard()) showBarHolder();
  }
  playRandomClipAtCamera(*this, clips);
  if (damageGiver* giver = giverOn(collider.object())) {
    hp -= giver->DamageToGive;
    updateBar();
    blowLanded(giver->DamageToGive);
  }
}

// Subtracts before testing, so hp 15 and 20 points give -5 and the defeat follows in the same
// call. There is no "Bodyhit" and the bar is not redrawn here.
void HealthManager::OnHit(int dmg, const PrefabRef& fx, Vec3 pos, Quat rot) {
  playRandomClipAtCamera(*this, clips);
  hp -= dmg;
  blowLanded(dmg);
  if (const Prefab* p = fx.get()) world().instantiate(*p, pos, rot);
  if (hp <= 0) Die();
}

void HealthManager::OnHit(int dmg) {
  playRandomClipAtCamera(*this, clips);
  hp -= dmg;
  blowLanded(dmg);
  if (hp <= 0) Die();
}

// The body shows the blow (a flash, and sparks and a shake when strong): HitFlash.Blow
// by name, on characters that have one.
void HealthManager::blowLanded(int dmg) { object().sendOperation("Blow", engine::Value::ofFloat(float(dmg))); }

void HealthManager::OnHit() {
  hp = 0;
  Die();
}

// The root's tag decides the branch, and a character with neither tag gets no defeat at all, not
// even onDefeated. A repeated call fires the animation and the sound again.
void HealthManager::Die() {
  if (isHero()) {
    setTrigger(*this, "Dead");
    playRandomClipAtCamera(*this, gunhitclips);
    if (GameManager_ZI3* gm = GameManager_ZI3::get()) gm->OnFailAfter(2);
    reportDefeat();
    return;
  }
  if (!isGuard()) return;
  if (Component* brawler = combat::componentOfType(object(), "FightingPed")) {
    // The field is found by name at run time, so this code needs no knowledge of the brawler's
    // class; if it has no such field, the step is skipped and the rest of the defeat goes on.
    if (const FieldInfo* dead = brawler->type().findField("dead")) {
      std::string error;
      dead->write(brawler, Value::ofBool(true), error);
    }
  }
  if (auto* a = object().getComponent<anim::Animator>()) {
    // Set before the trigger, so the "Dead" transition can already choose between the two falls.
    a->setInteger("type", heroIsGiant() ? 1 : 2);
    a->setTrigger("Dead");
  }
  playRandomClipAtCamera(*this, gunhitclips);
  invoke("offthis_obj", 4);
  reportDefeat();
}

void HealthManager::reportDefeat() {
  // One character is one defeat, however many boxes or blasts call Die.
  if (defeated_) return;
  // Set before anything is notified, so a binding that leads back to Die on this character cannot
  // report it twice. For a guard the objectives hear of it before the bindings run.
  defeated_ = true;
  if (isGuard())
    if (ObjectiveHandler_ZI3* objectives = ObjectiveHandler_ZI3::get()) objectives->EnemyKilled();
  for (const CallBinding& b : onDefeated) world().callBinding(b, "onDefeated");
}

void HealthManager::offthis_obj() { object().setActive(false); }

void HealthManager::off_enemyhealthbar() { combat::setParentActive(HealthBar ? &HealthBar->object() : nullptr, false); }

void HealthManager::ResetTook() { Took = false; }

void HealthManager::showBarHolder() {
  combat::setParentActive(HealthBar ? &HealthBar->object() : nullptr, true);
  invoke("off_enemyhealthbar", 2);
}

void HealthManager::updateBar() {
  // The casts matter: as integers 30 / 100 would be 0 instead of 0.3. A maximum of 0 gives an
  // empty bar instead of a division by zero.
  if (ui::Image* bar = HealthBar.get()) bar->setFillAmount(HP != 0 ? float(hp) / float(HP) : 0.f);
}

// The child moves along with its parent, so each push shifts the guard by the child's offset once
// more; without the child the guard stays where it is.
void HealthManager::pushToHittransform() {
  if (GameObject* h = object().findChild("Hittransform")) transform().setPosition(h->transform().position());
}

// ---- HitBoxEnemy ----------------------------------------------------------------------

void HitBoxEnemy::describe(TypeBuilder<HitBoxEnemy>& t) {
  t.field("parentobj", &HitBoxEnemy::parentobj)
      .field("resetanim", &HitBoxEnemy::resetanim)
      .op("ondamage", &HitBoxEnemy::ondamage)
      .op("onresetcharacterhit", &HitBoxEnemy::onresetcharacterhit);
}

// Until this has run the box refuses contacts and trigger entries, because the flag starts out
// false.
void HitBoxEnemy::onStart() { resetanim = true; }

HealthManager* HitBoxEnemy::health() const {
  GameObject* parent = parentobj.get();
  return parent ? parent->getComponent<HealthManager>() : nullptr;
}

// The hero takes every hit as it comes; a guard falls at once to the giant.
template <class HitT>
void HitBoxEnemy::forward(HitT& hit) {
  // The rest begins before the character is looked up, so a box with no parent or no HealthManager
  // rests as well. Clearing the flag first also turns away a second touch that arrives straight
  // after.
  resetanim = false;
  invoke("onresetcharacterhit", 1.5f);
  GameObject* parent = parentobj.get();
  HealthManager* h = health();
  if (!parent || !h) return;
  // The type of hit picks the OnHit overload: a Contact takes the collision rules, a Collider the
  // trigger rules. Under any other tag the hit ends here.
  if (parent->compareTag("Player")) h->OnHit(hit);
  else if (parent->compareTag("Enemy")) heroIsGiant() ? ondamage() : h->OnHit(hit);
}

void HitBoxEnemy::onContactEnter(const Contact& contact) {
  GameObject& other = contact.otherObject();
  if (other.compareTag("Hit") && resetanim && combat::isBulletName(other.name())) forward(contact);
}

void HitBoxEnemy::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Hit") || !resetanim) return;
  // A guard's fist is for the hero: a brawler swinging beside another guard spares him.
  if (GameObject* parent = parentobj.get(); parent && parent->compareTag("Enemy") && combat::guardsOwnStrike(other.object()))
    return;
  // Reached only after the check for a guard's own strike, so a spared blow does not start the
  // rest and the box stays ready for a real one.
  forward(other);
}

// Does not look at resetanim, so a direct call works while the box rests. It calls Die itself
// because hp at 0 alone would leave the character standing until the next hit.
void HitBoxEnemy::ondamage() {
  if (HealthManager* h = health()) {
    h->hp = 0;
    h->Die();
  }
}

void HitBoxEnemy::onresetcharacterhit() { resetanim = true; }

}  // namespace game
