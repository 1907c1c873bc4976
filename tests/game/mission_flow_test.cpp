// The mission flow on the real mission scene: start screen, play, pause, the ends of a
// mission and what they write, the rating branch, restarts and the mission index past
// the last mission.
#include "tests/game/game_fixture.h"

#include "engine/audio/audio.h"
#include "game/mission/level_intro.h"
#include "game/mission/mission_setup.h"
#include "game/state/progress.h"

namespace gametest {
namespace {

using engine::Prefs;
using game::GlobalScripts;

// Missions are passed as zero-based indexes, so play(4) loads mission 5 and start(0) plays mission
// 1. The helpers follow the scene's own order: load onto the start screen, leave it, then report
// an end. Prefs that an end of the mission reads are set before that end is reported.
class MissionFlow : public GameWorld {
 protected:
  // LevelOpen is compared with this looked-up index, so the tests don't depend on where M_GamePlay
  // sits in the build list.
  int buildIndex() { return w().buildIndexOf("M_GamePlay"); }
  // The rating request opens the publisher's store page, not the game's own.
  std::string publisherPage() { return "open page: " + engine::Settings::global().getString("pages.publisher"); }
  // Start screen → playing.
  void start(int level) {
    // Loading leaves the scene on its start screen with time at scale 0; StartGame is what sets it
    // running.
    play(level);
    gm().StartGame();
    frames(1);
  }
  // A win reported the way the objectives report it, carried to its panel.
  void win() {
    gm().OnSuccessAfter();
    // OnSuccessAfter reports the win a second later, so the wait goes just past that second.
    seconds(1.05);
  }
};

TEST_F(MissionFlow, StartScreenHoldsTimeUntilPlayThenPauseAsksTwiceForAnAd) {
  play(4);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
  EXPECT_TRUE(active(gm().PlayButton));
  EXPECT_FALSE(active(dialogs().PauseBtn));
  // Two seconds of frames at 60 a second. The limit of 480 must still be whole afterwards, because
  // the countdown follows scaled time.
  frames(120);
  EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, 480) << "the countdown stands still on the start screen";

  std::string why;
  // A click on the real button, not a direct StartGame call, so the button's bindings in the scene
  // are covered as well.
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  frames(2);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  EXPECT_FALSE(active(gm().PlayButton)) << "the play button's binding hides the start screen";
  EXPECT_TRUE(active(dialogs().PauseBtn));
  EXPECT_TRUE(active(dialogs().mobileControls));
  EXPECT_TRUE(active(dialogs().GameControls));
  EXPECT_TRUE(gm().GamePlayed);

  // Empties the event list so that the count below holds only what the pause itself asks for.
  drainEvents();
  gm().OnTapPause();
  EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 2) << "the manager and the pause dialog both ask";
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
  EXPECT_TRUE(active(dialogs().pausedPanel));
  EXPECT_FALSE(active(dialogs().PauseBtn));
  EXPECT_FALSE(active(gm().Controls));

  gm().OnTapResume();
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  EXPECT_FALSE(active(dialogs().pausedPanel));
  EXPECT_TRUE(active(dialogs().PauseBtn));
  EXPECT_TRUE(active(gm().Controls)) << "Controls is the dialogs' GameControls in this scene, so it comes back";

  // GameControls is optional: without it the pause panel still opens.
  dialogs().GameControls = nullptr;
  // Called on the dialogs directly, since this step is about the dialog's own handling of the null
  // reference and not the manager's.
  dialogs().Dia_Paused();
  EXPECT_TRUE(active(dialogs().pausedPanel));
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
}

