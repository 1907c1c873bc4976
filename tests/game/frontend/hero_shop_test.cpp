// The hero screen on its real scene: the four-hero chooser, the hero shop, the moves
// list and the mission rewards that fill the shop's balance.
#include <climits>

#include "tests/game/frontend/front_fixture.h"

namespace fronttest {
namespace {

using engine::Prefs;
using game::frontend::HorseSelection_ZI3;
using game::frontend::Player_Selection;
using game::frontend::PlayerUnlockSelection;

class HeroScreen : public FrontScreens {
 protected:
  HorseSelection_ZI3& chooser() { return the<HorseSelection_ZI3>(); }
  Player_Selection& shop() { return the<Player_Selection>(); }
  // Which entries of a list are active, as "1..." / "0...".
  static std::string shown(const std::vector<engine::Ref<engine::GameObject>>& list) {
    std::string s;
    for (auto& o : list) s += o && o->activeInHierarchy() ? '1' : '0';
    return s;
  }
  void openShop() {
    open("M_PlayerSelection");
    tap("HeroScreen/Main/Shop");
    frames(1);
  }
  // The shop's state for the hero shown: "owned" (continue) or "locked $N" (price,
  // lock and buy), and anything else as it is.
  std::string offer() {
    auto& s = shop();
    bool price = s.Player_Price_Text->enabled(), lock = active(s.LockButton), buy = active(s.buy_Button),
         next = active(s.NextButton);
    if (!price && !lock && !buy && next) return "owned";
    if (price && lock && buy && !next) return "locked " + s.Player_Price_Text->text;
    return "mixed";
  }
};

TEST_F(HeroScreen, EnteringStartsWithHeroZeroAndTimeRunning) {
  Prefs::setInt("SelectedHorse", 3);
  Prefs::setInt("Playerselect1", 9);
  w().time().setTimeScale(0);
  open("M_PlayerSelection");
  EXPECT_EQ(pref("SelectedHorse"), 0);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 1);
  EXPECT_EQ(pref("Playerselect1"), 4);
  EXPECT_EQ(shown(chooser().GOList), "1000");
  EXPECT_EQ(shown(chooser().powerimg), "1000");
  frames(1);
  EXPECT_EQ(shown(chooser().playerunlock), "1111") << "all four heroes are available";
}

TEST_F(HeroScreen, AHeroButtonStoresItsHeroAndShowsOnlyItsModelAndPower) {
  open("M_PlayerSelection");
  struct Case {
    const char* button;
    int hero;
    const char* only;
  } cases[] = {{"Stinger", 2, "0010"}, {"Brute", 0, "1000"}, {"Golem", 3, "0001"}, {"Prowler", 1, "0100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    drainEvents();
    tap(std::string("HeroScreen/Main/Heroes/") + c.button);
    EXPECT_EQ(pref("SelectedHorse"), c.hero);
    EXPECT_EQ(chooser()._currentID, c.hero);
    EXPECT_EQ(shown(chooser().GOList), c.only);
    EXPECT_EQ(shown(chooser().powerimg), c.only);
    EXPECT_TRUE(logged(std::to_string(c.hero)));
    EXPECT_EQ(countEvents({"\"event\":\"sound\"", "\"clip\":\"click\""}), 1);
  }
}

TEST_F(HeroScreen, TheHeroNumberIsStoredEvenWhereTheModelListIsShort) {
  open("M_PlayerSelection");
  // One past the last hero wraps to the first, below the first to the last; a number
  // no hero has changes nothing.
  for (auto [asked, got] : std::vector<std::pair<int, int>>{{4, 0}, {-1, 3}, {2, 2}, {9, 2}}) {
    chooser().ShowID(asked);
    EXPECT_EQ(pref("SelectedHorse"), got) << asked;
    EXPECT_EQ(shown(chooser().GOList), std::string("0000").replace(size_t(got), 1, "1")) << asked;
  }
  // Two models for four heroes: the fourth hero is still the one the mission gets.
  chooser().GOList.resize(2);
  tap("HeroScreen/Main/Heroes/Golem");
  EXPECT_EQ(pref("SelectedHorse"), 3);
  EXPECT_EQ(shown(chooser().GOList), "00");
  tap("HeroScreen/Main/Heroes/Prowler");
  EXPECT_EQ(pref("SelectedHorse"), 1);
  EXPECT_EQ(shown(chooser().GOList), "01");
}

TEST_F(HeroScreen, BackGoesToTheMenuAndNextToTheMissionScreen) {
  open("M_PlayerSelection");
  tap("HeroScreen/Main/Back");
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_MainMenu");
  open("M_PlayerSelection");
  tap("HeroScreen/Main/Next");
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_LevelSelection");
}

TEST_F(HeroScreen, TheShopOpensFromTheChooserAndClosesBackToIt) {
  openShop();
  EXPECT_FALSE(active("HeroScreen/Main"));
  EXPECT_FALSE(active("Stage/Heroes"));
  EXPECT_TRUE(active("HeroScreen/Shop"));
  EXPECT_EQ(shown(shop().Players), "10000");
  EXPECT_EQ(pref("MyPlayers"), 0);
  EXPECT_EQ(pref("PlayerPrice"), 0);
  tap("HeroScreen/Shop/Panel/Close");
  EXPECT_TRUE(active("HeroScreen/Main"));
  EXPECT_TRUE(active("Stage/Heroes"));
  EXPECT_FALSE(active("Stage/ShopHeroes"));
}

TEST_F(HeroScreen, ArrowsWrapAroundAndTheLockFollowsTheLastHeroBought) {
  Prefs::setInt("PlayerPurchased", 2);
  Prefs::setInt("Buyed", 0);
  openShop();
  EXPECT_EQ(pref("Buyed"), 2) << "refreshed every frame";
  drainEvents();
  frames(30);
  EXPECT_EQ(countEvents({"\"key\":\"Buyed\""}), 0) << "an unchanged copy is not written again";
  const std::vector<int>& price = shop().Players_Price;
  ASSERT_EQ(price.size(), 5u);
  // Right from 0 through 4 and round to 0; then left from 0 to 4.
  for (int hero : {1, 2, 3, 4, 0}) {
    tap("HeroScreen/Shop/Panel/Right");
    EXPECT_EQ(pref("MyPlayers"), hero);
    EXPECT_EQ(pref("PlayerPrice"), hero);
    EXPECT_EQ(shown(shop().Players), std::string("00000").replace(size_t(hero), 1, "1"));
    std::string want = hero <= 2 ? "owned" : "locked $" + std::to_string(price[size_t(hero)]);
    EXPECT_EQ(offer(), want) << "hero " << hero;
  }
  tap("HeroScreen/Shop/Panel/Left");
  EXPECT_EQ(pref("MyPlayers"), 4);
  EXPECT_EQ(offer(), "locked $" + std::to_string(price[4]));
}

TEST_F(HeroScreen, OneBelowThePriceShowsTheMessageForHalfASecondAndChangesNothing) {
  openShop();
  tap("HeroScreen/Shop/Panel/Right");
  const int price = shop().Players_Price[1];
  Prefs::setInt("Total_Currency", price - 1);
  tap("HeroScreen/Shop/Panel/Buy");
  EXPECT_TRUE(active(shop().NoEnoughMoney));
  EXPECT_FALSE(active(shop().Are_You_Sure));
  seconds(0.45);
  EXPECT_TRUE(active(shop().NoEnoughMoney));
  seconds(0.1);
  EXPECT_FALSE(active(shop().NoEnoughMoney));
  EXPECT_EQ(pref("Total_Currency"), price - 1);
  EXPECT_FALSE(Prefs::hasKey("PlayerPurchased"));
  EXPECT_EQ(offer(), "locked $" + std::to_string(price));
  EXPECT_EQ(shop().Total_Currency->text, "$" + std::to_string(price - 1));
}

TEST_F(HeroScreen, BuyingWithExactlyThePriceLeavesNothingAndOwnsTheHero) {
  openShop();
  for (int i = 0; i < 3; ++i) tap("HeroScreen/Shop/Panel/Right");
  const int price = shop().Players_Price[3];
  Prefs::setInt("Total_Currency", price);
  tap("HeroScreen/Shop/Panel/Buy");
  EXPECT_TRUE(logged("PlayerPriceonBuy" + std::to_string(price)));
  EXPECT_TRUE(logged("TotalCurrencyonBuy" + std::to_string(price)));
  EXPECT_FALSE(active(shop().Player_Selection_Panel));
  ASSERT_TRUE(active(shop().Are_You_Sure));

  // Cancel first: the panel comes back, nothing bought.
  tap("HeroScreen/Shop/Confirm/Panel/No");
  EXPECT_TRUE(active(shop().Player_Selection_Panel));
  EXPECT_FALSE(Prefs::hasKey("PlayerPurchased"));

  tap("HeroScreen/Shop/Panel/Buy");
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), obj("HeroScreen/Shop/Confirm/Panel/Yes"), why)) << why;
  w().frame(1.f / 60);  // delivers the tap; the label shows the plain number until the next refresh
  EXPECT_EQ(pref("PlayerPurchased"), 3);
  EXPECT_EQ(pref("Total_Currency"), 0);
  EXPECT_TRUE(logged("purchased3"));
  EXPECT_FALSE(active(shop().Are_You_Sure));
  EXPECT_EQ(offer(), "owned");
  frames(1);
  EXPECT_EQ(shop().Total_Currency->text, "$0");
  EXPECT_EQ(pref("Buyed"), 3);
  tap("HeroScreen/Shop/Panel/Left");
  EXPECT_EQ(offer(), "owned") << "a cheaper hero is owned too";
  tap("HeroScreen/Shop/Panel/Play");
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_LevelSelection");
}

