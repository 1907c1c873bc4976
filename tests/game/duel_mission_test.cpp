// Mission 2's duel on the real mission scene, played through the on-screen attack
// buttons: the gangsters walk up and square off, a player who times the buttons beats
// both and wins at once, and one who stands still loses the life bar to their blows.
// (The fire rescue before it is played by the rescue tests; here the duel is brought on
// the way the rescue's last film brings it, by showing the first gangster.)
#include "tests/game/game_fixture.h"

#include "engine/anim/animator.h"
#include "game/combat/fighter.h"
#include "game/combat/fighter_enemy.h"
#include "game/hero/transform_manager.h"
#include "game/hero/orbit_camera.h"
#include "game/mission/mission_setup.h"

namespace gametest {
namespace {

class DuelMission : public GameWorld {
 protected:
  void bringOnTheDuel() {
    engine::Prefs::setInt("Rated", 1);
    play(1);
    std::string why;
    ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
    frames(2);
    // The yard's guards and the rescue stay out of this fight.
    obj("Mission02/Enemies").setActive(false);
    obj("Hero").transform().setPosition({10, 0.9f, -6});
    frames(2);
    obj("Mission02/Duel/Gangster1").setActive(true);
    frames(2);
  }
  engine::anim::Animator& heroAnim() { return *obj("Hero").getComponent<engine::anim::Animator>(); }
  float life() { return obj("HeroControls/Gauges/Life/Fill").getComponent<engine::ui::Image>()->fillAmount(); }
  // The opponent standing now, or nullptr.
  game::FighterEnemy* standing() {
    for (const char* g : {"Mission02/Duel/Gangster1", "Mission02/Duel/Gangster2"})
      if (engine::GameObject& o = obj(g); o.activeInHierarchy())
        if (auto* f = o.getComponent<game::FighterEnemy>(); f && f->enemyHealthAmount > 0) return f;
    return nullptr;
  }
};

TEST_F(DuelMission, TimedAttacksBeatBothGangstersAndWinAtOnce) {
  bringOnTheDuel();
  EXPECT_TRUE(active("Mission02/Duel/Counter"));
  EXPECT_TRUE(active("HeroControls/Actions/Duel"));
  EXPECT_FALSE(active("HeroControls/Actions/Punch"));
  EXPECT_EQ(text(w().findComponent<game::Vavarez_Controler>()->missionstatement), "Go Fight with two Gangsters.");
  const char* buttons[] = {"Punch1", "Kick1", "Punch2", "Kick3", "Punch3", "Kick2"};
  int presses = 0;
  double start = w().time().time();
  for (int f = 0; f < 60 * 240 && !active(dialogs().successPanel) && !active(dialogs().failedPanel); ++f) {
    game::FighterEnemy* opponent = standing();
    if (opponent && heroAnim().isState("Idle")) {
      float d = glm::length(opponent->transform().position() - obj("Hero").transform().position());
      if (d < 1.6f && f % 20 == 0) {
        std::string why;
        engine::GameObject& b = obj(std::string("HeroControls/Actions/Duel/") + buttons[presses++ % 6]);
        ASSERT_TRUE(engine::ui::click(w(), b, why)) << why;
      }
    }
    frames(1);
  }
  EXPECT_TRUE(active(dialogs().successPanel)) << "after " << presses << " presses, life " << life();
  EXPECT_FALSE(active(dialogs().failedPanel));
  EXPECT_GT(life(), 0);
  EXPECT_EQ(game::GlobalScripts::CurrLevelIndex, 2);
  EXPECT_LT(w().time().time() - start, 180) << "a fight of minutes, not hours";
}

TEST_F(DuelMission, StandingStillLosesTheLifeBar) {
  bringOnTheDuel();
  double start = w().time().time();
  for (int f = 0; f < 60 * 240 && !active(dialogs().failedPanel); ++f) frames(1);
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_FLOAT_EQ(life(), 0);
  EXPECT_LT(w().time().time() - start, 120);
}

// Each of the six buttons lands on a gangster squared off in front of the hero, from
// the first press, whichever way the camera (and so the hero) looked before: the press
// turns them both to him, and every attack's limb reaches his "Head" or "Body" within
// its window at the squaring-off distance.
TEST_F(DuelMission, EachButtonLandsOnASquaredOffGangsterWhereverTheCameraLooked) {
  bringOnTheDuel();
  engine::GameObject& gangster = obj("Mission02/Duel/Gangster1");
  auto* opponent = gangster.getComponent<game::FighterEnemy>();
  auto* theirs = gangster.getComponent<engine::anim::Animator>();
  auto* camera = w().findComponent<game::hero::ThirdPersonOrbitCam>();
  const char* buttons[] = {"Punch1", "Punch2", "Punch3", "Kick1", "Kick2", "Kick3"};
  float headings[] = {0, 120, 240};
  for (const char* b : buttons)
    for (float off : headings) {
      SCOPED_TRACE(testing::Message() << b << ", camera turned " << off << " degrees away");
      opponent->attackCheck = false;  // he squares off and waits
      for (int f = 0; f < 600; ++f) {
        opponent->attackCheck = false;
        engine::Vec3 at = gangster.transform().position();
        engine::Vec3 away = obj("Hero").transform().position() - at;
        away.y = 0;
        obj("Hero").transform().setPosition(at + glm::normalize(away));  // 1 m in front of him
        frames(1);
        if (f > 30 && theirs->isState("Movement") && heroAnim().isState("Idle")) break;
      }
      camera->angleH += off;
      frames(3);
      // A fresh attack: the two-limb carry-over of an earlier combo would test both hands.
      obj("Hero").getComponent<game::Fighter>()->otherRef2 = nullptr;
      opponent->enemyHealthAmount = 1;
      std::string why;
      ASSERT_TRUE(engine::ui::click(w(), obj(std::string("HeroControls/Actions/Duel/") + b), why)) << why;
      for (int f = 0; f < 60 && opponent->enemyHealthAmount == 1; ++f) {
        opponent->attackCheck = false;
        frames(1);
      }
      EXPECT_LT(opponent->enemyHealthAmount, 1);
    }
}

// On a slow device a rendered frame holds several physics steps, and a struck fighter's
// controller takes the reaction only once per frame: a blow still lands once. At 15
// frames a second (three or four steps a frame) each of the gangster's blows costs the
// hero a tenth and a jab costs the gangster 0.15, as at 60.
TEST_F(DuelMission, AtFifteenFramesASecondEachBlowLandsOnce) {
  bringOnTheDuel();
  const float slow = 1.f / 15;
  engine::GameObject& gangster = obj("Mission02/Duel/Gangster1");
  auto* opponent = gangster.getComponent<game::FighterEnemy>();
  std::vector<float> drops;
  float last = life();
  double start = w().time().time();
  while (!active(dialogs().failedPanel) && w().time().time() - start < 120) {
    w().frame(slow);
    if (life() != last) drops.push_back(last - life()), last = life();
  }
  ASSERT_TRUE(active(dialogs().failedPanel)) << "standing still still loses";
  EXPECT_EQ(drops.size(), 10u);
  for (float d : drops) EXPECT_NEAR(d, 0.1f, 1e-4f);
  EXPECT_GT(w().time().time() - start, 15) << "ten blows, one every 2 s";

  bringOnTheDuel();
  for (int f = 0; f < 600; ++f) {
    opponent = obj("Mission02/Duel/Gangster1").getComponent<game::FighterEnemy>();
    opponent->attackCheck = false;
    float d = glm::length(obj("Mission02/Duel/Gangster1").transform().position() - obj("Hero").transform().position());
    if (f > 30 && d < 1.1f && heroAnim().isState("Idle") &&
        obj("Mission02/Duel/Gangster1").getComponent<engine::anim::Animator>()->isState("Movement"))
      break;
    w().frame(slow);
  }
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), obj("HeroControls/Actions/Duel/Punch1"), why)) << why;
  for (int f = 0; f < 15; ++f) {
    opponent->attackCheck = false;
    w().frame(slow);
  }
  EXPECT_NEAR(opponent->enemyHealthAmount, 0.85f, 1e-4f);
}

