// Objectives, the countdown and the guide arrow on the real mission scene.
#include "tests/game/game_fixture.h"

#include "engine/ui/sprites.h"
#include "game/mission/target_pod.h"

namespace gametest {
namespace {

using engine::Prefs;

class Objectives : public GameWorld {
 protected:
  void start(int level) {
    Prefs::setInt("Rated", 1);
    play(level);
    gm().StartGame();
    frames(1);
  }
  game::ObjectiveHandler_ZI3& o() { return objectives(); }
  engine::GameObject* fade() { return &o().toFade->object(); }
};

TEST_F(Objectives, AKillObjectiveCountsDownAndTheFadeCoversTheSwitchToTheNext) {
  start(2);  // mission 3: beat three policemen, get the key on the ground, unlock the door
  ASSERT_EQ(o().objectiveCount(), 3);
  EXPECT_TRUE(o().Started);
  EXPECT_EQ(o().Enemies, 3);
  EXPECT_EQ(text(o().enemytext), "3");
  EXPECT_TRUE(obj("Mission03/Enemies/Guard1").activeSelf()) << "the first objective's objects show without a fade";
  EXPECT_FALSE(active(engine::Ref<engine::GameObject>(fade())));

  for (const char* shown : {"2", "1"}) {
    o().EnemyKilled();
    EXPECT_EQ(text(o().enemytext), shown);
    EXPECT_EQ(o().Progress, 0);
  }
  o().EnemyKilled();
  EXPECT_EQ(text(o().enemytext), "0");
  EXPECT_EQ(o().Progress, 1);
  EXPECT_TRUE(o().fading);
  EXPECT_TRUE(fade()->activeSelf());

  seconds(0.9);  // fading in: the old objective is still there
  EXPECT_TRUE(obj("Mission03/Enemies/Guard1").activeSelf());
  EXPECT_FALSE(active("Mission03/KeyOnGround"));
  EXPECT_GT(o().toFade->color.a, 0.8f);
  {
    // Reinforcements may arrive as it covers the switch: it darkens the edges, and the
    // middle of the view, where the hero fights, stays readable.
    std::vector<uint8_t> cover;
    engine::ui::rasterizeSprite(o().toFade->sprite, 64, cover);
    const float a = o().toFade->color.a;
    EXPECT_LT(a * float(cover[32 * 64 + 32]) / 255, 0.25f) << "the middle";
    EXPECT_GT(a * float(cover[32 * 64 + 0]) / 255, 0.7f) << "the edge";
    // Under every other screen canvas: the HUD and the controls stay bright over it.
    auto* own = o().toFade->object().getComponentInParent<engine::ui::Canvas>();
    ASSERT_NE(own, nullptr);
    int others = 0;
    auto visit = [&](auto& self, engine::GameObject& g) -> void {
      if (auto* c = g.getComponent<engine::ui::Canvas>(); c && c != own && !c->worldSpace && g.activeInHierarchy()) {
        ++others;
        EXPECT_LT(own->sortOrder, c->sortOrder) << g.path();
      }
      for (engine::GameObject* ch : g.children()) self(self, *ch);
    };
    for (engine::GameObject* r : w().sceneRoots()) visit(visit, *r);
    EXPECT_GE(others, 2);
  }
  seconds(0.2);  // covered: swapped
  EXPECT_FALSE(obj("Mission03/Enemies/Guard1").activeSelf());
  EXPECT_TRUE(active("Mission03/KeyOnGround"));
  seconds(0.8);  // fading out
  EXPECT_TRUE(fade()->activeSelf());
  seconds(0.3);
  EXPECT_FALSE(fade()->activeSelf());
  EXPECT_FALSE(o().fading);

  // A defeat during a Secure objective changes nothing.
  o().EnemyKilled();
  EXPECT_EQ(o().Progress, 1);
  EXPECT_EQ(o().Enemies, 0);
}

TEST_F(Objectives, MissionThreeShowsItsHintsAndTheLastHintStays) {
  start(2);
  for (int i = 0; i < 3; ++i) o().EnemyKilled();
  EXPECT_EQ(text(o().lastcheckpointtext), "Get Key from Ground to Unlock the Door");
  engine::GameObject& banner = *o().lastcheckpointtext->object().parent();
  EXPECT_FALSE(banner.activeSelf());
  seconds(0.15);
  EXPECT_TRUE(banner.activeSelf());
  seconds(2.5);

  o().Progressed();  // the key
  EXPECT_EQ(o().Progress, 2);
  EXPECT_EQ(text(o().lastcheckpointtext), "Go and get the Key to Unlock Next Door")
      << "the last-objective hint follows \"Go and Unlock the Door\" in the same advance";
  // Pending calls are never cancelled: the first hint's hide (5 s after it) cuts the
  // last hint short.
  seconds(2.2);
  EXPECT_TRUE(banner.activeSelf());
  seconds(0.3);
  EXPECT_FALSE(banner.activeSelf());
  seconds(4);
  EXPECT_FALSE(banner.activeSelf());
  EXPECT_EQ(text(o().lastcheckpointtext), "Go and get the Key to Unlock Next Door");

  seconds(3);  // the fade is long over
  o().Progressed();  // the door: the last objective
  EXPECT_FALSE(fade()->activeSelf()) << "completing the last objective reports success without a fade";
  seconds(1.05);
  EXPECT_TRUE(active(dialogs().successPanel));
  // A later checkpoint reports again; the dialogs keep one panel and one raise.
  int index = game::GlobalScripts::CurrLevelIndex;
  o().Progressed();
  seconds(0.01);
  EXPECT_EQ(game::GlobalScripts::CurrLevelIndex, index);
}

TEST_F(Objectives, MissionFiveNamesTheOfficeKey) {
  start(4);
  for (int i = 0; i < 4; ++i) o().EnemyKilled();
  EXPECT_EQ(text(o().lastcheckpointtext), "Get Key from Office to Unlock Main Gate");
}

// A fight that follows a place to reach shows its own count when it begins, not the
// previous objective's 0.
TEST_F(Objectives, AKillObjectiveAfterAPlaceShowsItsCountWhenItBegins) {
  start(11);  // mission 12: the armory, then two guards, then the sally port
  EXPECT_EQ(text(o().enemytext), "0");
  o().Progressed();
  seconds(1.1);  // covered: the two guards show
  ASSERT_TRUE(obj("Mission12/Enemies/Guard1").activeSelf());
  EXPECT_EQ(o().Enemies, 2);
  EXPECT_EQ(text(o().enemytext), "2");
  o().EnemyKilled();
  EXPECT_EQ(text(o().enemytext), "1");
}

// During the fade toward a new Kill objective, Enemies still holds the old count (0),
// so one defeat completes the new objective at once.
TEST_F(Objectives, ADefeatDuringTheFadeCountsAgainstTheStaleCount) {
  start(7);  // mission 8: two waves of two
  o().EnemyKilled();
  o().EnemyKilled();
  ASSERT_EQ(o().Progress, 1);
  ASSERT_TRUE(o().fadeIn);
  o().EnemyKilled();
  EXPECT_EQ(o().Progress, 2) << "the second wave was done before it was shown";
  EXPECT_EQ(o().Enemies, -1);
}

TEST_F(Objectives, AMissionWithoutObjectivesSaysSoAndIgnoresReports) {
  start(8);
  o().AllObjectives.clear();
  engine::Log::clear();
  o().InitObjeiveMech();
  EXPECT_TRUE(engine::Log::contains("objectives: mission index 8 has no objectives"));
  o().EnemyKilled();
  o().Progressed();
  seconds(1.1);
  EXPECT_FALSE(active(dialogs().successPanel));
}

TEST(Countdown, ShowsMinutesAndSecondsFromTheRemainingTime) {
  struct Case {
    float seconds;
    const char* shown;
  } cases[] = {{280, "04:40"}, {65.5f, "01:05"}, {9, "00:09"}, {180, "03:00"}, {60, "01:00"},
               {10, "00:10"}, {0.4f, "00:00"}, {-0.01f, "00:00"}, {480, "08:00"}};
  for (const Case& c : cases) {
    char out[24];
    game::TimeController_ZI3::format(c.seconds, out);
    EXPECT_STREQ(out, c.shown) << c.seconds;
  }
}

// Each mission's limit, as the countdown takes it on its first frame. The table belongs
// to the component: a scene that tries to set it does not load.
TEST_F(Objectives, EachMissionStartsWithItsOwnTimeLimit) {
  const int limits[] = {280, 270, 380, 390, 480, 400, 360, 350, 365, 370, 310, 340, 325, 350, 180};
  const char* clock = "object \"Clock\"\n  component TimeController_ZI3\n  end\nend\n";
  for (int i = 0; i < 15; ++i) {
    game::GlobalScripts::CurrLevelIndex = i;
    ASSERT_TRUE(w().loadSceneFromText("Clock", clock, "clock.scene")) << w().lastLoadError();
    frames(1);
    EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, float(limits[i])) << "mission " << i + 1;
  }
  const char* overridden =
      "object \"Clock\"\n  component TimeController_ZI3\n    timeToCompleteLevels = [1, 2]\n  end\nend\n";
  EXPECT_FALSE(w().loadSceneFromText("Clock", overridden, "clock.scene"));
  EXPECT_NE(w().lastLoadError().find("timeToCompleteLevels"), std::string::npos) << w().lastLoadError();
}

TEST_F(Objectives, TheCountdownRunsOnGameTimeAndFailsTheMissionOnce) {
  play(7);  // mission 8, one of the three with a running countdown
  EXPECT_EQ(text(timer().timeTM), "05:50");
  gm().StartGame();
  seconds(10.5);
  EXPECT_TRUE(game::TimeController_ZI3::isAttackMode);
  EXPECT_NEAR(timer().timeToCompleteLevel, 350 - 10.5, 0.05);

  timer().timeToCompleteLevel = 0.05f;
  drainEvents();
  frames(3);
  EXPECT_LT(timer().timeToCompleteLevel, 0);
  EXPECT_TRUE(game::TimeController_ZI3::isTimeOver);
  EXPECT_EQ(text(timer().TimeUptext), "Time's Up");
  EXPECT_TRUE(active(dialogs().failedPanel));
  float after = timer().timeToCompleteLevel;
  frames(60);
  EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, after) << "below zero it stops counting";
  EXPECT_EQ(text(timer().timeTM), "00:00");
  EXPECT_EQ(countEvents({"\"panel\":\"FailedPanel\",\"shown\":true"}), 1);

