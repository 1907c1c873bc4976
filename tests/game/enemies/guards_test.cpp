// The three guards in a yard with the real prefabs, controllers and Detour: the patrol
// hand-over, the chase, firing range and the turn to the hero, the stationary shooter's
// scheduled shots under a pause, the brawler's punches, and defeats that count once.
#include <cmath>

#include "tests/game/enemies/guard_fixture.h"

namespace enemytest {
namespace {

using game::enemies::EnemyShoot;
using game::enemies::FightingPed;
using game::enemies::NavMeshMovementPoints;
using game::enemies::ShooterControler;

class Guards : public GuardYard {
 protected:
  ShooterControler& officer(const std::string& post = "Post") { return *obj(post + "/Guard").getComponent<ShooterControler>(); }
  FightingPed& brawler(const std::string& post = "Post") { return *obj(post + "/Guard").getComponent<FightingPed>(); }
  NavMeshMovementPoints& patrol(const std::string& post = "Post") {
    return *obj(post + "/Guard").getComponent<NavMeshMovementPoints>();
  }
};

TEST_F(Guards, PatrolHandOverAtTheFollowDistance) {
  struct Case {
    const char* what;
    const char* prefab;
    float heroDistance;
    bool walkerBefore;
    bool walkerAfter;
    bool chases;
  };
  const Case cases[] = {
      {"officer, hero far: patrol on", "Guard_Officer", 30, false, true, false},
      {"officer, hero near: patrol off, chase", "Guard_Officer", 10, true, false, true},
      {"officer, exactly at the distance, off stays off", "Guard_Officer", 25, false, false, false},
      {"officer, exactly at the distance, on stays on", "Guard_Officer", 25, true, true, false},
      {"brawler, hero far", "Guard_Brawler", 30, false, true, false},
      {"brawler, hero near", "Guard_Brawler", 10, true, false, true},
      {"brawler, exactly at the distance", "Guard_Brawler", 25, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    yard(place("Post", c.prefab, {0, 0, 0}));
    GameObject& guard = obj("Post/Guard");
    // Put the hero at the distance from where the guard stands now, then run a frame.
    Vec3 g = guard.transform().position();
    Vec3 hero = g + Vec3(c.heroDistance, 0, 0);
    obj("Hero").transform().setPosition(hero);
    patrol().canMove = c.walkerBefore;
    // "Exactly": the follow distance is the distance the guard will measure.
    if (c.heroDistance == 25) {
      if (auto* o = guard.getComponent<ShooterControler>()) o->max_followdistance = glm::distance(g, hero);
      if (auto* b = guard.getComponent<FightingPed>()) b->max_followdistance = glm::distance(g, hero);
    }
    frames(1);
    EXPECT_EQ(patrol().canMove, c.walkerAfter);
    auto* agent = guard.getComponent<engine::NavMeshAgent>();
    bool chasing = flat(agent->destination(), obj("Hero").transform().position()) < 0.5f;
    EXPECT_EQ(chasing, c.chases);
  }
}

TEST_F(Guards, OfficerChasesRaisesItsGunInRangeTurnsAndFires) {
  yard(place("Post", "Guard_Officer", {0, 0, 0}));
  heroAt({-6, 0, -9});
  ShooterControler& o = officer();
  auto& anim = animatorOf("Post/Guard");
  GameObject& holder = obj("Post/Guard/GunHolder");
  EXPECT_FALSE(holder.activeSelf());

  // Chasing: running toward the hero, "speed" its share of the agent's speed.
  seconds(1);
  EXPECT_FALSE(o.canPunch);
  EXPECT_GT(anim.getFloat("speed"), 0.5f);
  EXPECT_LE(anim.getFloat("speed"), 1.01f);
  EXPECT_TRUE(anim.isState("Movement"));

  // In range: stopped about 2 m off, gun out, facing him, bursts every 2 s.
  bool sawGun = false, sawBurst = false;
  for (int i = 0; i < 60 * 8; ++i) {
    frames(1);
    sawGun |= anim.isState("Aim");
    sawBurst |= anim.isState("OfficerGun");
  }
  EXPECT_TRUE(o.canPunch);
  EXPECT_NEAR(o.distance, 2, 0.35f);
  EXPECT_TRUE(holder.activeSelf());
  EXPECT_TRUE(anim.getBool("canPunch"));
  EXPECT_TRUE(sawGun);
  EXPECT_TRUE(sawBurst);
  EXPECT_GT(facing("Post/Guard"), 0.99f);

  // The hero sidesteps: the guard turns after him at once.
  heroAt(obj("Post/Guard").transform().position() + obj("Post/Guard").transform().right() * 1.5f);
  frames(1);
  EXPECT_GT(facing("Post/Guard"), 0.99f);

  // The hero gets away: gun down, patrol on again.
  heroAt({-40, 0, -40});
  frames(2);
  EXPECT_FALSE(o.canPunch);
  EXPECT_FALSE(holder.activeSelf());
  EXPECT_TRUE(patrol().canMove);
}

TEST_F(Guards, AnAgentThatMayNotMoveGivesSpeedZero) {
  for (const char* prefab : {"Guard_Officer", "Guard_Brawler"}) {
    SCOPED_TRACE(prefab);
    yard(place("Post", prefab, {0, 0, 0}));
    obj("Post/Guard").getComponent<engine::NavMeshAgent>()->speed = 0;
    heroAt({10, 0, 0});
    frames(10);
    float s = animatorOf("Post/Guard").getFloat("speed");
    EXPECT_FALSE(std::isnan(s));
    EXPECT_EQ(s, 0.f);
  }
}

TEST_F(Guards, ArmedGuardsDefeatCountsOnceStopsAndSwitchesOff) {
  yard(place("Post", "Guard_Officer", {0, 0, 0}) + place("Sentry", "Guard_Sentry", {10, 0.9f, 10}));
  heroAt({-3, 0, 0});
  seconds(1);
  ShooterControler& o = officer();
  EnemyShoot& s = *obj("Sentry").getComponent<EnemyShoot>();
  ASSERT_EQ(killsLeft(), 3);

  o.Die();
  o.Die();  // a second blow on the fallen guard
  EXPECT_TRUE(o.dead);
  EXPECT_EQ(killsLeft(), 2) << "one guard, one count";
  EXPECT_FALSE(obj("Post/Guard/GunHolder").activeSelf());
  EXPECT_FALSE(obj("Post/Guard").getComponent<engine::NavMeshAgent>()->enabled()) << "a fallen guard walks on";
  Vec3 fell = obj("Post/Guard").transform().position();
  seconds(1);
  EXPECT_TRUE(animatorOf("Post/Guard").isState("Dead"));
  EXPECT_LT(flat(obj("Post/Guard").transform().position(), fell), 0.01f);

  s.Die();
  s.Die();
  EXPECT_EQ(killsLeft(), 1);
  frames(2);
  EXPECT_FALSE(s.shoot) << "the gun is gone";
  seconds(3.9f);
  EXPECT_TRUE(obj("Post/Guard").activeSelf());
  seconds(0.2f);
  EXPECT_FALSE(obj("Post/Guard").activeSelf()) << "switched off 5 s after the defeat";
  seconds(1);
  EXPECT_FALSE(obj("Sentry").activeSelf());
}

TEST_F(Guards, SentryShootsOnlyWhileGameTimeMovesAndKeepsShooting) {
  yard(place("Sentry", "Guard_Sentry", {0, 0.9f, 0}));
  EnemyShoot& s = *obj("Sentry").getComponent<EnemyShoot>();
  auto& anim = animatorOf("Sentry");
  heroAt({0, 0, 30});
  size_t base = w().pendingCallCount();
  frames(30);
  EXPECT_EQ(w().pendingCallCount(), base) << "the hero is beyond 20 m";
  EXPECT_FALSE(anim.getBool("Shoot"));

  heroAt({8, 0, 12});
  frames(30);
  EXPECT_TRUE(anim.getBool("Shoot"));
  EXPECT_GT(facing("Sentry"), 0.99f);
  EXPECT_EQ(w().pendingCallCount(), base + 30) << "one shot scheduled a frame";

  // A pause with the hero near piles up nothing to fire all at once on resume.
  w().time().setTimeScale(0);
  frames(120);
  EXPECT_EQ(w().pendingCallCount(), base + 30);
  w().time().setTimeScale(1);

  // Gone out of range, it keeps "Shoot".
  heroAt({0, 0, 35});
  seconds(2);
  EXPECT_TRUE(anim.getBool("Shoot"));
  EXPECT_TRUE(anim.isState("Shoot"));
  EXPECT_EQ(w().pendingCallCount(), base);

  // A weapon index outside the list, or an empty entry, fires nothing and reads nothing.
  for (int index : {-1, 1, 7}) {
    s.CurrentWeapon = index;
    s.LaunchWeapon();
  }
  s.CurrentWeapon = 0;
  s.WeaponLists[0] = nullptr;
  s.LaunchWeapon();
}

TEST_F(Guards, BrawlerPunchesFromFirststateWithFistsForOneAndAHalfSeconds) {
  yard(place("Post", "Guard_Brawler", {0, 0, 0}));
  FightingPed& b = brawler();
  auto& anim = animatorOf("Post/Guard");
  auto fistsOn = [&] {
    int n = 0;
    for (auto& f : b.enemycol) n += f->enabled();
    return n;
  };
  ASSERT_EQ(b.enemycol.size(), 2u);
  EXPECT_EQ(fistsOn(), 0) << "fists start off";

  heroAt({4, 0, 0});
  // Close in until in reach and squared up.
  for (int i = 0; i < 60 * 4 && !anim.isState("Firststate"); ++i) frames(1);
  ASSERT_TRUE(b.canPunch);
  ASSERT_TRUE(anim.isState("Firststate"));
  EXPECT_GT(facing("Post/Guard"), 0.95f);

  // Hold it out of "Firststate" while the punch falls due: the punch waits.
  anim.play("Bodyhit");
  b.rate = b.punchRate + 0.01f;
  frames(1);
  EXPECT_TRUE(b.punch);
  EXPECT_EQ(fistsOn(), 0);
  EXPECT_EQ(anim.getInteger("hitnumber"), 0);
  for (int i = 0; i < 30; ++i) {
    anim.play("Bodyhit", 0.5f);  // still reeling
    frames(1);
  }
  EXPECT_TRUE(b.punch) << "a due punch waits for the ready state";
  EXPECT_EQ(fistsOn(), 0);
  // Back in "Firststate": it lands in that frame.
  for (int i = 0; i < 120 && b.punch; ++i) frames(1);
  ASSERT_FALSE(b.punch);
  int number = anim.getInteger("hitnumber");
  EXPECT_GE(number, 1);
  EXPECT_LE(number, 3);
  EXPECT_EQ(b.temphitnumber, number);
  EXPECT_EQ(fistsOn(), 2);
  seconds(0.35f);
  EXPECT_EQ(anim.getInteger("hitnumber"), number);
  seconds(0.1f);
  EXPECT_EQ(anim.getInteger("hitnumber"), 0);
  seconds(0.95f);
  EXPECT_EQ(fistsOn(), 2);
  seconds(0.1f);
  EXPECT_EQ(fistsOn(), 0) << "fists are on for 1.5 s";

  // The hero steps out of reach: no punch is kept waiting.
  heroAt({40, 0, 40});
  b.punch = true;
  frames(1);
  EXPECT_FALSE(b.punch);
}

TEST_F(Guards, BrawlerTurnsTowardTheHeroAtSixTimesTheFrameTime) {
  yard(place("Post", "Guard_Brawler", {0, 0, 0}));
  FightingPed& b = brawler();
  GameObject& g = obj("Post/Guard");
  g.transform().setEulerAngles({0, 0, 0});
  heroAt(g.transform().position() + Vec3(10, 0, 0));  // 90° to the right
  w().frame(0.05f);
  g.transform().setEulerAngles({0, 0, 0});
  b.UpdateRotation();
  // Angle-aware interpolation: 90° × 6 × 0.05 = 27°.
  EXPECT_NEAR(g.transform().eulerAngles().y, 27, 0.5f);
}

TEST_F(Guards, DeadBrawlerStopsWalking) {
  yard(place("Post", "Guard_Brawler", {0, 0, 0}));
  heroAt({8, 0, 0});
  seconds(0.5f);
  FightingPed& b = brawler();
  b.dead = true;
  frames(1);
  EXPECT_FALSE(obj("Post/Guard").getComponent<engine::NavMeshAgent>()->enabled());
  Vec3 at = obj("Post/Guard").transform().position();
  seconds(1);
  EXPECT_LT(flat(obj("Post/Guard").transform().position(), at), 0.01f);
  EXPECT_FALSE(patrol().canMove) << "nor does the patrol take over";
}

}  // namespace
}  // namespace enemytest