// The success dialog raises CurrLevelIndex once and unlocks by the "Tank1" rule.
TEST_F(MissionFlow, WinningRaisesTheIndexOnceAndUnlocksTheNextMissionOnTheFirstRunOnly) {
  // The unlock rule in numbers: Tank1 goes up by one only when it equals level + 1. Index 1 with
  // Tank1 2 gives 3, while index 0 with Tank1 6 is a replay and stays at 6. CurrLevelIndex goes up
  // in both cases.
  struct Case {
    const char* what;
    int level, tank1Before, tank1After;
  } cases[] = {
      {"first run, mission 1", 0, 1, 2},
      {"first run, mission 2", 1, 2, 3},
      {"replay of mission 1", 0, 6, 6},
      {"mission 3 with Tank1 3", 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::setInt("Tank1", c.tank1Before);
    // It matters for the last case only: index 2 is one of the two missions that ask for a rating,
    // and the question would come before the success panel.
    Prefs::setInt("Rated", 1);  // no rating request in the way
    Prefs::setInt("LevelOpen", 0);
    start(c.level);
    win();
    EXPECT_TRUE(active(dialogs().successPanel));
    EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, c.level + 1);
    EXPECT_EQ(Prefs::getInt("Tank1"), c.tank1After);
    EXPECT_EQ(Prefs::getInt("LevelOpen"), buildIndex());
    // The default of -1 tells a marker written as 0 from one that was not written at all.
    EXPECT_EQ(Prefs::getInt("InventoryStoredToLoad", -1), 0);
    // More reports of the same win change nothing.
    gm().OnSuccess();
    // The repeat comes in through the manager and straight through the dialog, so the guard has to
    // hold on both paths.
    dialogs().Dia_Success();
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, c.level + 1);
    EXPECT_EQ(Prefs::getInt("Tank1"), c.tank1After);
  }
}

TEST_F(MissionFlow, AFailureWhilePausedWaitsForTimeToRunButOnFailShowsAtOnce) {
  start(0);
  gm().OnTapPause();
  gm().OnFailAfter(2);
  // OnFailAfter counts scaled time, so none of its two seconds pass here.
  frames(600);  // ten seconds of frames at time scale 0
  EXPECT_FALSE(active(dialogs().failedPanel));
  gm().OnTapResume();
  // After the resume the full two seconds are still to run: at 1.9 the panel is closed, and at 2.1
  // it is open.
  seconds(1.9);
  EXPECT_FALSE(active(dialogs().failedPanel));
  seconds(0.2);
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);

  // A fresh scene is needed, because the failure panel above has already used up this one's single
  // ending. OnFail has no delay, so stopped time doesn't hold it back.
  start(0);
  gm().OnTapPause();
  gm().OnFail();
  EXPECT_TRUE(active(dialogs().failedPanel));
}

TEST_F(MissionFlow, DeathAndTimeUpInOneMissionShowOnePanelOneSoundOneAdRequest) {
  play(7);
  EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, 350);
  gm().StartGame();
  drainEvents();
  // The two failures overlap: this one is due at 2 seconds and the clock runs out at 0.5. At 0.6
  // the panel is therefore the clock's work, with the other report still pending.
  gm().OnFailAfter(2);                 // the hero falls...
  timer().timeToCompleteLevel = 0.5f;  // ...while the clock runs out first
  seconds(0.6);
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_EQ(text(timer().TimeUptext), "Time's Up");
  // Five seconds of frames, in which the pending failure gets its chance to add a second panel,
  // sound or ad request.
  frames(300);
  // Another source of failure (an emptied life bar) reports too.
  engine::GameObject& controls = *gm().Controls;
  // Switched back on by hand, so that finding the controls hidden again proves the later OnFail
  // ran and wasn't dropped whole.
  controls.setActive(true);
  gm().OnFail();
  EXPECT_FALSE(controls.activeSelf()) << "a later OnFail still hides the controls";
  // The counts run from the drain before the first failure, so they cover all three reports
  // together: the clock, the delayed fall and the direct OnFail.
  EXPECT_EQ(countEvents({"\"panel\":\"FailedPanel\",\"shown\":true"}), 1);
  EXPECT_EQ(countEvents({"\"event\":\"sound\"", "\"clip\":\"fail\""}), 1);
  EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 1);
}