// A slow device (10 frames a second: the swinging limbs are posed only every 100 ms) is
// still a fair fight: a player tapping the six buttons in turn every half second beats
// both gangsters before they empty his life bar.
TEST_F(DuelMission, AtTenFramesASecondSteadyTappingStillWins) {
  bringOnTheDuel();
  const float slow = 1.f / 10;
  const char* buttons[] = {"Punch1", "Kick1", "Punch2", "Kick3", "Punch3", "Kick2"};
  int presses = 0;
  double lastPress = -10, start = w().time().time();
  while (!active(dialogs().successPanel) && !active(dialogs().failedPanel) && w().time().time() - start < 240) {
    if (standing() && w().time().unscaledTime() - lastPress > 0.5) {
      std::string why;
      ASSERT_TRUE(engine::ui::click(w(), obj(std::string("HeroControls/Actions/Duel/") + buttons[presses++ % 6]), why));
      lastPress = w().time().unscaledTime();
    }
    w().frame(slow);
  }
  EXPECT_TRUE(active(dialogs().successPanel)) << "after " << presses << " taps, life " << life();
}

// Growing into the giant as the gangster comes pauses the fight (the controls go while
// the body changes, the giant's stance neither strikes nor is struck) and the duel goes
// on afterwards: tapping on wins it.
TEST_F(DuelMission, TheGiantFormMidDuelDoesNotEndIt) {
  bringOnTheDuel();
  obj("Hero").getComponent<game::hero::VuraTransformManager>()->player_transformbar->setFillAmount(1);
  frames(3);
  std::string why;
  engine::GameObject* grow = nullptr;
  for (const char* b : {"Transform0", "Transform1", "Transform2", "Transform3"})
    if (active(std::string("HeroControls/Actions/") + b)) grow = &obj(std::string("HeroControls/Actions/") + b);
  ASSERT_NE(grow, nullptr);
  ASSERT_TRUE(engine::ui::click(w(), *grow, why)) << why;
  frames(2);
  EXPECT_TRUE(game::hero::VuraTransformManager::isVura);
  const char* buttons[] = {"Punch1", "Kick1", "Punch2", "Kick3", "Punch3", "Kick2"};
  int presses = 0;
  bool backSmall = false;
  for (int f = 0; f < 60 * 120 && !active(dialogs().failedPanel) && !active(dialogs().successPanel); ++f) {
    frames(1);
    backSmall = backSmall || (!game::hero::VuraTransformManager::isVura && active("HeroControls/Actions/Duel"));
    if (f % 18 == 0 && active("HeroControls/Actions/Duel"))
      engine::ui::click(w(), obj(std::string("HeroControls/Actions/Duel/") + buttons[presses++ % 6]), why);
  }
  EXPECT_TRUE(backSmall) << "the duel's buttons are back after the giant";
  EXPECT_TRUE(active(dialogs().successPanel)) << "life " << life();
}

}  // namespace
}  // namespace gametest
