// What a player must see on each front screen, read from offscreen frames of the real
// renderer at 1280×720 (canvas units are pixels there): the buttons that lead on, the
// selection, lit stars, locks over what is locked, and the loading ring.
#include "tests/game/frontend/front_fixture.h"

#include <cstdlib>
#include <set>

#include "engine/render/renderer.h"

namespace fronttest {
namespace {

using engine::Prefs;

struct Rgb {
  int r, g, b;
};

class Pictures : public FrontScreens {
 protected:
  void SetUp() override {
    FrontScreens::SetUp();
    if (!w().service<engine::Renderer>()) GTEST_SKIP() << "no GLES 3 here";
    Prefs::setInt("RewardedMissions", 15);  // no reward pop-up over the screens
  }
  // `least`: distinct colours a frame of this screen shows at the least.
  void capture(size_t least = 20) {
    picture = w().service<engine::Renderer>()->capture();
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    std::set<uint32_t> colours;
    for (size_t i = 0; i < picture.rgba.size(); i += 4 * 97)
      colours.insert(uint32_t(picture.rgba[i]) << 16 | uint32_t(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2]);
    EXPECT_GE(colours.size(), least) << "not a blank frame";
  }
  Rgb at(int x, int y) const {
    const uint8_t* p = &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  void expectColour(const std::string& what, int x, int y, Rgb want, int tol = 16) {
    Rgb c = at(x, y);
    EXPECT_TRUE(std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol)
        << what << " at " << x << "," << y << ": saw " << c.r << " " << c.g << " " << c.b << ", want " << want.r
        << " " << want.g << " " << want.b;
  }
  void expectDark(const std::string& what, int x, int y) {
    Rgb c = at(x, y);
    EXPECT_TRUE(c.r < 50 && c.g < 60 && c.b < 80) << what << " at " << x << "," << y << ": saw " << c.r << " " << c.g
                                                 << " " << c.b;
  }

  struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  };
  // Every pixel of `area` outside `skip` has the colour of the area's first corner: a
  // cover shows nothing of what lies under it.
  void expectPlain(const std::string& what, Box area, std::initializer_list<Box> skip, int tol = 6) {
    Rgb base = at(area.x0, area.y0);
    int odd = 0, fx = 0, fy = 0;
    for (int y = area.y0; y <= area.y1; ++y)
      for (int x = area.x0; x <= area.x1; ++x) {
        bool skipped = false;
        for (const Box& b : skip) skipped = skipped || b.holds(x, y);
        Rgb c = at(x, y);
        if (skipped || (std::abs(c.r - base.r) <= tol && std::abs(c.g - base.g) <= tol && std::abs(c.b - base.b) <= tol))
          continue;
        if (odd++ == 0) fx = x, fy = y;
      }
    EXPECT_EQ(odd, 0) << what << ": " << odd << " pixels differ from " << base.r << " " << base.g << " " << base.b
                      << ", the first at " << fx << "," << fy;
  }