// One panel per mission scene: whichever end of the mission comes second does only its
// first step (the success dialog writes the marker, the failure dialog stops the music).
TEST_F(MissionFlow, TheSecondEndOfAMissionDoesOnlyItsFirstStep) {
  using Dia = void (game::GameDialogs_ZI3::*)();
  // Pointers to the two dialog methods let one body run both orders; successFirst then picks the
  // expected values.
  struct Case {
    const char* what;
    Dia first, second;
    bool successFirst;
  } cases[] = {
      {"failure after success", &game::GameDialogs_ZI3::Dia_Success, &game::GameDialogs_ZI3::Dia_Failed, true},
      {"success after failure", &game::GameDialogs_ZI3::Dia_Failed, &game::GameDialogs_ZI3::Dia_Success, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::setInt("Tank1", 1);
    start(0);
    (dialogs().*c.first)();
    // The music is started again after the first ending, because a failure dialog coming first has
    // already stopped it. Without this the check on the second call would prove nothing.
    auto& music = *w().findWithTag("MainCamera")->getComponent<engine::AudioSource>();
    music.setEnabled(true);
    music.play();
    // Set to 1 after the first call, so a 0 found later can only have been written by the second.
    // Dia_Success writes it even when its panel is refused; Dia_Failed leaves the 1 alone.
    Prefs::setInt("InventoryStoredToLoad", 1);
    // Drops the first ending's panel, sound and ad events; the three zero counts below then speak
    // for the second call alone.
    drainEvents();
    (dialogs().*c.second)();
    EXPECT_EQ(Prefs::getInt("InventoryStoredToLoad"), c.successFirst ? 1 : 0);
    EXPECT_EQ(music.isPlaying(), !c.successFirst) << "only the failure dialog stops the music past the guard";
    EXPECT_EQ(active(dialogs().successPanel), c.successFirst);
    EXPECT_EQ(active(dialogs().failedPanel), !c.successFirst);
    // Index and Tank1 show the first ending only: 1 and 2 after a success, still 0 and 1 after a
    // failure, although a success follows it.
    EXPECT_EQ(GlobalScripts::CurrLevelIndex, c.successFirst ? 1 : 0);
    EXPECT_EQ(Prefs::getInt("Tank1"), c.successFirst ? 2 : 1);
    EXPECT_EQ(countEvents({"\"event\":\"sound\""}), 0);
    EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 0);
    EXPECT_EQ(countEvents({"\"event\":\"panel\""}), 0);
  }
}

TEST_F(MissionFlow, ASuccessAfterTheFailurePanelRaisesLevelOpenOnly) {
  // Tank1 1 fits mission 1, so a win that got past the guard would raise it to 2 and be noticed.
  Prefs::setInt("Tank1", 1);
  Prefs::setInt("LevelOpen", 0);
  start(0);
  gm().OnFail();
  // The manager writes LevelOpen itself, outside the dialog's one-panel guard. That is why this
  // value changes while the index and Tank1 stay.
  gm().OnSuccess();
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_FALSE(active(dialogs().successPanel));
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0);
  EXPECT_EQ(Prefs::getInt("Tank1"), 1);
  EXPECT_EQ(Prefs::getInt("LevelOpen"), buildIndex());
}

TEST(RatingRule, OnlyMissionsThreeAndSixAskAndNeverOnceRatedOrPutOffTwice) {
  // Indexes 2 and 5 are missions 3 and 6. For each the rows try RateSeen 0, 1 and 2 and then Rated
  // 1: the request stops at the second putting off, or at once when rated.
  struct Case {
    int index, rateSeen, rated;
    const char* choice;
  } cases[] = {
      {2, 0, 0, "OnSuccessRate"}, {2, 1, 0, "OnSuccessRate"}, {2, 2, 0, "OnSuccess"}, {2, 0, 1, "OnSuccess"},
      {5, 0, 0, "OnSuccessRate"}, {5, 1, 0, "OnSuccessRate"}, {5, 2, 0, "OnSuccess"}, {5, 0, 1, "OnSuccess"},
      {0, 0, 0, "OnSuccess"},     {3, 0, 0, "OnSuccess"},     {14, 0, 0, "OnSuccess"},
  };
  // The choice is a static function of three numbers, so no scene is loaded. It returns the name
  // of the operation to run, compared by its characters and not by pointer.
  for (const Case& c : cases)
    EXPECT_STREQ(game::GameManager_ZI3::ratingChoice(c.index, c.rateSeen, c.rated), c.choice)
        << "index " << c.index << ", RateSeen " << c.rateSeen << ", Rated " << c.rated;
}

