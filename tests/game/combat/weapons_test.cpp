// The weapon pack in the combat yard: the launcher's pace, magazine and reload; a
// bullet that reaches the hero's hit boxes at any speed, bursts its impact and parks;
// the pool that never grows; expiry; and damage receivers.
#include <filesystem>

#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "game/combat/damage_giver.h"
#include "game/combat/weapons.h"
#include "tests/game/combat/combat_fixture.h"

namespace combattest {
namespace {

using game::DamageReceiver;
using game::Projectile;
using game::ProjectileLauncher;

// A pistol 4 m to the hero's right at chest height, aimed at it, without spread; the
// guard steps out of the way. `fields` adds launcher settings.
std::string gunAt(const std::string& fields, const char* rotation = "0 -90 0") {
  return std::string(R"(
object "Gun" prefab="Pistol"
  position 4 1.1 0
  rotation )") + rotation + R"(
  component ProjectileLauncher
    spread = 0
)" + fields + R"(
  end
end
)";
}

class Weapons : public CombatWorld {
 protected:
  void armed(const std::string& fields = "", const char* rotation = "0 -90 0") {
    combatYard(gunAt(fields, rotation));
    guard().setActive(false);
  }
  ProjectileLauncher& gun() { return *obj("Gun").getComponent<ProjectileLauncher>(); }
  int flying() {
    int n = 0;
    for (auto& p : gun().pool()) n += p && p->flying();
    return n;
  }
  // Fire every frame for `s` seconds; the game times of the shots that went off.
  std::vector<double> holdTrigger(float s) {
    std::vector<double> at;
    for (int i = 0; i < int(s / 0.02f + 0.5f); ++i) {
      int before = gun().shotsFired();
      gun().Fire();
      if (gun().shotsFired() != before) at.push_back(w().time().time());
      step(1);
    }
    return at;
  }
};

TEST_F(Weapons, TheLauncherKeepsItsPaceAndReloadsAfterAMagazine) {
  armed("", "-60 0 0");  // into the sky
  std::vector<double> at = holdTrigger(3.6f);
  ASSERT_EQ(at.size(), 8u);
  const double t0 = at[0];
  const double expected[] = {0, 1 / 3.0, 2 / 3.0, 1, 4 / 3.0, 5 / 3.0, 5 / 3.0 + 1.5, 5 / 3.0 + 1.5 + 1 / 3.0};
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i] - t0, expected[i], 0.021) << "shot " << i;
  EXPECT_TRUE(gun().reloading == false && gun().ammo == 4);
  EXPECT_EQ(countEvents({"\"sound\"", "gunshot"}), 8);
}

TEST_F(Weapons, ABulletReachesTheHerosHitBoxAtAnySpeedAndStopsThere) {
  for (float speed : {20.f, 40.f, 150.f}) {
    SCOPED_TRACE(speed);
    armed("    projectileSpeed = " + std::to_string(speed) + "\n");  // aims at the "Player" by itself
    gun().Fire();
    EXPECT_TRUE(obj("Gun/Muzzle/Flash").activeSelf());
    step(4);
    EXPECT_FALSE(obj("Gun/Muzzle/Flash").activeSelf()) << "0.06 s of flash";
    seconds(0.4f);
    EXPECT_EQ(heroHealth().hp, 90) << "one bullet, one hit, however fast";
    EXPECT_EQ(flying(), 0) << "stopped at what it hit";
    // The impact burst sits where the bullet struck: on the hero's right side.
    engine::GameObject* fx = nullptr;
    for (engine::GameObject* r : w().sceneRoots())
      if (r->name() == "BulletImpact(Clone)") fx = r;
    ASSERT_NE(fx, nullptr);
    EXPECT_GT(fx->getComponent<engine::ParticleSystem>()->aliveCount(), 0);
    EXPECT_NEAR(fx->transform().position().x, 0.3f, 0.2f);
  }
}

TEST_F(Weapons, ThePoolNeverGrowsAndReusesTheOldestWhenAllFly) {
  armed("    fireRate = 100\n    magazine = 0\n", "-60 0 0");
  size_t objects = w().objectCount();
  for (auto& p : gun().pool()) {
    EXPECT_EQ(p->object().name(), "bullet_normal(Clone)");
    EXPECT_TRUE(p->object().compareTag("Hit"));
    EXPECT_NE(p->object().getComponent<game::damageGiver>(), nullptr);
  }
  holdTrigger(0.4f);
  EXPECT_EQ(gun().shotsFired(), 20);
  EXPECT_EQ(flying(), 8) << "all eight copies in the air";
  EXPECT_EQ(w().objectCount(), objects);
}

