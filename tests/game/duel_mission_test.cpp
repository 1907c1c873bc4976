// Mission 2's duel on the real mission scene, played through the on-screen attack
// buttons: the gangsters walk up and square off, a player who times the buttons beats
// both and wins at once, and one who stands still loses the life bar to their blows.
// (The fire rescue before it is played by the rescue tests; here the duel is brought on
// the way the rescue's last film brings it, by showing the first gangster.)
#include "tests/game/game_fixture.h"

#include "engine/anim/animator.h"
#include "game/combat/fighter_enemy.h"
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

}  // namespace
}  // namespace gametest