TEST_F(MissionFlow, TheRatingBranchOpensThePageThenAsksOverAStoppedGameAndLaterLeadsToTheWin) {
  // Matches mission 3, so the win reached at the end through Later must raise it to 4.
  Prefs::setInt("Tank1", 3);
  start(2);
  gm().OnSuccessAfter();
  // The log line is written as soon as the win is reported; the page and the question follow a
  // second later.
  EXPECT_TRUE(engine::Log::contains("rateShow"));
  seconds(1.05);
  EXPECT_TRUE(engine::Log::contains(publisherPage()));
  EXPECT_FALSE(engine::Log::contains("open page: " + engine::Settings::global().getString("pages.rating")));
  EXPECT_TRUE(active(dialogs().RateUsPanel)) << "the player comes back from the page to a question";
  EXPECT_FALSE(active(dialogs().successPanel));
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 2) << "nothing is won before the answer";

  std::string why;
  // Later is pressed as a real button. Its one click closes the question, counts RateSeen up from
  // 0 to 1 and goes on to the win that had been held back.
  engine::GameObject& later = obj("Canvas/Panels/RateUsPanel/Card/Later");
  ASSERT_TRUE(engine::ui::click(w(), later, why)) << why;
  frames(2);
  EXPECT_FALSE(active(dialogs().RateUsPanel));
  EXPECT_TRUE(active(dialogs().successPanel));
  EXPECT_EQ(Prefs::getInt("RateSeen"), 1);
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 3);
  EXPECT_EQ(Prefs::getInt("Tank1"), 4);
}

TEST_F(MissionFlow, MissionSixAsksWithoutTheLogLineAndRatingLeadsToTheWin) {
  // One putting off is still below the limit of two, so mission 6 asks again.
  Prefs::setInt("RateSeen", 1);
  start(5);
  engine::Log::clear();
  win();
  EXPECT_FALSE(engine::Log::contains("rateShow"));
  ASSERT_TRUE(active(dialogs().RateUsPanel));
  // The page was already opened on the way to the question. Clearing the log means the line found
  // below comes from OnRated.
  engine::Log::clear();
  gm().OnRated();
  EXPECT_EQ(Prefs::getInt("Rated"), 1);
  EXPECT_TRUE(engine::Log::contains(publisherPage()));
  EXPECT_TRUE(active(dialogs().successPanel));
  EXPECT_FALSE(game::GameDialogs_ZI3::rateUsFlag) << "set by OnRated, cleared by the success dialog";
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 6);

  // Once rated, mission 6 goes straight to its panel; so does RateSeen 2.
  for (auto [seen, rated] : {std::pair{0, 1}, std::pair{2, 0}}) {
    // Each pair blocks the request by one condition alone: rated but never put off, then put off
    // twice but not rated.
    Prefs::setInt("RateSeen", seen);
    Prefs::setInt("Rated", rated);
    start(5);
    win();
    EXPECT_TRUE(active(dialogs().successPanel)) << "RateSeen " << seen << ", Rated " << rated;
    EXPECT_FALSE(active(dialogs().RateUsPanel));
  }
}

TEST_F(MissionFlow, RestartAfterAWinReplaysTheWonMissionAndThePlainRestartPlaysTheNext) {
  Prefs::setInt("Rated", 1);
  start(6);
  win();
  ASSERT_EQ(GlobalScripts::CurrLevelIndex, 7);
  // The win has already moved the index from 6 to 7, so this restart has to take it back by one
  // before the scene loads again.
  gm().OnTapRestartOnSuccess();
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  // The reload runs in the background, so the new scene's values can be read only after it has
  // ended.
  waitForReload();
  frames(1);
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 6);
  EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, 360) << "mission 7's limit again";
  EXPECT_EQ(text(timer().timeTM), "06:00");
  EXPECT_FALSE(active(dialogs().successPanel)) << "a fresh scene, guard cleared";

  // StartGame alone, because the reloaded scene already waits on its start screen; start() would
  // load the mission over again.
  gm().StartGame();
  win();
  ASSERT_EQ(GlobalScripts::CurrLevelIndex, 7);
  // The plain restart leaves the index as it stands, and after a win that is already the next
  // mission.
  gm().OnTapRestart();
  waitForReload();
  frames(1);
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 7);
  EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, 350) << "mission 8's limit";
}