// The confirmation buys what the buy button asked about, once; it never charges for a
// hero already owned, and the balance never goes below zero.
TEST_F(HeroScreen, TheConfirmationChargesOnceAndOnlyForALockedHero) {
  openShop();
  tap("HeroScreen/Shop/Panel/Right");
  const int price = shop().Players_Price[1];
  Prefs::setInt("Total_Currency", price);
  tap("HeroScreen/Shop/Panel/Buy");
  ASSERT_TRUE(active(shop().Are_You_Sure));
  shop().onYesButtonPressed();
  shop().onYesButtonPressed();  // a double tap within one frame
  EXPECT_EQ(pref("Total_Currency"), 0);
  EXPECT_EQ(pref("PlayerPurchased"), 1);

  // Heroes up to 4 paid for, hero 2 shown: a stray Yes takes nothing away.
  Prefs::setInt("PlayerPurchased", 4);
  Prefs::setInt("Total_Currency", 1000);
  frames(1);
  tap("HeroScreen/Shop/Panel/Right");
  ASSERT_EQ(pref("PlayerPrice"), 2);
  shop().onYesButtonPressed();
  EXPECT_EQ(pref("PlayerPurchased"), 4);
  EXPECT_EQ(pref("Total_Currency"), 1000);

  // The money went elsewhere between buy and yes: no purchase, no debt.
  Prefs::setInt("PlayerPurchased", 0);
  frames(1);
  tap("HeroScreen/Shop/Panel/Right");  // hero 3, locked again, priced within the balance
  tap("HeroScreen/Shop/Panel/Buy");
  ASSERT_TRUE(active(shop().Are_You_Sure));
  Prefs::setInt("Total_Currency", 10);
  shop().onYesButtonPressed();
  EXPECT_EQ(pref("Total_Currency"), 10);
  EXPECT_EQ(pref("PlayerPurchased"), 0);
}