TEST_F(Weapons, AShotThatHitsNothingExpires) {
  armed("", "-60 0 0");
  gun().Fire();
  seconds(1.4f);
  EXPECT_EQ(flying(), 1);
  EXPECT_TRUE(gun().pool()[0]->tracer->activeSelf()) << "the tracer shows while it flies";
  seconds(0.2f);
  EXPECT_EQ(flying(), 0);
  EXPECT_FALSE(gun().pool()[0]->tracer->activeSelf());
}

TEST_F(Weapons, ShotsInFlightOutliveTheirGun) {
  armed("    target = @\"Hero\"\n    projectileSpeed = 10\n");
  size_t objects = w().objectCount();
  gun().Fire();
  step(1);
  engine::Ref<Projectile> shot = gun().pool()[0].get();
  ASSERT_TRUE(shot && shot->flying());
  w().destroy(&obj("Gun"));
  step(1);
  EXPECT_TRUE(shot && shot->flying()) << "the bullet flies on";
  seconds(0.6f);
  EXPECT_FALSE(shot) << "and goes when it stops";
  EXPECT_EQ(heroHealth().hp, 90);
  EXPECT_LT(w().objectCount(), objects - 8) << "the gun, its parked copies and its impact effect went";
}

TEST_F(Weapons, DamageReceiversTakeBulletPointsAndBlastsByName) {
  armed("    magazine = 0\n", "0 -90 0");
  // A crate of 25 points on the line of fire, 2 m out.
  engine::GameObject* crate = w().createObject("Crate");
  crate->transform().setPosition(Vec3(2, 1.1f, 0));
  crate->addComponent<engine::BoxCollider>()->setSize(Vec3(0.6f));
  auto* receiver = crate->addComponent<DamageReceiver>();
  receiver->hitPoints = 25;
  step(1);
  for (int shot = 1; shot <= 3; ++shot) {
    gun().Fire();
    seconds(0.4f);
    EXPECT_EQ(crate->activeSelf(), shot < 3) << "shot " << shot;
  }
  EXPECT_EQ(heroHealth().hp, heroHealth().HP) << "the crate took them";

  engine::GameObject* barrel = w().createObject("Barrel");
  barrel->addComponent<DamageReceiver>()->hitPoints = 40;
  w().callOperation(*barrel, "TakeDamage", engine::Value::ofInt(25), "test");
  EXPECT_TRUE(barrel->activeSelf());
  w().callOperation(*barrel, "TakeDamage", engine::Value::ofInt(25), "test");
  EXPECT_FALSE(barrel->activeSelf());
}

// Pictures go to build/.../combat_views/ to be looked at; the check is that the tracers
// and the sparks show: warm, bright pixels around the line of fire.
TEST_F(Weapons, TracersAndImpactsShowInAPicture) {
  armed("    target = @\"Hero\"\n    fireRate = 12\n    magazine = 0\n    projectileSpeed = 25\n    spread = 3\n");
  cam().transform().setPosition(Vec3(1.5f, 1.6f, -4.5f));
  cam().transform().lookAt(Vec3(1.5f, 1.0f, 0));
  cam().setEnabled(false);  // hold this view
  for (int i = 0; i < 40; ++i) {
    gun().Fire();
    step(1);
  }
  auto* renderer = w().service<engine::Renderer>();
  ASSERT_NE(renderer, nullptr) << "no offscreen GLES 3";
  engine::Image img = renderer->capture();
  std::filesystem::create_directories(IRONHOLD_COMBAT_VIEWS);
  engine::writePng(std::string(IRONHOLD_COMBAT_VIEWS) + "/tracers.png", img);
  int glowing = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      engine::Color p = img.pixel(x, y);
      if (p.r > 0.9f && p.g > 0.7f && p.b < 0.6f) ++glowing;
    }
  EXPECT_GT(glowing, 150) << "tracers, sparks and the muzzle flash";
}

}  // namespace
}  // namespace combattest
