// The duel on a small fixture: a hero and one opponent on real animator controllers and
// real Bullet, their limbs stood where a blow lands (or misses), so each rule of the
// exchange is seen on its own: the hero's press gate and windows, the one- and
// two-limb tests, the opponent's look-ahead, its blows on the life bar, slow motion and
// its defeat.
#include "tests/game/game_fixture.h"

#include "engine/anim/animator.h"
#include "game/combat/fighter.h"
#include "game/combat/fighter_enemy.h"
#include "game/mission/mission_setup.h"

namespace gametest {
namespace {

using engine::Vec3;

// The hero stands at the origin facing +z; the opponent 1 m ahead facing it. Each side's
// limbs are small triggers the test moves about; "Head"/"Body" boxes are what blows find.
const char* kDuel = R"(
object "GM"
  component GameManager_ZI3
  end
  component GameDialogs_ZI3
    failedPanel = @"Failed"
    successPanel = @"Won"
  end
end
object "Failed" active=false
end
object "Won" active=false
end
object "Life"
  component Image
    fillAmount = 1
  end
end
object "Counter" tag="GameController"
  component Vavarez_Controler
    Enemyplayer = [@"Opponent"]
  end
end
object "Hero" tag="Player" layer="Player"
  component Animator
    controller = "hero"
    avatar = "simplebody"
    applyRootMotion = false
  end
  component Fighter
    hitBoxRightHand = @"HandR"
    hitBoxLeftHand = @"HandL"
    hitBoxLeftUpperHand = @"HandR"
    hitBoxRightLeg = @"HandR"
  end
  component CapsuleCollider
    radius = 0.32
    height = 1.8
  end
  object "simplebody"
    position 0 -0.9 0
    component Figure
      avatar = "simplebody"
    end
  end
  object "HitHead" layer="Head"
    position 0 0.62 0
    component SphereCollider
      radius = 0.2
      isTrigger = true
    end
  end
  object "HitBody" layer="Body"
    component BoxCollider
      size = 0.5 1.1 0.4
      isTrigger = true
    end
  end
end
object "HandR" layer="Ignore Raycast"
  position 5 0 5
  component SphereCollider
    radius = 0.05
    isTrigger = true
  end
end
object "HandL" layer="Ignore Raycast"
  position 5 0 5
  component SphereCollider
    radius = 0.05
    isTrigger = true
  end
end
object "Opponent" tag="Enemy" layer="Enemy"
  position 0 0 1
  rotation 0 180 0
  component Animator
    controller = "fighter"
    avatar = "fighter"
    applyRootMotion = false
  end
  component FighterEnemy
    hitBoxRightHand = @"Fist"
    hitBoxRightLeg = @"Fist"
    playerHealth = @"Life"
    enemyHealth = @"Opponent/Holder/Bar"
  end
  object "fighter"
    position 0 -0.9 0
    component Figure
      avatar = "fighter"
    end
  end
  object "HitHead" layer="Head"
    position 0 0.62 0
    component SphereCollider
      radius = 0.2
      isTrigger = true
    end
  end
  object "HitBody" layer="Body"
    component BoxCollider
      size = 0.5 1.1 0.4
      isTrigger = true
    end
  end
  object "Holder" active=false
    object "Bar"
      component Image
        fillAmount = 1
      end
    end
  end
end
object "Fist" layer="Ignore Raycast"
  position 5 0 -5
  component SphereCollider
    radius = 0.05
    isTrigger = true
  end
end
)";

class Duel : public GameWorld {
 protected:
  void SetUp() override {
    GameWorld::SetUp();
    ASSERT_TRUE(w().loadSceneFromText("Duel", kDuel, "duel.scene")) << w().lastLoadError();
    w().time().setTimeScale(1);
    frames(1);
  }
  game::Fighter& hero() { return *obj("Hero").getComponent<game::Fighter>(); }
  game::FighterEnemy& opponent() { return *obj("Opponent").getComponent<game::FighterEnemy>(); }
  engine::anim::Animator& anim(const char* path) { return *obj(path).getComponent<engine::anim::Animator>(); }
  void place(const char* path, Vec3 p) { obj(path).transform().setPosition(p); }
  // The opponent's head and body centres (it stands 1 m ahead).
  Vec3 opponentHead() { return {0, 0.62f, 1}; }
  Vec3 opponentBody() { return {0, 0, 1}; }
  float life() { return obj("Life").getComponent<engine::ui::Image>()->fillAmount(); }
  // Keeps the opponent from attacking: its look-ahead sees a wall, not the hero.
  void screenHero() {
    engine::GameObject& wall = *w().createObject("Screen");
    wall.transform().setPosition({0, 1, 0.7f});
    wall.addComponent<engine::BoxCollider>()->setSize(Vec3(2, 2, 0.02f));
  }
  // One physics step a frame, so the controllers move on between two hit tests.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) w().frame(0.02f);
  }
  // Frames until `path`'s controller is in `state` (cross-fades count as the state left).
  void until(const char* path, const char* state) {
    for (int i = 0; i < 600 && !anim(path).isState(state); ++i) step(1);
    ASSERT_TRUE(anim(path).isState(state)) << path << " never reached " << state;
  }
};