TEST_F(HeroScreen, TheShopMenuButtonGoesToTheMainMenu) {
  openShop();
  tap("HeroScreen/Shop/Panel/Menu");
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_MainMenu");
}

TEST_F(HeroScreen, TheMovesListOpensWithTheMissionCountAndNeverLowersIt) {
  struct Case {
    int tank1;  // -1: absent
    int open, stored;
  } cases[] = {{-1, 1, 1}, {3, 3, 3}, {7, 7, 7}, {12, 7, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tank1);
    if (c.tank1 >= 0) Prefs::setInt("Tank1", c.tank1);
    Prefs::setInt("RewardedMissions", 15);  // no reward pop-up in the way
    engine::Log::clear();
    open("M_PlayerSelection");
    tap("HeroScreen/Main/Moves");
    frames(1);
    auto& list = the<PlayerUnlockSelection>();
    EXPECT_TRUE(logged("Open Tanks1 Level: " + std::to_string(c.tank1 < 0 ? 0 : c.tank1)));
    EXPECT_EQ(list.levelOpen, c.open);
    EXPECT_EQ(pref("Tank1"), c.stored);
    for (int i = 0; i < 7; ++i) {
      engine::GameObject& card = *list.levelsContent[size_t(i)];
      EXPECT_EQ(card.getComponent<engine::ui::Button>()->interactable, i < c.open) << "card " << i + 1;
      EXPECT_EQ(card.child(0)->activeSelf(), i >= c.open) << "lock of card " << i + 1;
    }
    EXPECT_TRUE(active(list.nextbtn));
    tap("HeroScreen/MovesList/Panel/Cards/Move1");
    EXPECT_TRUE(active("HeroScreen/MovesList/Panel/Info/Move1"));
    tap("HeroScreen/MovesList/Panel/Close");
    EXPECT_FALSE(active("HeroScreen/MovesList"));
  }
}