  // starton_failtime gives ten fresh seconds, and time-up can come once more.
  timer().starton_failtime();
  EXPECT_FALSE(game::TimeController_ZI3::isTimeOver);
  EXPECT_FLOAT_EQ(timer().timeToCompleteLevel, 10);
}

TEST_F(Objectives, TheDelaySequenceFailsTheMissionAfterItsGameSeconds) {
  start(7);
  timer().startSequence(timer().Delay(1.5f));
  seconds(1.4);
  EXPECT_FALSE(active(dialogs().failedPanel));
  seconds(0.2);
  EXPECT_TRUE(active(dialogs().failedPanel));
}

TEST_F(Objectives, TheGuideArrowFollowsItsTargetAndKeepsItsTurnWithoutOne) {
  play(0);
  auto& arrow = *w().findComponent<game::TargetPod>();
  engine::GameObject& target = *w().createObject("Target");
  arrow.setarowtarget(&target);
  arrow.setarowtarget(&target);
  for (engine::Vec3 p : {engine::Vec3(10, 3, 0), engine::Vec3(0, 3, -10), engine::Vec3(-5, 3, 5)}) {
    target.transform().setPosition(p);
    frames(1);
    engine::Vec3 want = glm::normalize(p - arrow.transform().position());
    EXPECT_GT(glm::dot(arrow.transform().forward(), want), 0.9999f) << p.x << " " << p.z;
  }
  engine::Quat kept = arrow.transform().rotation();
  arrow.arrowTarget = nullptr;
  frames(3);
  EXPECT_GT(std::abs(glm::dot(arrow.transform().rotation(), kept)), 0.99999f);
}

}  // namespace
}  // namespace gametest
