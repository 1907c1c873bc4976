// The back key on every screen, the pause when the app loses focus, and the tap guard
// after a house ad, on the real scenes.
#include <functional>
#include <ostream>

#include "engine/platform/window.h"
#include "game/shell/back_route.h"
#include "tests/game/shell/shell_fixture.h"

namespace fronttest {
namespace {

// Drives the back key, the loss of focus and the tap guard through the Shell fixture and reads the
// result from panels, scene name, time scale and events. The back key runs from a table: arrange
// brings the game to a screen, the shared test body presses back once, and check judges the
// outcome, in some cases pressing again to see the next layer answer. The plain tests after the
// table set up their own screens, and where they count events they drain the earlier ones first.
struct BackCase {
  const char* name;
  std::function<void(Shell&)> arrange;
  std::function<void(Shell&)> check;  // after one back press
};

// Failures name the case, not its bytes.
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

// Shell brings the world and its helpers, WithParamInterface brings GetParam(). The case lambdas
// are not members of the fixture, so the Shell helpers they call must be public.
class BackOnEveryScreen : public Shell, public testing::WithParamInterface<BackCase> {};

TEST_P(BackOnEveryScreen, AnswersAsTheScreensOwnButtonDoes) {
  GetParam().arrange(*this);
  back();
  GetParam().check(*this);
}

const BackCase kBackCases[] = {
    {"ConsentAsksToQuit", [](Shell& t) { t.open("M_Privacy"); },
     [](Shell& t) {
       EXPECT_TRUE(t.active("Consent/QuitDialog"));
       EXPECT_FALSE(t.w().quitRequested());
       // The dialog is on top now, so this second press must close it and neither quit nor leave
       // the scene.
       t.back();
       EXPECT_FALSE(t.active("Consent/QuitDialog")) << "back on the dialog closes it";
       EXPECT_EQ(t.w().activeSceneName(), "M_Privacy");
     }},
    {"MainMenuOpensTheExitConfirmation", [](Shell& t) { t.open("M_MainMenu"); },
     [](Shell& t) {
       EXPECT_TRUE(t.active("Menu/ExitDialog"));
       t.back();
       EXPECT_FALSE(t.active("Menu/ExitDialog"));
       EXPECT_FALSE(t.w().quitRequested());
     }},
    {"MoreGamesDialogCloses",
     [](Shell& t) {
       t.open("M_MainMenu");
       t.tap("Menu/MoreGames");
     },
     [](Shell& t) {
       EXPECT_FALSE(t.active("Menu/MoreGamesDialog"));
       EXPECT_FALSE(t.active("Menu/ExitDialog")) << "only the dialog answered";
     }},
    {"PrivacyTextCloses",
     [](Shell& t) {
       t.open("M_MainMenu");
       t.tap("Menu/Privacy");
     },
     [](Shell& t) {
       EXPECT_FALSE(t.active("Menu/PrivacyText"));
       EXPECT_TRUE(t.active("Menu/Privacy"));
     }},
    {"RatingPanelCloses",
     [](Shell& t) {
       t.open("M_MainMenu");
       t.tap("Menu/Rate");
     },
     [](Shell& t) { EXPECT_FALSE(t.active("Menu/RateOverlay")); }},
    {"HeroScreenGoesBackToTheMenu", [](Shell& t) { t.open("M_PlayerSelection"); },
     [](Shell& t) {
       // A frame runs before the scene name is read, so that a scene change requested by the press
       // can take effect.
       t.frames(1);
       EXPECT_EQ(t.w().activeSceneName(), "M_MainMenu");
     }},
    {"ShopGoesBackToTheHeroScreen",
     [](Shell& t) {
       t.open("M_PlayerSelection");
       t.tap("HeroScreen/Main/Shop");
     },
     [](Shell& t) {
       EXPECT_FALSE(t.active("HeroScreen/Shop"));
       EXPECT_TRUE(t.active("HeroScreen/Main"));
       EXPECT_EQ(t.w().activeSceneName(), "M_PlayerSelection");
     }},
    {"PurchaseConfirmationCancels",
     [](Shell& t) {
       // The balance is set before the scene opens, and check reads the same 5000 after back: a
       // press that answered Yes and took any money would show there.
       engine::Prefs::setInt("Total_Currency", 5000);
       t.open("M_PlayerSelection");
       t.tap("HeroScreen/Main/Shop");
       t.tap("HeroScreen/Shop/Panel/Right");
       t.tap("HeroScreen/Shop/Panel/Buy");
       ASSERT_TRUE(t.active("HeroScreen/Shop/Confirm"));
     },
     [](Shell& t) {
       EXPECT_FALSE(t.active("HeroScreen/Shop/Confirm"));
       EXPECT_TRUE(t.active("HeroScreen/Shop/Panel")) << "onNoButtonPressed, as the close button";
       EXPECT_EQ(t.pref("Total_Currency"), 5000);
     }},
    {"MissionScreenGoesBackToTheHeroScreen", [](Shell& t) { t.open("M_LevelSelection"); },
     [](Shell& t) {
       t.frames(1);
       EXPECT_EQ(t.w().activeSceneName(), "M_PlayerSelection");
       EXPECT_TRUE(t.logged("back: Missions (back)"));
     }},
    {"MissionScreenWhileLoadingStays",
     [](Shell& t) {
       t.open("M_LevelSelection");
       // The tap leaves the loading view up in the same scene. Back must then do nothing: going to
       // the hero screen, as it does from the idle mission screen, would break off a load already
       // begun.
       t.tap("Missions/Grid/Mission1");
     },
     [](Shell& t) {
       EXPECT_TRUE(t.active("Missions/Loading"));
       EXPECT_EQ(t.w().activeSceneName(), "M_LevelSelection");
     }},
    {"MissionStartScreenLeavesForTheMenu", [](Shell& t) { t.startMission(0); },
     [](Shell& t) {
       t.frames(1);
       EXPECT_EQ(t.w().activeSceneName(), "M_MainMenu");
     }},
    {"PlayPausesAndBackOnThePanelResumes", [](Shell& t) { t.playMission(0); },
     [](Shell& t) {
       EXPECT_TRUE(t.active(t.dialogs().pausedPanel));
       EXPECT_EQ(t.w().time().timeScale(), 0);
       t.drainEvents();
       t.back();
       EXPECT_FALSE(t.active(t.dialogs().pausedPanel));
       EXPECT_EQ(t.w().time().timeScale(), 1);
       EXPECT_TRUE(t.active(t.dialogs().PauseBtn));
     }},
    {"SuccessPanelGoesToTheMenu",
     [](Shell& t) {
       engine::Prefs::setInt("Rated", 1);
       t.playMission(0);
       t.gm().OnSuccess();
       t.frames(1);
     },
     [](Shell& t) {
       t.frames(1);
       EXPECT_EQ(t.w().activeSceneName(), "M_MainMenu");
     }},
    {"FailurePanelGoesToTheMenu",
     [](Shell& t) {
       t.playMission(0);
       t.gm().OnFail();
       t.frames(1);
     },
     [](Shell& t) {
       t.frames(1);
       EXPECT_EQ(t.w().activeSceneName(), "M_MainMenu");
     }},
    {"HouseAdClosesAndThePauseStays",
     [](Shell& t) {
       // Both settings and the two-second wait come before the pause, because the tap on the pause
       // button is what shows the ad and it needs one already loaded.
       engine::Settings::global().set("ads.fill_rate", "1");
       engine::Prefs::setInt("MissionsPlayed", 1);  // past the first mission: ads show
       t.playMission(0);
       t.seconds(2);  // an interstitial has loaded
       t.tap("Canvas/HUD/PauseBtn");
       ASSERT_NE(t.ads().showing(), nullptr);
     },
     [](Shell& t) {
       // One press answers only the top layer: the ad goes, while the pause panel under it must
       // not take the same press as a resume.
       EXPECT_EQ(t.ads().showing(), nullptr);
       EXPECT_TRUE(t.active(t.dialogs().pausedPanel));
       EXPECT_EQ(t.w().activeSceneName(), "M_GamePlay");
     }},
};

// The generator makes the case name the test's suffix, as in
// Screens/BackOnEveryScreen.AnswersAsTheScreensOwnButtonDoes/ShopGoesBackToTheHeroScreen.
// GoogleTest therefore needs each name to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Screens, BackOnEveryScreen, testing::ValuesIn(kBackCases),
                         [](const testing::TestParamInfo<BackCase>& i) { return std::string(i.param.name); });

TEST_F(Shell, LosingFocusInPlayPausesThroughThePauseButton) {
  playMission(0);
  drainEvents();
  auto* lifecycle = w().service<engine::AppLifecycle>();
  if (lifecycle) lifecycle->announce(engine::AppEvent::Background);  // as the window sends it
  else game::BackRoute::loseFocus(w());
  // No frame is run between the announcement and these checks: the pause has to be complete when
  // the call returns, since an app in the background may get no further frame.
  EXPECT_TRUE(active(dialogs().pausedPanel));
  EXPECT_EQ(w().time().timeScale(), 0);
  EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 2) << "the pause path, interstitial included";
  // Returning to the app must not resume by itself; the ten frames give a late resume time to
  // show.
  if (lifecycle) lifecycle->announce(engine::AppEvent::Foreground);
  frames(10);
  EXPECT_TRUE(active(dialogs().pausedPanel)) << "back to a paused game";
}

