// The mission screen and the small shortcut list on their real scenes, and the two
// loading bars.
#include "tests/game/frontend/front_fixture.h"

#include "game/frontend/loading_bars.h"

namespace fronttest {
namespace {

using engine::Prefs;
using game::GlobalScripts;
using game::frontend::LevelSelection;
using game::frontend::MissionOneSelection_ZI3;

// Shared by the mission grid and the shortcut list tests. Its helpers turn a list of buttons into
// a string, so one comparison covers each button and its lock, and a failure shows which entry is
// wrong.
class MissionScreen : public FrontScreens {
 protected:
  MissionOneSelection_ZI3& screen() { return the<MissionOneSelection_ZI3>(); }
  // Open buttons as "1" (interactable, lock hidden) and locked ones as "0"; "?" for
  // anything between.
  std::string opened(const std::vector<engine::Ref<engine::GameObject>>& list, size_t lockChild) {
    std::string s;
    for (auto& o : list) {
      // The lock's place among the children differs: index 1 on the mission buttons, 0 on the
      // shortcut entries. The caller passes it.
      bool on = o->getComponent<engine::ui::Button>()->interactable, lock = o->child(lockChild)->activeSelf();
      s += on && !lock ? '1' : !on && lock ? '0' : '?';
    }
    return s;
  }
  // firstOpen(6, 15) gives six '1' and nine '0'. n must lie between 0 and `of`, as a negative
  // length would turn into a huge size_t.
  static std::string firstOpen(int n, int of) { return std::string(size_t(n), '1') + std::string(size_t(of - n), '0'); }
  // Counting does not use the events up: a test can read this and then count the click sounds of
  // the same tap.
  int interstitials() { return countEvents({"\"op\":\"show:interstitial\""}); }
};

TEST_F(MissionScreen, TheMissionCountIsClampedAndOpensThatManyButtons) {
  struct Case {
    int tank1;  // -1: absent
    int open;
  } cases[] = {{-1, 1}, {0, 1}, {6, 6}, {15, 15}, {20, 15}};
  // The absent case runs first, because opening the screen writes the clamped count back: absent
  // and 0 become 1, 20 becomes 15.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tank1);
    if (c.tank1 >= 0) Prefs::setInt("Tank1", c.tank1);
    open("M_LevelSelection");
    EXPECT_EQ(pref("Tank1"), c.open);
    EXPECT_EQ(screen().levelOpen, c.open);
    ASSERT_EQ(screen().levelsContent.size(), 15u);
    EXPECT_EQ(opened(screen().levelsContent, 1), firstOpen(c.open, 15));
  }
}

TEST_F(MissionScreen, TimeRunsAgainOnTheScreenSoTheWaitCanEnd) {
  // The ten second wait runs on game time, so a scale of 0 carried over from another scene would
  // hold it forever.
  w().time().setTimeScale(0);
  open("M_LevelSelection");
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
}

TEST_F(MissionScreen, ALockedMissionTakesNoTap) {
  open("M_LevelSelection");
  std::string why;
  // The finger lands on the lock overlay, which only says how to open the mission.
  ASSERT_TRUE(engine::ui::click(w(), obj("Missions/Grid/Mission2/Lock"), why)) << why;
  frames(1);
  EXPECT_FALSE(active(screen().loading));
  // Mission 2 would have stored index 1.
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0);
}

TEST_F(MissionScreen, AMissionButtonStoresItsIndexAndStartsTheMissionTenSecondsLater) {
  for (int mission : {1, 15}) {
    SCOPED_TRACE(mission);
    Prefs::setInt("Tank1", 15);
    // 7 belongs to neither button tested (0 and 14), so a tap that stores nothing is noticed.
    GlobalScripts::CurrLevelIndex = 7;
    open("M_LevelSelection");
    frames(1);
    drainEvents();
    tap("Missions/Grid/Mission" + std::to_string(mission));
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, mission - 1);
    EXPECT_TRUE(active(screen().loading));
    EXPECT_EQ(interstitials(), 1);
    EXPECT_EQ(countEvents({"\"event\":\"sound\"", "\"clip\":\"click\""}), 1);
    seconds(9.9);
    EXPECT_EQ(w().activeSceneName(), "M_LevelSelection");
    // 9.9 + 0.15 passes the ten seconds by a few frames; the frame after that makes the switch.
    seconds(0.15);
    frames(1);
    EXPECT_EQ(w().activeSceneName(), "M_GamePlay") << w().lastLoadError();
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, mission - 1);
  }
}

