// The real mission scene: the hero kicks a car in the street outside the prison and it
// flies and bursts; the sledgehammer knocked into the main gate swings it open. Pictures
// go to build/.../world_views/ to be looked at; the checks are what a player must see
// happen.
#include <filesystem>

#include "engine/render/renderer.h"
#include "game/hero/orbit_camera.h"
#include "tests/game/world/world_fixture.h"

namespace worldtest {
namespace {

class Street : public WorldYard {
 protected:
  void start() {
    play(8);  // mission 9: the hero is in play at once
    std::string why;
    ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
    step(5);
  }
  // The hero at `at` facing `yaw`, the orbit camera behind it.
  void place(Vec3 at, float yaw) {
    engine::GameObject& hero = obj("Hero");
    hero.transform().setPosition(at);
    hero.transform().setEulerAngles(Vec3(0, yaw, 0));
    hero.getComponent<engine::Rigidbody>()->setVelocity(Vec3(0));
    obj("Main Camera").getComponent<game::hero::ThirdPersonOrbitCam>()->angleH = yaw;
    step(30);
  }
  engine::Image shot(const std::string& name) {
    auto* renderer = w().service<engine::Renderer>();
    EXPECT_NE(renderer, nullptr) << "no offscreen GLES 3";
    if (!renderer) return {};
    engine::Image img = renderer->capture();
    std::filesystem::create_directories(IRONHOLD_WORLD_VIEWS);
    engine::writePng(std::string(IRONHOLD_WORLD_VIEWS) + "/" + name, img);
    return img;
  }
  // Fiery pixels (the blast's fire and sparks) in the picture.
  static int fire(const engine::Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = img.width / 5; x < img.width * 4 / 5; ++x) {
        engine::Color p = img.pixel(x, y);
        if (p.r > 0.85f && p.g > 0.35f && p.b < 0.45f && p.r - p.b > 0.5f) ++n;
      }
    return n;
  }
};

TEST_F(Street, HeroKicksACarAndItFliesAndBursts) {
  start();
  const std::string car = "Traffic/CarS3";  // eastbound, at x 5 on z 53
  const Vec3 carAt = pos(car);
  place(carAt + Vec3(0, 0.9f, 1.75f), 180);  // beside its cabin, facing it
  shot("car_before.png");
  auto& hero = *obj("Hero").getComponent<game::hero::BasicBehaviour>();
  // Half the kicks are the straight kick that throws cars; try until one is.
  bool thrown = false;
  for (int attempt = 0; attempt < 12 && !thrown; ++attempt) {
    hero.onkickbtn();
    for (int i = 0; i < 60 && !thrown; ++i) {
      step(1);
      thrown = glm::length(body(car).velocity()) > 5;
    }
    step(30);
  }
  ASSERT_TRUE(thrown) << "a straight kick throws the car";
  EXPECT_LT(body(car).velocity().z, -5.f) << "away from the hero";
  EXPECT_EQ(roots("ExplosionCar(Clone)"), 1);
  seconds(0.3f);
  EXPECT_GE(roots("Cabin(Clone)") + roots("Hood(Clone)") + roots("Roof(Clone)"), 1) << "it bursts into parts";
  EXPECT_GT(fire(shot("car_blast.png")), 300) << "the blast shows";
  seconds(2.f);
  EXPECT_FALSE(active(car));
  shot("car_after.png");
}

TEST_F(Street, HammerKnockedIntoTheMainGateSwingsItOpen) {
  start();
  const Vec3 hammer = pos("Arena/GateHammer");
  place(hammer + Vec3(0, 0.1f, -0.95f), 0);  // behind the workbench, facing the gate
  shot("gate_before.png");
  auto& hero = *obj("Hero").getComponent<game::hero::BasicBehaviour>();
  auto& tween = *obj("Arena/Gate").getComponent<game::world::RotationTween>();
  for (int attempt = 0; attempt < 4 && !tween.playing() && !tween.finished(); ++attempt) {
    hero.onpunchbtn();
    seconds(2.5f);
  }
  ASSERT_TRUE(tween.playing() || tween.finished()) << "the hammer reached the gate";
  EXPECT_TRUE(engine::Log::contains("OPENgATEs"));
  seconds(0.8f);
  shot("gate_opening.png");
  seconds(3.f);
  EXPECT_TRUE(tween.finished());
  EXPECT_GT(obj("Arena/Gate").transform().eulerAngles().y, 90.f) << "open toward the street";
  shot("gate_open.png");
}

}  // namespace
}  // namespace worldtest
