// Health and hit boxes in the combat yard: the defeat test before the damage, the
// 1.5 s rest of each box, the giant's one-hit defeat, bullets and fists on the hero,
// the push to "Hittransform", the bullet-name test, one defeat per guard however many
// boxes report it, the bar over the guard's head, and the hero's defeat.
#include <filesystem>

#include "engine/render/renderer.h"
#include "tests/game/combat/combat_fixture.h"

namespace combattest {
namespace {

using Health = CombatWorld;

// A blow looks at the points left before it takes its own. The fourth brings 100 to 0 but found 25
// when it landed, so the guard stands; the fifth finds 0, fells him and still subtracts, ending at
// -25.
TEST_F(Health, HundredPointsAndTwentyFivePointFistsFallAtTheFifthHit) {
  combatYard();
  // Alternate the boxes so none is resting.
  const char* boxes[] = {"Guard/HitBody", "Guard/HitHead"};
  for (int hit = 1; hit <= 4; ++hit) {
    // The index runs 1, 0, 1, 0, so head and body take turns. With 0.8 s after each blow the same
    // box is struck again only after 1.6 s, just past its 1.5 s rest; a shorter wait would lose
    // blows.
    fist(boxes[hit % 2]);
    seconds(0.8f);
    EXPECT_EQ(guardHealth().hp, 100 - 25 * hit);
  }
  EXPECT_FLOAT_EQ(obj("Guard/BarHolder/Bar").getComponent<engine::ui::Image>()->fillAmount(), 0);
  EXPECT_FALSE(playing(guardAnimator(), "Dead")) << "0 hp and still standing";
  EXPECT_EQ(defeatsCounted(), 0);

  fist(boxes[1]);
  step(1);
  EXPECT_TRUE(playing(guardAnimator(), "Dead"));
  EXPECT_EQ(guardAnimator().getInteger("type"), 2);
  EXPECT_EQ(guardHealth().hp, -25) << "the fifth blow still takes its points";
  EXPECT_EQ(defeatsCounted(), 1);

  // Later blows run Die again and count nothing more; the guard goes 4 s after the first.
  seconds(0.8f);
  fist(boxes[0]);
  EXPECT_EQ(defeatsCounted(), 1);
  // 0.8 s have already gone since the fall, so this wait of 3 s ends about 0.2 s before the guard
  // disappears, and the next wait covers the remainder.
  seconds(4 - 0.8f - 0.2f);
  EXPECT_TRUE(guard().activeSelf());
  seconds(0.2f);
  EXPECT_FALSE(guard().activeSelf());
}

TEST_F(Health, EachBoxRestsForOneAndAHalfSecondsOnItsOwn) {
  combatYard();
  fist("Guard/HitBody");
  EXPECT_EQ(guardHealth().hp, 75);
  fist("Guard/HitBody");
  EXPECT_EQ(guardHealth().hp, 75) << "the same box within 1.5 s";
  fist("Guard/HitHead");
  EXPECT_EQ(guardHealth().hp, 50) << "another box of the same guard";
  // The waits add up to 1.48 s, and the blows' own game time carries the total past 1.5 s. The
  // body's rest runs from the blow that counted: had the refused ones restarted it, the last blow
  // would be refused as well.
  seconds(1.5f - 0.08f - 0.04f);
  fist("Guard/HitBody");
  EXPECT_EQ(guardHealth().hp, 50) << "still resting just before 1.5 s";
  seconds(0.1f);
  fist("Guard/HitBody");
  EXPECT_EQ(guardHealth().hp, 25);
}

TEST_F(Health, TheGiantDefeatsAGuardWithOneBlowOrBullet) {
  for (bool byBullet : {false, true}) {
    SCOPED_TRACE(byBullet ? "bullet" : "fist");
    combatYard();
    beGiant();
    if (byBullet) bullet("Guard/HitBody");
    else fist("Guard/HitBody");
    // One hit takes all 100 points, whether it is a fist worth 25 or a bullet worth 10 in the
    // normal form.
    EXPECT_EQ(guardHealth().hp, 0);
    EXPECT_TRUE(playing(guardAnimator(), "Dead"));
    EXPECT_EQ(guardAnimator().getInteger("type"), 1) << "thrown by the giant";
    EXPECT_EQ(defeatsCounted(), 1);
    // The flag is static and belongs to no object in the yard, so it is cleared by hand before the
    // next round or test.
    VuraTransformManager::isVura = false;
  }
}

// The form changes only the reaction, not the damage: 100 - 10 = 90 for a bullet and 100 - 25 = 75
// for a fist, giant or not.
TEST_F(Health, OnTheHeroABulletReactsOnlyOutsideTheGiantFormAFistAlways) {
  struct Case {
    bool giant, byBullet, reacts;
    int hpAfter;
  } cases[] = {
      {false, true, true, 90},
      {true, true, false, 90},
      {false, false, true, 75},
      {true, false, true, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "giant " << c.giant << ", bullet " << c.byBullet);
    combatYard();
    step(30);  // settle into Idle
    beGiant(c.giant);
    if (c.byBullet) bullet("Hero/HitBody");
    else fist("Hero/HitBody");
    EXPECT_EQ(heroHealth().hp, c.hpAfter) << "the giant hero is not defeated at once";
    EXPECT_EQ(playing(animator(), "Bodyhit"), c.reacts);
    EXPECT_EQ(countEvents({"\"sound\"", c.byBullet ? "bullet_hit" : "punch"}), 1);
    // Emptied here so that the next round's count of one sound does not include this round's.
    drainEvents();
    VuraTransformManager::isVura = false;
  }
}

TEST_F(Health, EveryCollisionHitPushesTheGuardToItsHittransform) {
  combatYard();
  float z0 = guard().transform().position().z;
  bullet("Guard/HitBody");
  EXPECT_NEAR(guard().transform().position().z, z0 + 0.3f, 1e-3f) << "the guard faces -z: pushed toward +z";
  EXPECT_EQ(guardHealth().hp, 90);
  // The second push starts from where the first one left the guard, so the shifts add up to 0.6.
  // Striking the head avoids the body's rest.
  bullet("Guard/HitHead");
  EXPECT_NEAR(guard().transform().position().z, z0 + 0.6f, 1e-3f);
  EXPECT_EQ(guardHealth().hp, 80);
}

TEST_F(Health, OnlyTheThreeBulletNamesHitThroughContacts) {
  combatYard();
  bullet("Guard/HitBody", "Rock(Clone)");
  EXPECT_EQ(guardHealth().hp, 100);
  for (const char* name : {"bullet_normal spider(Clone)", "bullet_normal 1(Clone)"}) {
    // Both names strike the same box, so without this wait the second bullet would fall within the
    // rest and the points would stop at 90.
    seconds(1.5f);
    bullet("Guard/HitBody", name);
  }
  EXPECT_EQ(guardHealth().hp, 80);
}

TEST_F(Health, ABlastOverEveryBoxOfAGuardCountsOneDefeat) {
  combatYard();
  for (const char* box : {"Guard/HitBody", "Guard/HitHead", "Guard/HitBody"})
    obj(box).getComponent<HitBoxEnemy>()->ondamage();
  // Defeat is reached here by three routes: the boxes, Die called directly and OnHit called by
  // name. The count must hold at one across them all.
  guardHealth().Die();
  EXPECT_EQ(defeatsCounted(), 1);
  EXPECT_TRUE(w().callOperation(guard(), "OnHit", engine::Value{}, "test") == 1) << "OnHit without points, by name";
  EXPECT_EQ(defeatsCounted(), 1);
  EXPECT_EQ(countEvents({"\"call\"", "\"source\":\"onDefeated\""}), 1) << "the scene's bindings, once";
  EXPECT_EQ(guardHealth().hp, 0);
}

TEST_F(Health, HitsByPointsDefeatWhenTheyReachZero) {
  combatYard();
  w().callOperation(guard(), "OnHit", engine::Value::ofInt(60), "test");
  EXPECT_EQ(guardHealth().hp, 40);
  EXPECT_EQ(defeatsCounted(), 0);
  // 100 - 60 leaves 40, and this hit takes exactly that. Unlike a fist, which leaves a guard
  // standing at 0, OnHit checks the points after subtracting.
  guardHealth().OnHit(40);
  EXPECT_EQ(guardHealth().hp, 0);
  EXPECT_EQ(defeatsCounted(), 1) << "by points, reaching 0 defeats at once";
  EXPECT_FLOAT_EQ(obj("Guard/BarHolder/Bar").getComponent<engine::ui::Image>()->fillAmount(), 1)
      << "hits by points leave the bar alone";
}

TEST_F(Health, TheGuardsBarShowsForTwoSecondsAfterEachHit) {
  combatYard();
  engine::GameObject& holder = obj("Guard/BarHolder");
  EXPECT_FALSE(holder.activeSelf());
  fist("Guard/HitBody");
  EXPECT_TRUE(holder.activeSelf());
  EXPECT_FLOAT_EQ(obj("Guard/BarHolder/Bar").getComponent<engine::ui::Image>()->fillAmount(), 0.75f);
  seconds(1.9f);
  EXPECT_TRUE(holder.activeSelf());
  seconds(0.1f);
  EXPECT_FALSE(holder.activeSelf());
}

// The picture goes to build/.../combat_views/ to be looked at; the check is the red
// bar over the guard's head, seen past the hero's shoulder.
TEST_F(Health, TheGuardsBarShowsOverItsHeadInAPicture) {
  combatYard();
  guard().transform().setPosition(Vec3(1.2f, 0.9f, 3.5f));
  step(30);
  // The blow comes after the scene has settled because the bar stays up for only 2 s, and the
  // picture has to be taken within that time.
  fist("Guard/HitBody");
  auto* renderer = w().service<engine::Renderer>();
  ASSERT_NE(renderer, nullptr) << "no offscreen GLES 3";
  engine::Image img = renderer->capture();
  std::filesystem::create_directories(IRONHOLD_COMBAT_VIEWS);
  engine::writePng(std::string(IRONHOLD_COMBAT_VIEWS) + "/guard_bar.png", img);
  int red = 0;
  // Only the upper right quarter is searched, where the guard's head appears after his move to the
  // side, so red elsewhere in the picture cannot pass for the bar.
  for (int y = 0; y < img.height / 2; ++y)
    for (int x = img.width / 2; x < img.width; ++x) {
      engine::Color p = img.pixel(x, y);
      if (p.r > 0.7f && p.g < 0.3f && p.b < 0.3f) ++red;
    }
  EXPECT_GT(red, 200) << "the bar, three quarters full, over the guard";
}

TEST_F(Health, TheHerosDefeatFailsTheMissionTwoSecondsLater) {
  combatYard();
  heroHealth().HP = 50;
  // Both the full and the current points are lowered, so the hero starts unhurt at 50. Two fists
  // bring him to 0 still standing, and the third defeats him.
  heroHealth().hp = 50;
  fist("Hero/HitBody");
  seconds(1.5f);
  fist("Hero/HitHead");
  EXPECT_EQ(heroHealth().hp, 0);
  EXPECT_FALSE(playing(animator(), "Dead"));
  seconds(1.5f);
  fist("Hero/HitBody");
  step(1);
  EXPECT_TRUE(playing(animator(), "Dead"));
  // One step has already passed since the fall, so this stops just short of 2 s; the next 0.12 s
  // crosses it.
  seconds(1.9f);
  EXPECT_FALSE(dialogs().isGameOver);
  seconds(0.12f);
  EXPECT_TRUE(dialogs().isGameOver);
  EXPECT_EQ(defeatsCounted(), 0) << "the hero is no guard";
}

}  // namespace
}  // namespace combattest
