// What a player must see on each mission screen, read from offscreen frames of the real
// renderer: the start screen's play button, the HUD in play, the pause and success
// panels with their buttons, and the house ad over the pause.
#include "tests/game/game_fixture.h"

#include <set>

#include "engine/render/renderer.h"
#include "game/ads/house_ads.h"

namespace gametest {
namespace {

struct Rgb {
  int r, g, b;
};

class Screens : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    if (!w().service<engine::Renderer>()) GTEST_SKIP() << "no GLES 3 here";
  }
  void capture() {
    picture = w().service<engine::Renderer>()->capture();
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
  }
  Rgb at(int x, int y) const {
    const uint8_t* p = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The pixel is within `tol` of the colour on every channel.
  void expectColour(const char* what, int x, int y, Rgb want, int tol = 14) {
    Rgb c = at(x, y);
    EXPECT_TRUE(std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol)
        << what << " at " << x << "," << y << ": saw " << c.r << " " << c.g << " " << c.b << ", want " << want.r
        << " " << want.g << " " << want.b;
  }
  // Not a blank frame: many distinct colours.
  void expectNotBlank() {
    std::set<uint32_t> colours;
    for (size_t i = 0; i < picture.rgba.size(); i += 4 * 97)
      colours.insert(uint32_t(picture.rgba[i]) << 16 | uint32_t(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2]);
    EXPECT_GT(colours.size(), 40u);
  }
  // Lets any house ad close by itself (five unscaled seconds).
  void waitOutTheAd() { frames(5 * 60 + 30); }

  engine::Image picture;
  static constexpr Rgb kOrange{224, 160, 48};  // buttons, the play disc
  static constexpr Rgb kCard{42, 49, 64};      // panel cards
};

TEST_F(Screens, TheStartScreenShowsThePlayButtonOverTheYard) {
  play(2);
  capture();
  expectNotBlank();
  expectColour("play disc", 575, 360, kOrange);
  expectColour("play triangle", 640, 360, {32, 20, 8}, 20);
}

TEST_F(Screens, InPlayTheHudShowsThePauseButtonAndTheControls) {
  play(2);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  frames(30);
  capture();
  expectNotBlank();
  expectColour("pause button", 1224, 30, kOrange);
  expectColour("pause bars", 1215, 52, {32, 20, 8}, 20);
  // The knob lets a little of the scene through: a darker floor greys it.
  expectColour("joystick knob", 160, 560, {236, 236, 236}, 30);
}

TEST_F(Screens, PausingShowsTheHouseAdThenThePausePanel) {
  engine::Settings::global().set("ads.fill_rate", "1");
  engine::Prefs::setInt("MissionsPlayed", 1);  // a player past the first mission sees ads
  play(2);
  gm().StartGame();
  seconds(2);  // an interstitial has loaded
  gm().OnTapPause();
  frames(1);
  capture();
  expectColour("house ad card", 250, 200, {122, 30, 30});
  expectColour("close button", 1205, 40, {240, 240, 240}, 18);
  waitOutTheAd();
  capture();
  expectColour("pause card", 400, 250, kCard);
  expectColour("Resume button", 510, 330, kOrange);
  expectColour("Main menu button", 510, 498, kOrange);
}

TEST_F(Screens, WinningShowsTheSuccessPanelWithItsButtons) {
  engine::Prefs::setInt("Rated", 1);
  play(0);
  gm().StartGame();
  gm().OnSuccessAfter();
  frames(70);
  waitOutTheAd();
  capture();
  expectColour("success card", 400, 250, kCard);
  expectColour("Next button", 510, 330, kOrange);
  expectColour("More games button", 665, 498, {90, 138, 208});
}

}  // namespace
}  // namespace gametest
