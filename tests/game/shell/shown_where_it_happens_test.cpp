// Rewards and the shop shown where they happen: the success panel's reward line, a
// bought model worn in a mission, the shop naming its models and the price, and a tap
// on a locked mission saying how to open it.
#include "engine/anim/animator.h"
#include "engine/anim/figure.h"
#include "game/hero/transform_manager.h"
#include "game/hero/worn_model.h"
#include "tests/game/shell/shell_fixture.h"

namespace fronttest {
namespace {

using engine::Prefs;

class ShownWhereItHappens : public Shell {
 protected:
  std::string label(const std::string& path) { return obj(path).getComponent<engine::ui::Text>()->text; }
  void win() {
    gm().OnSuccess();
    frames(1);
    ASSERT_TRUE(active(dialogs().successPanel));
  }
};

TEST_F(ShownWhereItHappens, TheSuccessPanelShowsAFirstWinsRewardAndTheBalance) {
  Prefs::setInt("Rated", 1);
  Prefs::setInt("Tank1", 2);  // mission 1 won before and paid
  Prefs::setInt("RewardedMissions", 1);
  Prefs::setInt("Total_Currency", 250);
  playMission(1);
  win();
  EXPECT_EQ(label("Canvas/Panels/SuccessPanel/Card/Reward"), "+$100");
  EXPECT_EQ(label("Canvas/Panels/SuccessPanel/Card/Balance"), "Balance $350");
  EXPECT_EQ(pref("Total_Currency"), 250) << "paid on the next front screen, with the gift pop-up";

  open("M_MainMenu");
  frames(2);
  EXPECT_EQ(pref("Total_Currency"), 350) << "the balance the panel promised";

  // A replay of a won mission pays nothing and says so by showing the balance alone.
  playMission(0);
  win();
  EXPECT_EQ(label("Canvas/Panels/SuccessPanel/Card/Reward"), "");
  EXPECT_EQ(label("Canvas/Panels/SuccessPanel/Card/Balance"), "Balance $350");
}

TEST_F(ShownWhereItHappens, AModelBoughtInTheShopIsWornInTheMissions) {
  Prefs::setInt("Total_Currency", 1000);
  open("M_PlayerSelection");
  tap("HeroScreen/Main/Shop");
  tap("HeroScreen/Shop/Panel/Right");
  tap("HeroScreen/Shop/Panel/Right");  // model 2, locked
  frames(1);
  EXPECT_EQ(label("HeroScreen/Shop/Panel/ModelName"), "Brawler") << "a locked model has its name";
  tap("HeroScreen/Shop/Panel/Buy");
  EXPECT_EQ(label("HeroScreen/Shop/Confirm/Panel/Note"), "Brawler for $600: it comes off your balance.");
  tap("HeroScreen/Shop/Confirm/Panel/Yes");
  EXPECT_EQ(pref("PlayerPurchased"), 2);
  EXPECT_EQ(pref("WornModel"), 2) << "the model just bought";

  playMission(0);
  auto& hero = *w().findComponent<game::hero::WornModel>();
  ASSERT_TRUE(hero.body);
  EXPECT_EQ(hero.body->avatar.name(), "brawler");
  EXPECT_EQ(hero.object().getComponent<game::hero::VuraTransformManager>()->smipleavatar.name(), "brawler")
      << "the way back from the giant form leads to the same body";
  EXPECT_TRUE(hero.body->built());

  // Back in the shop, an owned model shown at PLAY is worn; a locked one is not.
  open("M_PlayerSelection");
  tap("HeroScreen/Main/Shop");
  tap("HeroScreen/Shop/Panel/Right");  // model 1: owned (below the highest bought)
  tap("HeroScreen/Shop/Panel/Play");
  EXPECT_EQ(pref("WornModel"), 1);
  Prefs::setInt("WornModel", 4);  // not owned: the plain body
  EXPECT_EQ(game::hero::WornModel::chosen(5), 0);
}

TEST_F(ShownWhereItHappens, ATapOnALockedMissionSaysWhichWinOpensIt) {
  Prefs::setInt("Tank1", 2);
  open("M_LevelSelection");
  frames(1);
  tap("Missions/Grid/Mission4/Lock");  // what a finger on the locked button reaches
  EXPECT_TRUE(active("Missions/LockHint"));
  EXPECT_EQ(obj("Missions/LockHint").getComponent<engine::ui::Text>()->text, "Win mission 3 to open mission 4.");
  EXPECT_EQ(w().activeSceneName(), "M_LevelSelection");
  EXPECT_FALSE(active("Missions/Loading"));
  frames(160);
  EXPECT_FALSE(active("Missions/LockHint")) << "gone after a moment";
  tap("Missions/Grid/Mission2");
  EXPECT_TRUE(active("Missions/Loading")) << "an open mission starts as before";
}

}  // namespace
}  // namespace fronttest