// After the last mission is won, CurrLevelIndex is 15; a plain restart reloads with it.
// Every table then reads the last mission's row: mission 15 is played again.
TEST_F(MissionFlow, AnIndexPastTheLastMissionReplaysMissionFifteen) {
  // Equal to index 14 plus one, so even the last mission's win raises Tank1, to 16.
  Prefs::setInt("Tank1", 15);
  start(14);
  win();
  ASSERT_EQ(GlobalScripts::CurrLevelIndex, 15);
  EXPECT_EQ(Prefs::getInt("Tank1"), 16);
  gm().OnTapRestart();
  waitForReload();
  frames(1);
  EXPECT_EQ(text(w().findComponent<game::MissionController_ZI3>()->missionstatement),
            game::MissionController_ZI3::row(15)->text)
      << "the set-up's own row for the replay";
  // The handler keeps the raw index of 15; only the lookups are held to the last row. The guards
  // checked below show whose content is in play.
  EXPECT_EQ(objectives().currentLevel, 15);
  EXPECT_EQ(objectives().Enemies, 2);
  EXPECT_TRUE(obj("Mission15/Enemies/Guard1").activeSelf());
  EXPECT_FALSE(active("Mission01/Enemies/Guard1"));
  gm().StartGame();
  // The first objective needs two defeats: Enemies goes from 2 to 0, and only then does Progress
  // move to 1.
  objectives().EnemyKilled();
  objectives().EnemyKilled();
  EXPECT_EQ(objectives().Progress, 1);
  // And an index below zero plays mission 1's objectives.
  play(-3);
  EXPECT_EQ(objectives().level(), obj("Mission01/Objectives").getComponent<game::Level>());
}

TEST_F(MissionFlow, EveryActivationOfTheLevelIntroRestartsTheObjectivesAndTheStartScreen) {
  start(2);
  // One of mission 3's three enemies is counted off, which gives the restart something to undo:
  // Enemies must go from 2 back to 3.
  objectives().EnemyKilled();
  ASSERT_EQ(objectives().Enemies, 2);
  engine::GameObject& intro = obj("LevelIntro");
  intro.setActive(false);
  intro.setActive(true);
  EXPECT_EQ(objectives().Progress, 0);
  EXPECT_EQ(objectives().Enemies, 3);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
  EXPECT_TRUE(active(gm().PlayButton));
}

TEST_F(MissionFlow, TheMenuAndNextButtonsLeaveForTheirScenesWithTimeRunning) {
  start(0);
  gm().OnTapPause();
  // The pause makes ad requests of its own, which must not be counted with the one made on
  // leaving.
  drainEvents();
  gm().OnTapMain();
  EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 1);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  frames(1);
  // A build list without the menu scene gives a negative index; the check of the scene's name is
  // then left out.
  if (w().buildIndexOf("M_MainMenu") >= 0) {
    EXPECT_EQ(w().activeSceneName(), "M_MainMenu");
  }

  start(0);
  // The failure panel has stopped time, so the scale of 1 checked below must come from OnTapNext.
  gm().OnFail();
  gm().OnTapNext();
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  frames(1);
  if (w().buildIndexOf("M_PlayerSelection") >= 0) {
    EXPECT_EQ(w().activeSceneName(), "M_PlayerSelection");
  }
}

TEST_F(MissionFlow, QuittingDuringAMissionAsksForAnAdAndMarksTheInventory) {
  start(0);
  drainEvents();
  // Quitting writes 1 to the marker that a win sets to 0, and does so with no panel open.
  w().quit();
  EXPECT_EQ(countEvents({"\"op\":\"show:interstitial\""}), 1);
  EXPECT_EQ(Prefs::getInt("InventoryStoredToLoad"), 1);
}