TEST_F(MissionScreen, EachOfTheFifteenButtonsPlaysItsOwnMission) {
  Prefs::setInt("Tank1", 15);
  for (int mission = 1; mission <= 15; ++mission) {
    // Opening the screen anew drops the wait begun by the last tap, so the loop needs no ten
    // seconds for each button.
    open("M_LevelSelection");
    frames(1);
    tap("Missions/Grid/Mission" + std::to_string(mission));
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, mission - 1) << "button " << mission;
  }
}

TEST_F(MissionScreen, PressesDuringTheWaitSwitchOnTheFirstAndPlayTheLatest) {
  Prefs::setInt("Tank1", 15);
  open("M_LevelSelection");
  auto& s = screen();
  s.OnBtnLevel2();
  seconds(4);
  s.OnBtnLevel9();
  // 4 + 6.1 is 10.1 seconds after the first press but only 6.1 after the second. The scene changes
  // all the same, so the later press replaces the index (9 gives 8) without restarting the wait.
  seconds(6.1);
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_GamePlay");
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 8);
}

TEST_F(MissionScreen, BackAsksForAnInterstitialAndReturnsToTheHeroScreen) {
  open("M_LevelSelection");
  drainEvents();
  tap("Missions/Back");
  EXPECT_EQ(interstitials(), 1);
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_PlayerSelection");
  EXPECT_EQ(w().buildIndexOf("M_LevelSelection"), w().buildIndexOf("M_PlayerSelection") + 1);
}

TEST_F(MissionScreen, TheLoadingBarCountsTenSecondsUntilDone) {
  Prefs::setInt("Tank1", 1);
  open("M_LevelSelection");
  auto& bar = the<game::frontend::RadialProgressBar>();
  screen().OnBtnLevel1();
  seconds(5);
  EXPECT_NEAR(bar.FillImage->fillAmount(), 0.5f, 0.01f);
  EXPECT_EQ(bar.LoadingPercent->text, "50%");
  // The frame that passes full ends at full and says so.
  bar.FillImage->setFillAmount(0.999f);
  frames(1);
  EXPECT_FLOAT_EQ(bar.FillImage->fillAmount(), 1);
  EXPECT_EQ(bar.LoadingPercent->text, "Done!");
  frames(1);
  EXPECT_EQ(bar.LoadingPercent->text, "Done!");
}

// ---- the shortcut list of the main menu ----

class Shortcuts : public MissionScreen {
 protected:
  LevelSelection& list() { return the<LevelSelection>(); }
};

TEST_F(Shortcuts, TheListLogsItsCountClampsItAndOpensThatManyEntries) {
  struct Case {
    int levelOpen;  // -1: absent
    int open;
  } cases[] = {{-1, 1}, {2, 2}, {4, 3}, {7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelOpen);
    if (c.levelOpen >= 0) Prefs::setInt("LevelOpen", c.levelOpen);
    engine::Log::clear();
    open("M_MainMenu");
    auto& lines = engine::Log::lines();
    // The raw count is logged before clamping, with an absent key read as 0: the first case logs
    // "Levlssss0" and then "1".
    auto at = std::find(lines.begin(), lines.end(), "Levlssss" + std::to_string(std::max(c.levelOpen, 0)));
    ASSERT_NE(at, lines.end());
    // The line after the match is read next, so the match must not be the last one.
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), std::to_string(c.open)) << "the clamped count follows";
    EXPECT_EQ(pref("LevelOpen"), c.open);
    frames(1);
    EXPECT_EQ(opened(list().levelsContent, 0), firstOpen(c.open, 3));
  }
}

