// A fight on the real mission scene with the real hero: a guard of mission 9 patrols
// while the hero is far, chases him, shoots and hurts him; the hero's punches put it
// down and the kill objective counts it. Left to the guards, the hero falls and the
// mission fails 2 s later. A brawler falls to the hero's third punch. Pictures of a
// fight go to build/.../fight_views/.
#include <cmath>
#include <filesystem>

#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/combat/health_manager.h"
#include "game/combat/shooter_health.h"
#include "game/enemies/guards.h"
#include "game/enemies/walkers.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/orbit_camera.h"
#include "tests/game/game_fixture.h"

namespace enemytest {
namespace {

using engine::GameObject;
using engine::Vec3;

constexpr int kMission9 = 8;
const char* kGuard = "Mission09/Enemies/Guard1/Guard";

class Fight : public gametest::GameWorld {
 protected:
  // Mission 9 in play, its guards shown (the mission set-up shows the group).
  void start() {
    play(kMission9);
    gm().StartGame();
    obj("Mission09/Enemies").setActive(true);
    frames(1);
  }
  GameObject& hero() { return obj("Hero"); }
  GameObject& guard() { return obj(kGuard); }
  game::HealthManager& heroHealth() { return *hero().getComponent<game::HealthManager>(); }
  game::enemies::ShooterControler& officer() { return *guard().getComponent<game::enemies::ShooterControler>(); }
  // Puts the hero at `at` (on the ground) facing `toward`; the camera turns with him.
  void heroAt(Vec3 at, Vec3 toward) {
    at.y = 0.9f;
    Vec3 d = toward - at;
    d.y = 0;
    float yaw = std::atan2(d.x, d.z) * engine::kRad2Deg;
    hero().transform().setPositionAndRotation(at, engine::quatFromEuler({0, yaw, 0}));
    if (auto* cam = obj("Main Camera").getComponent<game::hero::ThirdPersonOrbitCam>()) cam->angleH = yaw;
  }
  Vec3 guardAt() { return guard().transform().position(); }
  static float flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

TEST_F(Fight, AGuardPatrolsChasesShootsAndIsPunchedDown) {
  start();
  auto& walker = *guard().getComponent<game::enemies::NavMeshMovementPoints>();

  // Far away: the guard walks its route.
  heroAt({32, 0, -32}, {0, 0, 0});
  Vec3 post = guardAt();
  seconds(4);
  EXPECT_TRUE(walker.canMove);
  EXPECT_GT(flat(guardAt(), post), 3.f) << "the guard should be walking its route";
  EXPECT_FALSE(officer().canPunch);

  // Near: it breaks off, chases, raises the gun and fires until the hero is hurt.
  heroAt(guardAt() + Vec3(9, 0, 0), guardAt());
  const int full = heroHealth().hp;
  bool chased = false;
  for (int i = 0; i < 60 * 20 && heroHealth().hp == full; ++i) {
    frames(1);
    chased |= !walker.canMove && flat(guardAt(), hero().transform().position()) < 6;
  }
  EXPECT_TRUE(chased);
  EXPECT_TRUE(officer().canPunch) << "it shoots from its stopping distance";
  EXPECT_LT(heroHealth().hp, full) << "its bullets hurt the hero";

  // The hero steps in and punches until it falls; the kill objective counts it.
  auto& objectives = this->objectives();
  ASSERT_EQ(objectives.Progress, 0);
  auto& fists = *hero().getComponent<game::hero::BasicBehaviour>();
  for (int i = 0; i < 20 && !officer().dead; ++i) {
    Vec3 g = guardAt();
    Vec3 toHero = hero().transform().position() - g;
    toHero.y = 0;
    heroAt(g + glm::normalize(toHero) * 0.9f, g);
    fists.onpunchbtn();
    seconds(0.8f);
  }
  EXPECT_TRUE(officer().dead) << "punched down";
  EXPECT_EQ(guard().getComponent<game::ShooterHealth>(), nullptr) << "its health went with the defeat";
  EXPECT_EQ(objectives.Progress, 1) << "the kill objective counted it";
  seconds(5.1f);
  EXPECT_FALSE(guard().activeSelf());
  EXPECT_FALSE(active(dialogs().failedPanel));
}

TEST_F(Fight, LeftToTheGuardsTheHeroFallsAndTheMissionFailsTwoSecondsLater) {
  start();
  heroHealth().hp = 20;
  heroAt(guardAt() + Vec3(6, 0, 0), guardAt() + Vec3(20, 0, 0));  // back turned, standing still
  double fell = -1;
  for (int i = 0; i < 60 * 60 && fell < 0; ++i) {
    frames(1);
    if (heroHealth().defeated()) fell = w().time().time();
  }
  ASSERT_GE(fell, 0) << "the guard never brought the hero down";
  auto& anim = *hero().getComponent<engine::anim::Animator>();
  frames(30);
  EXPECT_TRUE(anim.isState("Dead"));
  seconds(2 - 0.5 - 0.1);
  EXPECT_FALSE(active(dialogs().failedPanel));
  seconds(0.2);
  EXPECT_TRUE(active(dialogs().failedPanel)) << "failed 2 s after the fall";
  EXPECT_NEAR(w().time().time() - fell, 2, 0.15);
}

TEST_F(Fight, TheHerosPunchesPutABrawlerDownAtTheThirdBlow) {
  // Mission 3's second guard is a brawler; face it at arm's length and punch.
  play(2);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  obj("Mission03/Enemies").setActive(true);
  frames(1);
  GameObject& brawler = obj("Mission03/Enemies/Guard2/Guard");
  auto& health = *brawler.getComponent<game::HealthManager>();
  auto& ped = *brawler.getComponent<game::enemies::FightingPed>();
  heroAt(brawler.transform().position() + Vec3(0, 0, -6), brawler.transform().position());
  for (int i = 0; i < 60 * 5 && !ped.canPunch; ++i) frames(1);
  ASSERT_TRUE(ped.canPunch);
  int punches = 0;
  for (; punches < 8 && !ped.dead; ++punches) {
    Vec3 b = brawler.transform().position();
    Vec3 toHero = hero().transform().position() - b;
    toHero.y = 0;
    heroAt(b + glm::normalize(toHero) * 0.9f, b);
    hero().getComponent<game::hero::BasicBehaviour>()->onpunchbtn();
    seconds(1.6f);  // each hit box rests 1.5 s
  }
  EXPECT_TRUE(ped.dead);
  EXPECT_LE(health.hp, 0);
  EXPECT_EQ(punches, 3) << "25 a blow on each of its two boxes: 100, 50, 0, down";
}

// The officer's high-visibility vest, in the middle of the picture.
int vestPixels(const engine::Image& img) {
  int n = 0;
  for (int y = img.height / 5; y < img.height * 9 / 10; ++y)
    for (int x = img.width / 4; x < img.width * 3 / 4; ++x) {
      engine::Color p = img.pixel(x, y);
      if (p.r > 0.7f && p.g > 0.75f && p.b < 0.35f && std::abs(p.r - p.g) < 0.12f) ++n;
    }
  return n;
}

TEST_F(Fight, PicturesOfAFight) {
  // From beside the pair: behind the hero the guard would stand in his shadow.
  auto shot = [&](const char* name) {
    auto* renderer = w().service<engine::Renderer>();
    EXPECT_NE(renderer, nullptr) << "no offscreen GLES 3";
    if (!renderer) return engine::Image{};
    auto* cam = obj("Main Camera").getComponent<game::hero::ThirdPersonOrbitCam>();
    const float yaw = cam->angleH;
    cam->angleH = yaw + 55;
    frames(2);
    engine::Image img = renderer->capture();
    cam->angleH = yaw;
    std::filesystem::create_directories(IRONHOLD_FIGHT_VIEWS);
    engine::writePng(std::string(IRONHOLD_FIGHT_VIEWS) + "/" + name, img);
    return img;
  };
  play(kMission9);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  obj("Mission09/Enemies").setActive(true);
  heroAt(guardAt() + Vec3(0, 0, -7), guardAt());
  for (int i = 0; i < 60 * 6 && !officer().canPunch; ++i) frames(1);
  ASSERT_TRUE(officer().canPunch);
  seconds(1.5f);
  EXPECT_GT(vestPixels(shot("fight_gun_raised.png")), 300) << "the officer stands beside the hero, gun raised";
  Vec3 g = guardAt();
  Vec3 toHero = hero().transform().position() - g;
  toHero.y = 0;
  heroAt(g + glm::normalize(toHero) * 0.9f, g);
  std::string punch;
  ASSERT_TRUE(engine::ui::click(w(), obj("HeroControls/Actions/Punch"), punch)) << punch;
  seconds(0.25f);
  shot("fight_punch.png");
  for (int i = 0; i < 10 && !officer().dead; ++i) {
    engine::ui::click(w(), obj("HeroControls/Actions/Punch"), punch);
    seconds(0.8f);
  }
  EXPECT_TRUE(officer().dead) << "the on-screen punch button beats it";
  seconds(1.2f);
  shot("fight_guard_down.png");
}

}  // namespace
}  // namespace enemytest
