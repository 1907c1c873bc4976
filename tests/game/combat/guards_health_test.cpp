// Health on the real guards (content/prefabs/Guard_*.prefab) in the combat yard: the
// giant empties an armed chaser's bar with one hit while a stationary shooter still
// takes six, the brawler's HealthManager stops its FightingPed, and each counts once.
#include "game/enemies/guards.h"
#include "tests/game/combat/combat_fixture.h"

namespace combattest {
namespace {

using game::enemies::EnemyShoot;
using game::enemies::FightingPed;
using game::enemies::ShooterControler;

// The three kinds 3 m to the hero's left, right and behind (within 15 m, so hits count).
const char* const kGuards = R"(
object "Officer" prefab="Guard_Officer"
  position -3 0 0
end
object "Sentry" prefab="Guard_Sentry"
  position 3 0.9 0
end
object "Brawler" prefab="Guard_Brawler"
  position 0 0 -3
end
)";

class RealGuards : public CombatWorld {
 protected:
  void SetUp() override {
    CombatWorld::SetUp();
    combatYard(kGuards);
    guard().setActive(false);  // the yard's stand-in
  }
};

TEST_F(RealGuards, TheGiantFellsAChaserAtOnceButNotAStationaryShooter) {
  beGiant();
  auto* chaser = obj("Officer/Guard").getComponent<ShooterControler>();
  obj("Officer/Guard").getComponent<game::ShooterHealth>()->EnemyHealth();
  EXPECT_TRUE(chaser->dead);
  EXPECT_EQ(defeatsCounted(), 1);

  auto* sentry = obj("Sentry").getComponent<EnemyShoot>();
  auto* health = obj("Sentry").getComponent<game::ShooterHealth>();
  for (int i = 0; i < 5; ++i) health->EnemyHealth();
  EXPECT_FALSE(sentry->dead) << "five hits, giant or not";
  health->EnemyHealth();
  EXPECT_TRUE(sentry->dead);
  EXPECT_EQ(defeatsCounted(), 2);
}

TEST_F(RealGuards, AnArmedGuardFallsAtTheSixthBlowAndCountsOnce) {
  // At "HitBody" the fist is inside the capsule too: two of the guard's colliders, one blow.
  auto* chaser = obj("Officer/Guard").getComponent<ShooterControler>();
  for (int i = 0; i < 5; ++i) fist("Officer/Guard/HitBody");
  EXPECT_FALSE(chaser->dead);
  fist("Officer/Guard/HitHead");
  EXPECT_TRUE(chaser->dead);
  fist("Officer/Guard/HitBody");
  EXPECT_EQ(defeatsCounted(), 1);
}

TEST_F(RealGuards, TheBrawlersDefeatStopsItsFightingPed) {
  auto* brawler = obj("Brawler/Guard").getComponent<FightingPed>();
  auto* health = obj("Brawler/Guard").getComponent<HealthManager>();
  ASSERT_NE(health, nullptr);
  obj("Brawler/Guard/HitBody").getComponent<HitBoxEnemy>()->ondamage();
  obj("Brawler/Guard/HitHead").getComponent<HitBoxEnemy>()->ondamage();
  EXPECT_TRUE(brawler->dead);
  EXPECT_EQ(defeatsCounted(), 1);
}

// A brawler swinging beside other guards: his fists are for the hero. Moved into an
// officer's, a sentry's or another brawler's boxes they count nothing; the hero's blow
// there still does, and the brawler's fist on the hero still hurts him.
TEST_F(RealGuards, AGuardsFistSparesOtherGuardsAndStillHurtsTheHero) {
  engine::GameObject& fistR = obj("Brawler/Guard/FistR");
  auto* collider = fistR.getComponent<engine::SphereCollider>();
  ASSERT_NE(collider, nullptr);
  auto swing = [&](const std::string& box) {
    collider->setEnabled(true);
    fistR.transform().setPosition(obj(box).transform().position());
    step(1);
    fistR.transform().setPosition(Vec3(-5, 1, -8));
    step(1);
  };
  auto* officer = obj("Officer/Guard").getComponent<game::ShooterHealth>();
  auto* sentry = obj("Sentry").getComponent<game::ShooterHealth>();
  HealthManager& hero = heroHealth();
  const int heroBefore = hero.hp, brawlerBefore = guardHealth().hp;
  guard().setActive(true);
  for (const char* box : {"Officer/Guard/HitBody", "Officer/Guard/HitHead", "Officer/Guard", "Sentry/HitBody", "Sentry",
                          "Guard/HitBody", "Guard/HitHead"}) {
    SCOPED_TRACE(box);
    swing(box);
    step(80);  // past the boxes' rest
  }
  EXPECT_EQ(officer->fill(), 1.f);
  EXPECT_EQ(sentry->fill(), 1.f);
  EXPECT_EQ(guardHealth().hp, brawlerBefore) << "another brawler";
  EXPECT_EQ(defeatsCounted(), 0);

  fist("Officer/Guard/HitBody");
  EXPECT_LT(officer->fill(), 1.f) << "the hero's blow counts";
  swing("Hero/HitBody");
  EXPECT_LT(hero.hp, heroBefore) << "the brawler's fist hurts the hero";
}

}  // namespace
}  // namespace combattest