// Optional references left unset, no camera, no wrapper, no sounds, no objective sets:
// every operation runs and nothing breaks. Then the singletons themselves are missing.
TEST_F(MissionFlow, ComponentsWithNothingSetOrNoSingletonsNeverCrash) {
  // The intro starts inactive, so the other components get their first frame before it is switched
  // on by hand.
  const char* bare = R"(
object "GM"
  component GameManager_ZI3
  end
  component GameDialogs_ZI3
  end
  component ObjectiveHandler_ZI3
  end
  component TimeController_ZI3
  end
  component TargetPod
  end
end
object "Intro" active=false
  component LevelIntro
  end
end
)";
  ASSERT_TRUE(w().loadSceneFromText("Bare", bare, "bare.scene")) << w().lastLoadError();
  frames(1);
  obj("Intro").setActive(true);
  auto& t = *w().findComponent<game::TimeController_ZI3>();
  // The operations are called by name, as the scene's bindings would call them. A null reference
  // in any of them would show up here as a crash.
  for (const char* op : {"StartGame", "OnTapPause", "OnTapResume", "OnSuccessAfter", "OnSuccessRate", "OnRated",
                         "OnLater", "closeCAdds", "OnFail", "OnSuccess"})
    w().callOperation(obj("GM"), op, {}, "test");
  for (const char* op : {"ClearUI", "ShowUI", "Dia_Paused", "Dia_Resume", "Dia_TimesUp", "Dia_Rate", "ShowRateUs",
                         "Btn_Resume", "shooting1", "Dia_Success", "Dia_Failed", "EnemyKilled", "Progressed",
                         "on_highlightedtext", "off_highlightedtext", "starton_failtime"})
    w().callOperation(obj("GM"), op, {}, "test");
  w().callOperation(obj("GM"), "settextontext", engine::Value::ofText("hint"), "test");
  // Some of the operations above stop time, and at scale 0 the countdown would never reach its
  // end.
  w().time().setTimeScale(1);
  seconds(12);  // the countdown's ten seconds run out without labels
  EXPECT_TRUE(game::TimeController_ZI3::isTimeOver);
  (void)t;

  const char* lonely = R"(
object "Clock"
  component TimeController_ZI3
  end
end
object "Intro"
  component LevelIntro
  end
end
)";
  ASSERT_TRUE(w().loadSceneFromText("Lonely", lonely, "lonely.scene")) << w().lastLoadError();
  frames(1);
  EXPECT_EQ(game::GameManager_ZI3::get(), nullptr) << "the last scene's manager is gone with it";
  // A limit of a tenth of a second makes the clock run out with no manager or dialogs to report
  // to.
  w().findComponent<game::TimeController_ZI3>(true)->timeToCompleteLevel = 0.1f;
  seconds(0.5);
  EXPECT_TRUE(game::TimeController_ZI3::isTimeOver);
}

}  // namespace
}  // namespace gametest

namespace gametest {
namespace {

// Leaving is latched: a second restart press, or the old scene's late success report
// during the background reload, never moves CurrLevelIndex a second time.
TEST_F(MissionFlow, ARestartOrSwitchIsTakenOnceAndSilencesTheOldScene) {
  Prefs::setInt("Rated", 1);
  start(0);
  win();
  ASSERT_EQ(GlobalScripts::CurrLevelIndex, 1);
  // Takes the index from 1 back to 0. If the second press below counted too, it would end at -1.
  gm().OnTapRestartOnSuccess();
  gm().OnTapRestartOnSuccess();  // the double tap
  gm().OnTapRestart();
  // The menu is refused as well: the first choice stands, and the scene that arrives is
  // M_GamePlay.
  gm().OnTapMain();
  EXPECT_TRUE(gm().leaving());
  waitForReload();
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_GamePlay");
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0) << "mission 1 again, once";
  EXPECT_FALSE(gm().leaving()) << "the new scene's manager starts fresh";