TEST_F(Shortcuts, AnEntryLoadsItsSceneByNameBehindTheLoadingScreen) {
  Prefs::setInt("LevelOpen", 3);
  open("M_MainMenu");
  frames(1);
  drainEvents();
  tap("Menu/Shortcuts/Entries/Missions");
  // Good only until the next frame, which replaces the menu scene and this list with it.
  auto& l = list();
  EXPECT_EQ(LevelSelection::levelLoaded, "M_LevelSelection");
  EXPECT_TRUE(active(l.loading));
  EXPECT_FALSE(active(l.bg));
  EXPECT_FALSE(active(l.scroll));
  EXPECT_FALSE(active(l.btns));
  EXPECT_EQ(interstitials(), 0);
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_LevelSelection");
}

// QUICK PLAY after the game is started again goes on at the furthest open mission (the
// current index starts at 0: it played mission 1 with three open); once a mission was
// played it stays with the current one.
TEST_F(Shortcuts, QuickPlayGoesOnWhereThePlayerStopped) {
  struct Case {
    int tank1;    // -1: absent
    int current;  // CurrLevelIndex before the tap
    int plays;    // mission index the scene is asked for
  } cases[] = {{-1, 0, 0}, {3, 0, 2}, {20, 0, 14}, {3, 1, 1}, {6, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tank1 << " " << c.current);
    Prefs::setInt("LevelOpen", 3);
    Prefs::setInt("RewardedMissions", 15);  // no gift pop-up over the list
    if (c.tank1 >= 0) Prefs::setInt("Tank1", c.tank1);
    open("M_MainMenu");
    frames(1);
    GlobalScripts::CurrLevelIndex = c.current;
    tap("Menu/Shortcuts/Entries/QuickPlay");
    EXPECT_EQ(LevelSelection::levelLoaded, "M_GamePlay");
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, c.plays);
  }
  // The index is static and outlives this scene, so it is put back to its starting value.
  GlobalScripts::CurrLevelIndex = 0;
}

TEST_F(Shortcuts, AnUnknownSceneIsLoggedAndTheListStays) {
  open("M_MainMenu");
  list().ChangeScene("M_Nowhere");
  EXPECT_TRUE(logged("LevelSelection on 'Menu/Shortcuts': no scene 'M_Nowhere' in the build order"));
  // The name is checked before the list is hidden; otherwise the player would be left on a loading
  // screen that never ends.
  EXPECT_FALSE(active(list().loading));
  EXPECT_TRUE(active(list().btns));
  frames(2);
  EXPECT_EQ(w().activeSceneName(), "M_MainMenu");
}

TEST_F(Shortcuts, BackGoesOneStepBackWithoutAnAdvertisement) {
  Prefs::setInt("PolicyAgreed", 1);
  open("M_MainMenu");
  drainEvents();
  list().OnBtnBack();
  // Exactly one frame: with the consent stored, the next one would send the player forward to the
  // menu again.
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_Privacy");
  EXPECT_EQ(interstitials(), 0);
}

// ---- the slider bar, on a small canvas of its own ----

TEST_F(FrontScreens, TheSliderBarRunsFromZeroAtItsRate) {
  // The saved 0.7 shows that the bar is set back to 0 at the start. "Empty" names no `loading`
  // object and must only log.
  const char* scene = R"(
object "Canvas"
  component Canvas
  end
  object "Loading"
    component DemoSlider
      loading = @"Canvas/Loading"
    end
    object "Bar"
      component Slider
        value = 0.7
      end
    end
  end
  object "Empty"
    component DemoSlider
    end
  end
end
)";
  ASSERT_TRUE(w().loadSceneFromText("Bars", scene, "bars.scene")) << w().lastLoadError();
  frames(1);
  auto* slider = obj("Canvas/Loading/Bar").getComponent<engine::ui::Slider>();
  EXPECT_NEAR(slider->value(), 0.099f / 60, 1e-4f) << "set to 0, then one frame's step";
  seconds(5);
  // The extra 1/60 is the frame run before the first check: 0.099 × 5.0167 is about 0.497. The
  // tolerance is little more than one frame's step.
  EXPECT_NEAR(slider->value(), 0.099f * (5 + 1.f / 60), 2e-3f);
  seconds(10);
  // Fifteen seconds at this rate would come to about 1.49.
  EXPECT_FLOAT_EQ(slider->value(), 1) << "held at the end of its range";
  EXPECT_TRUE(logged("DemoSlider on 'Canvas/Empty': no Slider below 'loading'"));
}

}  // namespace
}  // namespace fronttest