  engine::Image picture;
  static constexpr Rgb kGreen{47, 180, 87};     // buttons that lead on
  static constexpr Rgb kGrey{74, 85, 104};      // buttons that step back
  static constexpr Rgb kRed{200, 64, 42};       // exit and close
  static constexpr Rgb kBlue{47, 111, 214};     // open missions
  static constexpr Rgb kGold{242, 194, 48};     // selection, locks
  static constexpr Rgb kLit{51, 217, 77};       // a lit star
  static constexpr Rgb kWhite{255, 255, 255};
};

TEST_F(Pictures, TheConsentScreenOffersQuitAndAcceptWithTheLinkAbove) {
  open("M_Privacy");
  capture();
  expectColour("accept button", 600, 548, kGreen);
  expectColour("quit button", 196, 548, kGrey);
  expectColour("policy link underline", 300, 496, {108, 196, 255}, 30);
}

TEST_F(Pictures, TheMenuShowsPlayAndExitOverTheYard) {
  open("M_MainMenu");
  frames(2);
  capture();
  expectColour("play button", 480, 228, kGreen);
  expectColour("exit button", 1162, 74, kRed);
}

TEST_F(Pictures, PressedStarsAreLitGreenAndTheRestStayWhite) {
  open("M_MainMenu");
  tap("Menu/Rate");
  tap("Menu/RateOverlay/Rating/Stars/Star3");
  capture();
  const int xs[] = {384, 512, 640, 768, 896};
  for (int i = 0; i < 5; ++i) expectColour("star " + std::to_string(i + 1), xs[i], 352, i < 3 ? kLit : kWhite);
}

TEST_F(Pictures, TheChosenHeroIsMarkedGold) {
  open("M_PlayerSelection");
  capture();
  expectColour("mark beside hero 1", 30, 219, kGold);
  tap("HeroScreen/Main/Heroes/Stinger");
  capture();
  expectColour("mark beside hero 3", 30, 447, kGold);
  expectDark("no mark beside hero 1", 30, 219);
}

TEST_F(Pictures, ALockedShopHeroShowsThroughWithASmallGoldLock) {
  open("M_PlayerSelection");
  tap("HeroScreen/Main/Shop");
  tap("HeroScreen/Shop/Panel/Right");
  tap("HeroScreen/Shop/Panel/Right");
  capture();
  expectColour("lock body", 724, 500, kGold);
  expectColour("buy button", 870, 660, {224, 160, 32});
}

TEST_F(Pictures, OpenMissionsAreBlueAndLockedOnesDarkUnderALock) {
  Prefs::setInt("Tank1", 2);
  open("M_LevelSelection");
  frames(1);
  capture();
  expectColour("mission 1", 120, 180, kBlue);
  expectColour("mission 2", 340, 180, kBlue);
  expectDark("mission 3", 560, 180);
  expectColour("lock of mission 3", 624, 240, kGold);
}

TEST_F(Pictures, ALockShowsOnlyItselfOverWhatItCovers) {
  // Fresh store: mission 10, the fifth move and the mission shortcut are locked. The
  // boxes left out hold the lock's own icon and caption.
  struct Case {
    const char* what;
    const char* scene;
    const char* opener;  // tapped first, or null
    Box area;
    std::initializer_list<Box> lockParts;
  } cases[] = {
      {"mission 10", "M_LevelSelection", nullptr, {1000, 345, 1160, 470}, {{1044, 362, 1116, 436}, {1060, 440, 1100, 474}}},
      {"move 5", "M_PlayerSelection", "HeroScreen/Main/Moves", {284, 372, 476, 458}, {{345, 379, 415, 449}}},
      {"missions shortcut", "M_MainMenu", nullptr, {226, 560, 334, 628}, {{249, 569, 311, 631}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.scene);
    if (c.opener) tap(c.opener);
    frames(1);
    capture();
    expectPlain(c.what, c.area, c.lockParts);
  }
}

TEST_F(Pictures, TheMenuLoadingBarStartsEmpty) {
  Prefs::setInt("LevelOpen", 3);
  open("M_MainMenu");
  frames(1);
  tap("Menu/Shortcuts/Entries/Missions");  // the frame that shows the overlay, before the switch
  capture(4);
  ASSERT_TRUE(active("Menu/Loading"));
  for (int x : {340, 640, 940}) expectColour("empty bar", x, 390, {42, 58, 85}, 8);
}

TEST_F(Pictures, TheLoadingRingFillsClockwiseFromTheTop) {
  open("M_LevelSelection");
  the<game::frontend::MissionOneSelection_ZI3>().OnBtnLevel1();
  seconds(2.5);  // a quarter
  capture();
  expectColour("filled right of the top", 697, 270, {47, 212, 106}, 30);
  expectColour("empty left of the top", 583, 270, {36, 50, 74}, 20);
}

}  // namespace
}  // namespace fronttest