TEST_F(Duel, APunchInIdleHitsOnceAndAPressDuringAnAttackDoesNothing) {
  screenHero();
  place("HandR", opponentHead() + Vec3(0, 0, -0.15f));
  hero().PunchButton1();
  EXPECT_EQ(anim("Hero").getInteger("HitNumber"), 1);
  EXPECT_FLOAT_EQ(hero().hitBoxCollisionActiveTime, 0.5f);
  // The cross-fade out of "Idle" takes 0.08 s; "Idle" counts until it ends.
  for (int i = 0; i < 30 && !anim("Hero").isState("Punch Head"); ++i) step(1);
  ASSERT_EQ(anim("Hero").stateName(), "Punch Head");
  hero().KickButton2();  // not in "Idle": ignored
  EXPECT_EQ(hero().reactionNumberRef, 1);
  step(20);
  EXPECT_NEAR(opponent().enemyHealthAmount, 0.85f, 1e-4f) << "one hit: the reaction takes no second blow";
  EXPECT_TRUE(obj("Opponent/Holder").activeSelf()) << "the bar shows after a hit";
  EXPECT_EQ(anim("Opponent").getInteger("ReactionNumber"), 0) << "reset 0.1 s after the hit";
  EXPECT_NEAR(opponent().enemyHealth->fillAmount(), 0.85f, 1e-4f);
}

TEST_F(Duel, TheSecondPunchFoundByBothHandsLowersTwiceInOneStepAndStaysTwoLimbed) {
  screenHero();
  place("HandR", opponentBody() + Vec3(0.1f, 0, -0.2f));
  place("HandL", opponentBody() + Vec3(-0.1f, 0, -0.2f));
  engine::Log::clear();
  hero().PunchButton2();
  // The press lands in the next frame's steps; one blow per hand, then the reaction.
  step(3);

  EXPECT_NEAR(opponent().enemyHealthAmount, 1 - 0.16f, 1e-4f);
  int said = 0;
  for (auto& l : engine::Log::lines()) said += l == "HitBody Opponent";
  EXPECT_EQ(said, 2) << "the collider found and its root, once a hand";
  // Without passing through "Movement", the next first punch still tests both hands.
  // (The long window of the second punch may land again once the opponent recovers.)
  until("Hero", "Punch Combo");
  until("Hero", "Idle");
  until("Opponent", "Movement");
  place("HandR", opponentHead() + Vec3(0.1f, 0, -0.2f));  // the first punch aims at the head
  place("HandL", opponentHead() + Vec3(-0.1f, 0, -0.2f));
  const float before = opponent().enemyHealthAmount;
  hero().PunchButton1();
  EXPECT_TRUE(hero().otherRef2);
  step(2);
  EXPECT_NEAR(opponent().enemyHealthAmount, before - 0.16f, 1e-4f) << "0.08 a hand again";
}

