// The hero through the orbit camera in the real mission scene, offscreen: standing,
// flying and giant. The pictures go to build/.../hero_views/ to be looked at; the checks
// are what each must show: the hero in the middle of the screen, still there while
// flying, a giant's body (hero 0's green) much larger than the small one.
#include <filesystem>

#include "engine/render/renderer.h"
#include "tests/game/hero/hero_fixture.h"

namespace herotest {
namespace {

struct Coverage {
  int suit = 0;   // the small body's blue suit
  int giant = 0;  // hero 0's giant green
};

// The middle of the screen only: the controls and gauges sit at the edges.
Coverage measure(const engine::Image& img) {
  Coverage c;
  for (int y = img.height * 15 / 100; y < img.height * 95 / 100; ++y)
    for (int x = img.width * 30 / 100; x < img.width * 70 / 100; ++x) {
      engine::Color p = img.pixel(x, y);
      if (p.b - p.r > 0.45f && p.b - p.g > 0.25f) ++c.suit;
      if (p.g - p.r > 0.12f && p.g - p.b > 0.18f) ++c.giant;
    }
  return c;
}

class Views : public HeroWorld {
 protected:
  engine::Image shot(const char* name) {
    auto* renderer = w().service<engine::Renderer>();
    EXPECT_NE(renderer, nullptr) << "no offscreen GLES 3";
    if (!renderer) return {};
    engine::Image img = renderer->capture();
    std::filesystem::create_directories(IRONHOLD_HERO_VIEWS);
    engine::writePng(std::string(IRONHOLD_HERO_VIEWS) + "/" + name, img);
    return img;
  }
};

TEST_F(Views, StandingFlyingAndGiantThroughTheOrbitCamera) {
  engine::Prefs::setInt("SelectedHorse", 0);
  play(8);  // mission 9: no opening film takes the hero away
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  standInTheYard();
  step(60);
  Coverage standing = measure(shot("hero_standing.png"));
  EXPECT_GT(standing.suit, 800) << "the hero stands in the middle of the picture";
  EXPECT_EQ(standing.giant, 0);

  flight().flybtndown();
  step(1);
  flight().flybtnup();
  stick(0.6f);
  step(100);
  ASSERT_TRUE(flight().fly);
  EXPECT_GT(heroPos().y, 3.f);
  Coverage flying = measure(shot("hero_flying.png"));
  EXPECT_GT(flying.suit, 800) << "the camera stays with the flying hero";
  stick(0);
  flight().flybtndown();  // land again
  step(1);
  flight().flybtnup();
  seconds(4);
  ASSERT_FALSE(flight().fly);

  giant().player_transformbar->setFillAmount(1);
  step(2);
  ASSERT_TRUE(obj("HeroControls/Actions/Transform0").activeInHierarchy());
  ASSERT_TRUE(engine::ui::click(w(), obj("HeroControls/Actions/Transform0"), why)) << why;
  seconds(2.5f);
  ASSERT_TRUE(obj("Hero/bigbrute").activeInHierarchy());
  Coverage big = measure(shot("hero_giant.png"));
  EXPECT_GT(big.giant, 2 * standing.suit) << "the giant fills far more of the picture";
  EXPECT_LT(big.suit, standing.suit / 10) << "the small body is gone";
}

}  // namespace
}  // namespace herotest