TEST_F(Shell, LosingFocusOnTheStartScreenOrAPanelChangesNothing) {
  startMission(0);
  // A false result means the loss of focus was not acted on; the checks after it confirm that the
  // screen stayed as it was.
  EXPECT_FALSE(game::BackRoute::loseFocus(w()));
  EXPECT_TRUE(active("Canvas/PlayButton"));
  EXPECT_FALSE(active(dialogs().pausedPanel));

  tap("Canvas/PlayButton");
  gm().OnTapPause();
  frames(1);
  // Drained after the deliberate pause, so the zero count below covers only what the loss of focus
  // adds.
  drainEvents();
  EXPECT_FALSE(game::BackRoute::loseFocus(w()));
  EXPECT_TRUE(active(dialogs().pausedPanel)) << "the pause panel stays, no second pause";
  EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 0);

  // Resuming first takes the pause panel down, so that the later check for no pause panel speaks
  // of the focus loss on the failure panel alone.
  gm().OnTapResume();
  gm().OnFail();
  frames(1);
  EXPECT_FALSE(game::BackRoute::loseFocus(w()));
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_FALSE(active(dialogs().pausedPanel));

  open("M_MainMenu");
  EXPECT_FALSE(game::BackRoute::loseFocus(w()));
  // Unlike the back key, losing focus on the menu must not bring up the exit dialog.
  EXPECT_FALSE(active("Menu/ExitDialog"));
}