TEST_F(Duel, ABlowOnlyInTheLastOfTheWindowMisses) {
  screenHero();
  hero().PunchButton3();  // a 0.3 s window
  seconds(0.32);
  place("HandR", opponentBody() + Vec3(0, 0, -0.2f));
  step(30);
  EXPECT_FLOAT_EQ(opponent().enemyHealthAmount, 1);
}

TEST_F(Duel, TheOpponentAttacksOnlyWhenTheHeroStandsOnItsLineWithin2_8m) {
  struct Case {
    const char* what;
    float distance;
    bool blocker, attacks;
  } cases[] = {{"at 2.7 m", 2.7f, false, true}, {"at 3.1 m", 3.1f, false, false}, {"behind a crate", 2.0f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(w().loadSceneFromText("Duel", kDuel, "duel.scene")) << w().lastLoadError();
    w().time().setTimeScale(1);
    // The hero's capsule stands `distance` from the opponent's axis (its front at
    // distance - 0.32).
    place("Hero", Vec3(0, 0, 1 - c.distance - 0.32f));
    if (c.blocker) {
      engine::GameObject& crate = *w().createObject("Crate");
      crate.transform().setPosition({0, 0.7f, 0});
      crate.addComponent<engine::BoxCollider>()->setSize(Vec3(1, 1, 0.2f));
    }
    frames(3);
    EXPECT_EQ(!opponent().attackCheck, c.attacks);
    EXPECT_EQ(opponent().hitNearCheck, c.attacks);
  }
}

TEST_F(Duel, BlowsOnTheHeroLowerTheLifeBarAndTheEmptyBarFailsOnce) {
  obj("Life").getComponent<engine::ui::Image>()->setFillAmount(0.05f);
  place("Fist", {0, 0.62f, 0.1f});  // at the hero's head
  opponent().PunchButton1();
  until("Opponent", "Punch Head");  // it strikes once the fade out of "Movement" ends
  step(2);
  EXPECT_FLOAT_EQ(life(), 0);
  EXPECT_FALSE(opponent().lostgamecheck);
  EXPECT_TRUE(active("Failed"));
  EXPECT_EQ(anim("Hero").getInteger("ReactionNumber") != 0 || anim("Hero").stateName() == "React Head", true);
  EXPECT_FLOAT_EQ(w().time().timeScale(), 0) << "the failure panel stops time";
}

TEST_F(Duel, TheThirdCloseAttackStrikesInSlowMotionAndEverySecondOneAfter) {
  screenHero();
  place("Fist", {5, 0, -5});
  for (int attack = 1; attack <= 3; ++attack) {
    until("Opponent", "Movement");
    for (int i = 0; i < 400 && opponent().hitBoxCollisionActiveTime > 0; ++i) step(1);
    opponent().PunchButton1();
    until("Opponent", "Punch Head");
    step(2);
    EXPECT_EQ(opponent().slowMoCount, attack);
    EXPECT_FLOAT_EQ(w().time().timeScale(), attack == 3 ? 0.3f : 1.f) << "attack " << attack;
  }
  for (int i = 0; i < 2000 && opponent().hitBoxCollisionActiveTime > 0; ++i) step(1);
  step(1);
  EXPECT_EQ(opponent().slowMoCount, 1);
}

TEST_F(Duel, AtZeroHealthTheOpponentDiesOnceAndIsCountedFiveSecondsLater) {
  screenHero();
  opponent().enemyHealthAmount = 0;
  step(1);
  const double defeated = w().time().time();
  EXPECT_FLOAT_EQ(opponent().enemyHealthAmount, -0.2f);
  until("Opponent", "Death");
  opponent().takeBlow(0.15f);  // hit again meanwhile
  seconds(4.9 - (w().time().time() - defeated));
  EXPECT_TRUE(obj("Opponent").activeSelf());
  seconds(0.2);
  EXPECT_FALSE(obj("Opponent").activeSelf());
  EXPECT_EQ(w().findComponent<game::Vavarez_Controler>()->enemycount, 1);
}

}  // namespace
}  // namespace gametest
