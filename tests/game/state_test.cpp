// Progress keys and the rules that move them, the mission row of GlobalScripts, the
// gift reward pop-up and the game-id holder.
#include "tests/game/game_fixture.h"

#include "game/state/progress.h"
#include "game/state/rewards.h"

namespace gametest {
namespace {

using engine::Prefs;
using namespace game;

// Adds nothing to the game world; it only gives these tests their suite name.
class State : public GameWorld {};

TEST_F(State, MissingKeysReadAsZero) {
  for (auto key : {keys::Tank1, keys::LevelOpen, keys::RateSeen, keys::Rated, keys::Cash, keys::CoinValue})
    EXPECT_EQ(Prefs::getInt(key), 0) << key;
}

TEST_F(State, UnlockCountsAreClampedByTheScreensThatReadThem) {
  // A rule takes no arguments: it reads its key from the open store, returns the clamped value and
  // writes it back. A stored 20, for instance, must both return 15 and leave 15 under the key.
  struct Case {
    const char* what;
    int (*rule)();
    std::string_view key;
    int stored;  // -1: missing
    int result;
  } cases[] = {
      {"mission screen, first run", progress::clampMissionUnlocks, keys::Tank1, -1, 1},
      {"mission screen, 20", progress::clampMissionUnlocks, keys::Tank1, 20, 15},
      {"mission screen, 7", progress::clampMissionUnlocks, keys::Tank1, 7, 7},
      {"alternative mission screen, 9", progress::clampAltMissionUnlocks, keys::LevelOpen, 9, 3},
      {"hero selection, -2", progress::clampHeroSelection, keys::Playerselect1, -2, 1},
      {"hero selection, 6", progress::clampHeroSelection, keys::Playerselect1, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs on an empty store in a directory of its own, so a missing key is really
    // missing and nothing carries over from the case before. The store is closed again before that
    // directory object goes out of scope.
    Prefs::close();
    testing_support::TempDir fresh;
    Prefs::open(fresh.str());
    if (c.stored >= 0) Prefs::setInt(c.key, c.stored);
    EXPECT_EQ(c.rule(), c.result);
    EXPECT_EQ(Prefs::getInt(c.key), c.result);
    Prefs::close();
  }
  // Puts back the fixture's own store, which the first case closed.
  Prefs::open(dir.str());
}

TEST_F(State, TheScreensLogWhatTheyFoundBeforeClamping) {
  Prefs::setInt(keys::LevelOpen, 0);
  progress::clampAltMissionUnlocks();
  EXPECT_TRUE(engine::Log::contains("Levlssss0"));
  EXPECT_TRUE(engine::Log::contains("1"));
}

// The second number is the mission index after the win has moved it on. Equal to the stored count,
// it opens one more: 3 and 3 give 4. Replaying an early mission, 6 and 1, leaves 6. A stored 0
// counts as 1 and gives 2. There is no upper limit here, so 15 becomes 16; the mission screen's
// clamp is what holds the count to 15.
TEST_F(State, AWinUnlocksTheNextMissionOnlyWhenItWasTheLastOneOpen) {
  struct Case {
    int stored, raisedIndex, after;
  } cases[] = {{1, 1, 2}, {3, 3, 4}, {6, 1, 6}, {0, 1, 2}, {15, 15, 16}};
  for (const Case& c : cases) {
    Prefs::setInt(keys::Tank1, c.stored);
    progress::unlockAfterWin(c.raisedIndex);
    EXPECT_EQ(Prefs::getInt(keys::Tank1), c.after) << c.stored << " after winning into " << c.raisedIndex;
  }
  // Unlike the win rule, this one lifts the count straight to the given number and never lowers
  // it: 3 becomes 6, while 7 stays 7.
  for (auto [stored, b, after] : {std::tuple{0, 6, 6}, std::tuple{6, 6, 6}, std::tuple{7, 6, 7}, std::tuple{3, 6, 6}}) {
    Prefs::setInt(keys::LevelOpen, stored);
    progress::raiseLevelOpen(b);
    EXPECT_EQ(Prefs::getInt(keys::LevelOpen), after) << stored;
  }
}

// The heroes are numbered 0 to 4, so a step up from 4 gives 0 and a step down from 0 gives 4. Both
// keys start equal, and the price index must follow the returned hero index or the shop would pair
// a hero with another one's price.
TEST_F(State, TheShopIndicesMoveTogetherAndWrapAtBothEnds) {
  Prefs::setInt(keys::MyPlayers, 4);
  Prefs::setInt(keys::PlayerPrice, 4);
  EXPECT_EQ(progress::stepShopHero(+1), 0);
  EXPECT_EQ(Prefs::getInt(keys::PlayerPrice), 0);
  EXPECT_EQ(progress::stepShopHero(-1), 4);
  EXPECT_EQ(Prefs::getInt(keys::PlayerPrice), 4);
  EXPECT_EQ(progress::stepShopHero(-1), 3);
}

// Indices 15 and 16 read row 14 and -1 reads row 0, so an index moved past the last mission still
// gives a valid row. It needs no world or store, hence the plain test.
TEST(GlobalScriptsRow, AnIndexOutsideTheFifteenMissionsReadsTheNearestMission) {
  for (auto [index, row] : {std::pair{0, 0}, std::pair{7, 7}, std::pair{14, 14}, std::pair{15, 14},
                            std::pair{16, 14}, std::pair{-1, 0}}) {
    GlobalScripts::CurrLevelIndex = index;
    EXPECT_EQ(GlobalScripts::missionRow(), row) << index;
  }
  // The index is static and would otherwise carry the loop's last value, -1, into later tests.
  GlobalScripts::reset();
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 0);
}

TEST_F(State, ScriptsReachTheStaticFieldsByName) {
  const engine::TypeInfo* t = engine::TypeRegistry::global().find("GlobalScripts");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->create) << "no instances are made";
  const engine::FieldInfo* f = t->findField("CurrLevelIndex");
  ASSERT_TRUE(f && f->isStatic);
  std::string error;
  // A static field belongs to no object, so the instance pointer is null for both the write and
  // the read.
  ASSERT_TRUE(f->write(nullptr, engine::Value::ofInt(9), error)) << error;
  EXPECT_EQ(GlobalScripts::CurrLevelIndex, 9);
  EXPECT_EQ(t->findField("gameState")->read(nullptr).s, "GameReady");
}

// The close button starts inactive, so finding it active later proves that the popup switched it
// on. The second root object carries the game id, which is stored as the scene loads.
constexpr const char* kPopup = R"(
object "Canvas"
  component Canvas
  end
  object "Gift"
    component RewardUIController
      giftBox = @"Canvas/Gift/Box"
      rewardText = @"Canvas/Gift/Amount"
      closeButton = @"Canvas/Gift/Close"
    end
    object "Box"
      component Image
        sprite = "gift"
      end
    end
    object "Amount"
      component Text
      end
    end
    object "Close" active=false
      component Image
      end
    end
  end
end
object "Holder"
  component GameId
    Id = "ironhold-desktop-1"
  end
end
)";