  // A win on its way (OnSuccess due in a second) when the player restarts from pause.
  Prefs::setInt("Tank1", 1);
  gm().StartGame();
  gm().OnSuccessAfter();
  seconds(0.5);
  gm().OnTapPause();
  gm().OnTapRestart();
  // Called by hand in place of the delayed report. The manager is already leaving, so neither this
  // nor the OnFail after it may open a panel or move the index.
  gm().OnSuccess();  // the pending call, firing while the reload reads the scene
  gm().OnFail();
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0);
  EXPECT_FALSE(active(dialogs().failedPanel));
  waitForReload();
  frames(1);
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0) << "the restart plays the same mission";
  EXPECT_EQ(Prefs::getInt("Tank1"), 1) << "nothing was unlocked by the abandoned win";
  EXPECT_FALSE(active(dialogs().successPanel));
}

TEST_F(MissionFlow, AMissionWithoutObjectivesIgnoresItsCheckpoints) {
  start(0);
  game::Level& set = *objectives().level();
  set.All.clear();
  // Starts the objectives again on the emptied list. With none to do, zero done out of zero must
  // not pass for a finished mission.
  objectives().InitObjeiveMech();
  objectives().Progressed();
  objectives().EnemyKilled();
  // Longer than the one-second delay of a win, so a success set off by mistake would have shown
  // its panel by now.
  seconds(2);
  EXPECT_FALSE(active(dialogs().successPanel));
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
}

TEST_F(MissionFlow, AListOfSetsShorterThanTheMissionPlaysNoOtherMissionsSet) {
  play(6);
  engine::Log::clear();
  // Leaves sets for indexes 0 to 2 while index 6 is being played. The lookup must give null and
  // not fall back on the last set.
  objectives().AllObjectives.resize(3);
  EXPECT_EQ(objectives().level(), nullptr);
  EXPECT_EQ(objectives().level(), nullptr);
  int said = 0;
  // Each matching line adds one. Two lookups were made, so a total of 1 shows that the message is
  // not repeated.
  for (auto& l : engine::Log::lines()) said += l == "objectives: AllObjectives has 3 sets, none for mission index 6";
  EXPECT_EQ(said, 1);
}

// An intro already active in the scene file waits for the scene's first frame: the
// objectives then start for the mission loaded, not before the handler took its index.
TEST_F(MissionFlow, AnIntroActiveAtLoadWaitsForTheScenesFirstFrame) {
  // The sets differ in size, one kill against two, so the enemy count tells which was started.
  // Both of Set2's entries name Guard2, which shows that listed entries are counted, not separate
  // guards.
  const char* scene = R"(
object "GM"
  component GameManager_ZI3
  end
  component ObjectiveHandler_ZI3
    AllObjectives = [@"Set1", @"Set2"]
  end
end
object "Intro"
  component LevelIntro
  end
end
object "Set1"
  component Level
    All = [@"Set1/Kill"]
  end
  object "Kill"
    component Objective
      type = Kill
      AsociatedObjects = [@"Set1/Kill/A"]
    end
    object "A"
      component AssociatedObject
        AObject = @"Guard1"
      end
    end
  end
end
object "Set2"
  component Level
    All = [@"Set2/Kill"]
  end
  object "Kill"
    component Objective
      type = Kill
      AsociatedObjects = [@"Set2/Kill/A", @"Set2/Kill/B"]
    end
    object "A"
      component AssociatedObject
        AObject = @"Guard2"
      end
    end
    object "B"
      component AssociatedObject
        AObject = @"Guard2"
      end
    end
  end
end
object "Guard1" active=false
end
object "Guard2" active=false
end
)";
  // Set before the load, because the handler takes its index from here while the scene starts.
  GlobalScripts::CurrLevelIndex = 1;
  ASSERT_TRUE(w().loadSceneFromText("IntroAtLoad", scene, "intro_at_load.scene")) << w().lastLoadError();
  frames(1);
  EXPECT_TRUE(objectives().Started);
  EXPECT_EQ(objectives().currentLevel, 1);
  EXPECT_EQ(objectives().Enemies, 2) << "the second mission's set";
  EXPECT_TRUE(active("Guard2"));
  EXPECT_FALSE(active("Guard1"));
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0);
}

}  // namespace
}  // namespace gametest
