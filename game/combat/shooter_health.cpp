/*
 * Turns touches by "Hit"-tagged colliders into hits on a guard's health bar. Both engine hooks
 * filter through firstTouch and meet in EnemyHealth, which can also be run by name and then skips
 * that filter. EnemyHealth lowers the bar image, whose fill is itself the health, and runs onHit
 * or Die on the guard's controller by name; offhealth follows on a timer.
 */
#include "game/combat/shooter_health.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/components.h"
#include "game/combat/combat_common.h"

namespace game {
using namespace engine;

void ShooterHealth::describe(TypeBuilder<ShooterHealth>& t) {
  t.field("HealthBar", &ShooterHealth::HealthBar)
      .field("Target", &ShooterHealth::Target)
      .field("clips", &ShooterHealth::clips)
      .op("EnemyHealth", &ShooterHealth::EnemyHealth)
      .op("offhealth", &ShooterHealth::offhealth);
}

namespace {

constexpr float kReach = 15;       // hits from this far (or farther) from the hero are ignored
constexpr float kPerHit = 0.2f;

ui::Image* barImage(const Ref<GameObject>& bar) { return bar ? bar->getComponent<ui::Image>() : nullptr; }

}  // namespace

void ShooterHealth::onContactEnter(const Contact& contact) {
  GameObject& other = contact.otherObject();
  // firstTouch stands last in the chain because it records the striker: a collider turned down by
  // the tests before it must leave no trace.
  if (other.compareTag("Hit") && !combat::guardsOwnStrike(other) && firstTouch(*contact.collider)) EnemyHealth();
}

void ShooterHealth::onTriggerEnter(Collider& other) {
  if (other.object().compareTag("Hit") && !combat::guardsOwnStrike(other.object()) && firstTouch(other)) EnemyHealth();
}

bool ShooterHealth::firstTouch(Collider& striker) {
  // The guard is several colliders (capsule, hit boxes); one fist or bullet meeting
  // two of them in a step is one hit, not two.
  uint64_t frame = world().time().frameCount();
  if (lastStriker_.get() == &striker && lastFrame_ == frame) return false;
  lastStriker_ = &striker;
  lastFrame_ = frame;
  return true;
}

float ShooterHealth::fill() const {
  ui::Image* bar = barImage(HealthBar);
  return bar ? bar->fillAmount() : 1.f;
}

void ShooterHealth::EnemyHealth() {
  if (defeated_) return;
  GameObject* hero = Target ? Target.get() : world().findWithTag("Player");
  // This comes before the sound and the bar, so a hit from out of reach leaves no sign; with no
  // hero found the distance is not checked and the hit counts.
  if (hero && glm::distance(transform().position(), hero->transform().position()) >= kReach) return;
  if (auto* source = object().getComponent<AudioSource>()) source->play();
  Component* stationary = combat::componentOfType(object(), "EnemyShoot");
  Component* chaser = combat::componentOfType(object(), "ShooterControler");
  ui::Image* bar = barImage(HealthBar);
  // Emptied first, the bar is at or below zero after the subtraction further down, so this hit
  // takes the defeat branch.
  if (bar && chaser && combat::heroIsGiant()) bar->setFillAmount(0);
  combat::setParentActive(HealthBar.get(), true);
  invoke("offhealth", 2);
  if (bar) bar->setFillAmount(bar->fillAmount() - kPerHit);
  // The body shows the blow (HitFlash.Blow by name, on guards that have one).
  object().sendOperation("Blow", engine::Value::ofFloat(kPerHit * 100));
  // Without a bar image there is nothing to run down, so the guard just reacts to the hit.
  if (!bar || bar->fillAmount() > 0) {
    combat::runOperation(stationary ? stationary : chaser, "onHit");
  } else {
    // Set before Die runs, so a hit arriving during it returns at the top of EnemyHealth.
    defeated_ = true;
    combat::runOperation(stationary ? stationary : chaser, "Die");
    world().destroy(this);
  }
  combat::playRandomClipAtCamera(*this, clips);
}

void ShooterHealth::offhealth() {
  if (auto* source = object().getComponent<AudioSource>()) source->stop();
  combat::setParentActive(HealthBar.get(), false);
}

}  // namespace game