// From 40 coins, the first reward of 25 must give 65, and the second call must add nothing. The
// balance is read after 30 frames and again after 90 more, so a second payment at the end of the
// animation would show up as well.
TEST_F(State, TheGiftPopupAddsItsRewardOnceAndCannotCloseMidAnimation) {
  ASSERT_TRUE(w().loadSceneFromText("Popup", kPopup, "popup.scene")) << w().lastLoadError();
  EXPECT_EQ(Prefs::getString(keys::GameId), "ironhold-desktop-1") << "the game id is stored on creation";
  frames(1);
  auto& popup = *w().findComponent<RewardUIController>();
  Prefs::setInt(keys::CoinValue, 40);
  w().time().setTimeScale(0);  // the animation runs over a paused game too
  popup.Reward(25);
  popup.Reward(100);  // ignored: one animation at a time
  EXPECT_TRUE(popup.playing());
  popup.Close();
  EXPECT_TRUE(popup.object().activeSelf()) << "no closing in the middle of the animation";
  EXPECT_EQ(text(popup.rewardText), "+25");
  frames(30);
  EXPECT_EQ(Prefs::getInt(keys::CoinValue), 65);
  frames(90);
  EXPECT_FALSE(popup.playing());
  EXPECT_TRUE(active(popup.closeButton));
  EXPECT_EQ(Prefs::getInt(keys::CoinValue), 65);
  // The same call that was refused during the animation now hides the popup.
  popup.Close();
  EXPECT_FALSE(popup.object().activeSelf());
}

}  // namespace
}  // namespace gametest