TEST_F(HeroScreen, EachFirstWinPaysOnceWithTheGiftPopUp) {
  using game::frontend::MissionRewards;
  struct Case {
    int tank1;
    int paidBefore;
    int balanceBefore;
    int balanceAfter;
    bool popup;
  } cases[] = {
      {-1, 0, 0, 0, false},       // fresh store
      {1, 0, 0, 0, false},        // nothing won yet
      {4, 0, 50, 350, true},      // three wins, never paid: paid together
      {4, 3, 350, 350, false},    // the next visit pays nothing
      {16, 14, 0, 100, true},     // the last mission won
      {15, 15, 100, 100, false},  // the mission screen clamped 16 to 15: no refund
      // Values at the limits of an int, from a damaged or edited store.
      {INT_MIN, 0, 0, 0, false},
      {16, INT_MIN, 0, 1500, true},
      {3, -5, 0, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tank1);
    if (c.tank1 != -1) Prefs::setInt("Tank1", c.tank1);  // -1: never written
    Prefs::setInt("RewardedMissions", c.paidBefore);
    Prefs::setInt("Total_Currency", c.balanceBefore);
    open("M_PlayerSelection");
    auto& r = the<MissionRewards>();
    EXPECT_EQ(r.rewardPerMission, 100);
    EXPECT_EQ(pref("Total_Currency"), c.balanceAfter);
    EXPECT_EQ(pref("RewardedMissions"), std::max(c.paidBefore, MissionRewards::missionsWon()));
    EXPECT_EQ(r.giftPopup->object().activeInHierarchy(), c.popup);
    frames(1);
    EXPECT_EQ(text(r.balanceText), "$" + std::to_string(c.balanceAfter));
    if (c.popup) {
      EXPECT_EQ(text(r.giftPopup->rewardText), "+" + std::to_string(c.balanceAfter - c.balanceBefore));
      EXPECT_FALSE(active(r.giftPopup->closeButton)) << "collect comes after the animation";
      for (int i = 0; i < 150 && !active(r.giftPopup->closeButton); ++i) frames(1);
      tap("HeroScreen/RewardPopup/Panel/Collect");
      EXPECT_FALSE(active("HeroScreen/RewardPopup"));
    }
  }
}

}  // namespace
}  // namespace fronttest
