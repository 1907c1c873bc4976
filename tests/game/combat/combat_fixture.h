#pragma once
// The combat yard (content/scenes/test/CombatYard.scene) on real Bullet: the hero, a
// stand-in brawler "Guard" 1.3 m in front of it, a 25-point fist to move into hit
// boxes, a bullet template to fire copies of, and a Kill objective over three guards.
// Frames are 0.02 s, one physics step each.
#include "engine/anim/animator.h"
#include "engine/physics/physics.h"
#include "game/combat/health_manager.h"
#include "game/combat/shooter_health.h"
#include "tests/game/hero/hero_fixture.h"

namespace combattest {

using engine::Vec3;
using game::HealthManager;
using game::HitBoxEnemy;
using game::hero::VuraTransformManager;

class CombatWorld : public herotest::HeroWorld {
 protected:
  void TearDown() override {
    VuraTransformManager::isVura = false;
    HeroWorld::TearDown();
  }
  // Loads the yard plus `extra` scene text, runs the first frame and starts the Kill
  // objective (three guards to go).
  void combatYard(const std::string& extra = "") {
    std::string text = "include \"test/CombatYard.scene\"\n" + extra;
    ASSERT_TRUE(w().loadSceneFromText("CombatYardTest", text, "combat_yard_test.scene")) << w().lastLoadError();
    step(1);
    objectives().InitObjeiveMech();
    ASSERT_EQ(objectives().Enemies, 3);
  }

  // The giant form as the transformation leaves it, with a full gauge so it lasts.
  void beGiant(bool on = true) {
    giant().player_transformbar->setFillAmount(1);
    VuraTransformManager::isVura = on;
  }

  engine::GameObject& guard() { return obj("Guard"); }
  HealthManager& guardHealth() { return *guard().getComponent<HealthManager>(); }
  HealthManager& heroHealth() { return *hero().getComponent<HealthManager>(); }
  engine::anim::Animator& guardAnimator() { return *guard().getComponent<engine::anim::Animator>(); }
  int defeatsCounted() { return 3 - objectives().Enemies; }

  // In the state, or blending into it.
  static bool playing(engine::anim::Animator& a, const char* state) {
    return a.stateName() == state || (a.inTransition() && a.nextStateName() == state);
  }

  // The fist enters the collider of `box` (a path) for one step, then leaves.
  void fist(const std::string& box) {
    engine::GameObject& f = obj("Fist");
    f.transform().setPosition(obj(box).transform().position());
    step(1);
    f.transform().setPosition(Vec3(5, 1, 5));
    step(1);
  }

  // A copy of the bullet template, fired from 1.2 m away at the collider of `box` at
  // 10 m/s, given time to arrive.
  void bullet(const std::string& box, const char* name = nullptr) {
    Vec3 at = obj(box).transform().position();
    Vec3 from = at + glm::normalize(Vec3(0.3f, 0, 1)) * 1.2f * (at.z < 0.6f ? -1.f : 1.f);
    engine::GameObject* b = w().instantiate(obj("bullet_normal"), from, engine::quatIdentity());
    if (name) b->setName(name);
    b->setActive(true);
    b->getComponent<engine::Rigidbody>()->setVelocity(glm::normalize(at - from) * 10.f);
    step(10);
    w().destroy(b);
    step(1);
  }
};

}  // namespace combattest
