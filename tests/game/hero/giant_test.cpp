// The giant form on the hero yard: the charge's frame count and the selected hero's
// button, the same seconds at any frame rate, growth after 2 s, the giant phase's frame count, the shrink after 2.5 s, a
// selection changed during the growth, the change's own pose, and the effect switched off
// on the way back.
#include "engine/anim/figure.h"
#include "engine/platform/prefs.h"
#include "tests/game/hero/hero_fixture.h"

namespace herotest {
namespace {

using engine::Prefs;

class Giant : public HeroWorld {
 protected:
  void TearDown() override {
    Prefs::setInt("SelectedHorse", 0);
    HeroWorld::TearDown();
  }
  float charge() { return giant().player_transformbar->fillAmount(); }
  bool shown(const char* path) { return obj(path).activeSelf(); }
  bool controlsShown() { return obj("HUD/Controls").activeSelf() && obj("HUD/Pause").activeSelf(); }
  std::string drivenAvatar() { return animator().avatar.name(); }
};

constexpr float kFrame60 = 1.f / 60;
const char* const kButtons[] = {"HUD/Controls/Transform0", "HUD/Controls/Transform1", "HUD/Controls/Transform2",
                                "HUD/Controls/Transform3"};
const char* const kBodies[] = {"Hero/bigbrute", "Hero/bigprowler", "Hero/bigstinger", "Hero/bigbrute123"};

TEST_F(Giant, AnEmptyGaugeChargesIn400FramesAndShowsTheSelectedHerosButton) {
  for (int selected : {0, 1, 2, 3, 5, -1}) {
    SCOPED_TRACE(selected);
    Prefs::setInt("SelectedHorse", selected);
    yard();  // its first frame (0.02 s) charged 1.2 frames' worth
    ASSERT_FLOAT_EQ(charge(), 0.003f);
    step(1, kFrame60);
    ASSERT_FLOAT_EQ(charge(), 0.0055f);
    step(397, kFrame60);  // 0.998
    for (const char* b : kButtons) EXPECT_FALSE(shown(b));
    step(1, kFrame60);
    EXPECT_FLOAT_EQ(charge(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown(kButtons[i]), i == selected) << kButtons[i];
  }
}

// A phone drawing fewer frames keeps the same seconds of charge and of giant form.
TEST_F(Giant, TheChargeAndTheGiantFormLastAsLongAtAnyFrameRate) {
  for (float frame : {1.f / 60, 1.f / 30, 1.f / 20}) {
    SCOPED_TRACE(frame);
    Prefs::setInt("SelectedHorse", 0);
    yard();
    float charging = 0.02f;
    while (!shown(kButtons[0]) && charging < 20) {
      step(1, frame);
      charging += frame;
    }
    EXPECT_NEAR(charging, 400 / 60.f, frame + 0.02f);
    giant().playertransformbig();
    float giantFor = 0;
    while (VuraTransformManager::isVura && giantFor < 30) {
      step(1, frame);
      giantFor += frame;
    }
    EXPECT_NEAR(giantFor, 475 / 60.f, frame);
  }
}

TEST_F(Giant, GrowthShrinkAndTheFrameCountsBetween) {
  Prefs::setInt("SelectedHorse", 1);
  yard();
  step(399, kFrame60);
  ASSERT_TRUE(shown(kButtons[1]));
  ASSERT_TRUE(controlsShown());

  giant().playertransformbig();
  EXPECT_TRUE(VuraTransformManager::isVura) << "at once, while the small body still shows";
  EXPECT_FALSE(shown(kButtons[1]));
  EXPECT_FALSE(controlsShown());
  step(1);
  EXPECT_TRUE(animator().inTransition() && animator().nextStateName() == "Transform")
      << "the change's own pose, not the fire throw; now " << animator().stateName();
  seconds(1.96f);
  EXPECT_TRUE(shown("Hero/simplebody"));
  EXPECT_FALSE(shown(kBodies[1]));
  step(2);  // 2 s after the press
  EXPECT_FALSE(shown("Hero/simplebody"));
  EXPECT_TRUE(shown(kBodies[1]));
  EXPECT_EQ(drivenAvatar(), "bigprowler");
  EXPECT_TRUE(controlsShown());
  EXPECT_TRUE(animator().getBool("Vura"));
  EXPECT_FALSE(animator().getBool("Transforming"));
  EXPECT_FLOAT_EQ(move().runSpeed, 0.7f);
  EXPECT_FLOAT_EQ(move().walkSpeed, 0.15f);
  step(1);
  auto* figure = animator().figure();
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(&figure->object(), &obj(kBodies[1])) << "the controller drives the giant body";

  // 475 frames of 1/60 s from the press until the shrink starts: 102 frames of 0.02 s
  // (122.4 of 1/60 s) ran above.
  int frames = 0;
  while (VuraTransformManager::isVura && frames < 1000) {
    step(1, kFrame60);
    ++frames;
  }
  EXPECT_EQ(frames, 475 - 122);
  EXPECT_FALSE(controlsShown());
  EXPECT_TRUE(shown(kBodies[1])) << "the giant still shows while shrinking";
  float low = charge();
  step(1);
  EXPECT_TRUE(animator().inTransition() && animator().nextStateName() == "Transform") << animator().stateName();
  step(9);
  EXPECT_GT(charge(), low) << "charging again at once";

  obj("Hero/FireBlast").setActive(true);  // as the fire-throw's animation event leaves it
  seconds(2.5f - 0.2f - 0.02f);
  EXPECT_TRUE(shown(kBodies[1]));
  step(2);
  EXPECT_TRUE(shown("Hero/simplebody"));
  for (const char* b : kBodies) EXPECT_FALSE(shown(b));
  EXPECT_EQ(drivenAvatar(), "simplebody");
  EXPECT_TRUE(controlsShown());
  EXPECT_FALSE(animator().getBool("Vura"));
  EXPECT_FALSE(animator().getBool("Transforming")) << "a later fire throw is a throw again";
  EXPECT_FALSE(shown("Hero/FireBlast")) << "the effect object is switched off";
  EXPECT_FLOAT_EQ(move().runSpeed, 0.7f) << "not the initial 1";
}

TEST_F(Giant, AShrinkThatStartsDuringTheGrowthKeepsTheChangesPoseNotTheFireThrow) {
  Prefs::setInt("SelectedHorse", 0);
  yard();
  step(20);  // a nearly empty gauge: drained to 0.05 within the growth
  giant().playertransformbig();
  bool shrank = false, threw = false;
  for (int i = 0; i < 95; ++i) {
    step(1);
    shrank = shrank || !VuraTransformManager::isVura;
    threw = threw || animator().isState("Firethrow") || (animator().inTransition() && animator().nextStateName() == "Firethrow");
  }
  EXPECT_TRUE(shrank) << "the shrink started during the growth";
  EXPECT_FALSE(threw) << "the change's pose starts again instead";
  EXPECT_TRUE(animator().isState("Transform")) << animator().stateName();
}

TEST_F(Giant, TheHeroSelectedWhenTheGrowthEndsIsTheOneShown) {
  struct Case {
    int atPress, atGrowth;
    const char* body;  // nullptr: the small body stays
    float runSpeed;
  };
  const Case cases[] = {
      {1, 0, "Hero/bigbrute", 0.5f}, {0, 3, "Hero/bigbrute123", 0.7f}, {2, 9, nullptr, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atGrowth);
    Prefs::setInt("SelectedHorse", c.atPress);
    yard();
    giant().playertransformbig();
    seconds(1);
    Prefs::setInt("SelectedHorse", c.atGrowth);
    seconds(1.05f);
    EXPECT_EQ(shown("Hero/simplebody"), c.body == nullptr);
    for (const char* b : kBodies) EXPECT_EQ(shown(b), c.body && std::string(b) == c.body) << b;
    EXPECT_TRUE(controlsShown());
    EXPECT_FLOAT_EQ(move().runSpeed, c.runSpeed);
  }
}

TEST_F(Giant, ShrinkingHappensOncePerGiantPhase) {
  yard();
  giant().player_transformbar->setFillAmount(0.06f);
  giant().playertransformbig();
  step(5);
  EXPECT_FALSE(VuraTransformManager::isVura);
  giant().playertransformation();  // not giant: nothing
  seconds(2.6f);
  EXPECT_TRUE(shown("Hero/simplebody"));
  seconds(3);
  EXPECT_TRUE(shown("Hero/simplebody")) << "one shrink, one return";
}

}  // namespace
}  // namespace herotest