TEST_F(Shell, TapsRightAfterAHouseAdClosesAreIgnored) {
  engine::Settings::global().set("ads.fill_rate", "1");
  engine::Prefs::setInt("MissionsPlayed", 1);
  open("M_MainMenu");
  auto* wrapper = game::AdsMediation::instance();
  ASSERT_NE(wrapper, nullptr);
  seconds(2);  // loaded
  wrapper->ShowInterstitial();
  frames(1);
  ASSERT_NE(ads().showing(), nullptr);
  std::string why;
  // The ad is closed by a real click on its button, since the guard concerns taps that follow such
  // a close.
  ASSERT_TRUE(engine::ui::click(w(), *game::HouseAds::bringUp(w())->closeButton, why)) << why;
  frames(2);
  // Must hold before the next tap: with the ad still up, the exit dialog would stay shut for
  // another reason than the guard.
  ASSERT_EQ(ads().showing(), nullptr);
  // A second tap a moment later, where the menu's quit button lies under the close button.
  tap("Menu/Exit");
  EXPECT_FALSE(active("Menu/ExitDialog")) << "swallowed by the guard";
  // Brackets the guard's length: it must still hold about 2 frames (0.03 s) after the close, and
  // be over some 20 frames later.
  frames(20);  // 0.33 s
  tap("Menu/Exit");
  EXPECT_TRUE(active("Menu/ExitDialog")) << "after the guard, taps work again";
}

}  // namespace
}  // namespace fronttest
