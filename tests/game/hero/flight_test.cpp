// Flight and stamina on the hero yard: the toggle and its lift, a press released in the
// same frame, the gauge's frame counts, exhaustion while the button is held, flying
// along the stick and hovering with the camera, a toggle refused while aiming, and the
// crosshair.
#include "engine/render/renderer.h"
#include "game/hero/aim_behaviour.h"
#include "tests/game/hero/hero_fixture.h"

namespace herotest {
namespace {

constexpr float kFrame60 = 1.f / 60;

class Flight : public HeroWorld {
 protected:
  float gauge() { return stamina().player_stamina->fillAmount(); }
  bool messageShown() { return obj("HUD/StaminaText").activeSelf(); }
};

TEST_F(Flight, APressTogglesFlightTakesControlAndLiftsForTwoSeconds) {
  yard();
  seconds(0.5f);
  float ground = heroPos().y;
  flight().flybtndown();
  EXPECT_TRUE(flight().flybtn);
  step(1);
  EXPECT_FALSE(flight().flybtn);
  EXPECT_TRUE(flight().fly);
  EXPECT_TRUE(flyCurrent());
  EXPECT_FALSE(body().useGravity);
  EXPECT_TRUE(flight().goupcheck);
  EXPECT_FALSE(stamina().get_staminarate()) << "holding the button drains";
  seconds(2);
  EXPECT_FALSE(flight().goupcheck);
  EXPECT_NEAR(heroPos().y - ground, 2, 0.1f) << "1 unit a second for 2 s";
  float top = heroPos().y;
  seconds(0.4f);  // held 2.9 s: 0.1 s short of exhaustion
  EXPECT_NEAR(heroPos().y, top, 0.05f) << "hovers without gravity";
  EXPECT_TRUE(animator().getBool("Fly"));
  EXPECT_FALSE(animator().getBool("Grounded"));

  flight().flybtnup();
  EXPECT_TRUE(stamina().get_staminarate());
  // The press that ends the flight lifts too, against gravity.
  flight().flybtndown();
  step(1);
  EXPECT_FALSE(flight().fly);
  EXPECT_FALSE(flyCurrent());
  EXPECT_TRUE(body().useGravity);
  EXPECT_TRUE(flight().goupcheck);
  flight().flybtnup();
  seconds(4);
  EXPECT_NEAR(heroPos().y, ground, 0.05f) << "back on the ground";
  EXPECT_TRUE(animator().getBool("Grounded"));
}

TEST_F(Flight, PressAndReleaseInOneFrameCancelsTheToggle) {
  yard();
  flight().flybtndown();
  flight().flybtnup();
  step(1);
  EXPECT_FALSE(flight().fly);
  EXPECT_FALSE(flyCurrent());
  EXPECT_TRUE(stamina().get_staminarate());
  EXPECT_TRUE(flight().goupcheck) << "the lift still runs";
}

TEST_F(Flight, StaminaEmptiesIn180FramesOfHoldingAndRefillsIn30) {
  yard();
  step(1, kFrame60);  // the yard's first frame refilled a full gauge
  ASSERT_FLOAT_EQ(gauge(), 1);
  flight().flybtndown();
  int frames = 0;
  while (!messageShown() && frames < 400) {
    step(1, kFrame60);
    ++frames;
  }
  EXPECT_EQ(frames, 180);
  EXPECT_LE(gauge(), 0.1f);
  EXPECT_TRUE(stamina().get_staminarate()) << "refilling although the button is held";
  EXPECT_TRUE(flight().fly) << "the exhaustion's toggle comes next frame";
  step(1, kFrame60);
  EXPECT_FALSE(flight().fly);
  EXPECT_TRUE(body().useGravity);
  EXPECT_FLOAT_EQ(cam().targetCamOffset.z, cam().camOffset.z) << "camera offsets reset";
  EXPECT_FLOAT_EQ(cam().targetCamOffset.y, cam().camOffset.y);
  int refill = 1;
  while (gauge() < 1 && refill < 100) {
    step(1, kFrame60);
    ++refill;
  }
  EXPECT_EQ(refill, 30);
  flight().flybtnup();  // letting go afterwards changes nothing
  EXPECT_TRUE(stamina().get_staminarate());
  EXPECT_FALSE(flight().flybtn);
  EXPECT_FALSE(flight().fly);
  seconds(2.3f);  // 2.8 s since the message came up
  EXPECT_TRUE(messageShown());
  seconds(0.3f);
  EXPECT_FALSE(messageShown()) << "shown for 3 s";
}

// Real seconds, not game time and not frames: it drains with the game stopped, and as
// fast at 30 frames a second as at 60.
TEST_F(Flight, TheGaugeRunsOnRealTimeNotGameTimeOrFrames) {
  for (float frame : {1.f / 60, 1.f / 30}) {
    SCOPED_TRACE(frame);
    yard();
    flight().flybtndown();
    w().time().setTimeScale(0);
    step(int(0.5f / frame + 0.5f), frame);
    EXPECT_NEAR(gauge(), 1 - 30 * 0.005f, 1e-4f) << "half a second, 30 frames at 60 a second";
    flight().flybtnup();
  }
}

TEST_F(Flight, TheStickFliesPitchesAndBanksAndACentredStickFollowsTheCamerasView) {
  yard();
  flight().flybtndown();
  step(1);
  flight().flybtnup();  // released: the gauge refills, flight stays on
  ASSERT_TRUE(flight().fly);
  seconds(2.2f);
  Vec3 a = heroPos();
  stick(1);
  seconds(2);
  Vec3 b = heroPos();
  float speed = glm::length(b - a) / 2;
  EXPECT_GT(speed, 15.f);
  EXPECT_LT(speed, 26.f) << "drag settles the push near 22 m/s";
  Vec3 e = hero().transform().localEulerAngles();
  EXPECT_NEAR(engine::deltaAngle(0, e.x), -15, 0.5f) << "pitched by the push";
  EXPECT_EQ(cam().Axis_X, "Horizontal");
  EXPECT_FLOAT_EQ(cam().horizontalAimingSpeed, 35);

  stick(0.5f, 0.4f);
  seconds(0.5f);
  e = hero().transform().localEulerAngles();
  EXPECT_NEAR(engine::deltaAngle(0, e.z), -6, 0.5f) << "banked against the horizontal input";

  // Centred: hover and turn to the camera's full view, pitch included.
  stick(0);
  cam().angleV = 20;  // looking up
  seconds(3);
  EXPECT_EQ(cam().Axis_X, "Mouse X");
  EXPECT_FLOAT_EQ(cam().horizontalAimingSpeed, 400);
  Vec3 f = hero().transform().forward();
  Vec3 view = obj("Main Camera").transform().forward();
  EXPECT_GT(glm::dot(f, view), 0.99f);
  EXPECT_GT(f.y, 0.25f);
}

TEST_F(Flight, AToggleRefusedWhileAimingLeavesFlightOffAndGravityOffUntilGroundMovementRuns) {
  yard();
  auto& aim = *hero().getComponent<game::hero::AimBehaviour>();
  aim.aimbtdown();
  step(1);
  ASSERT_TRUE(manager().IsCurrentBehaviour(aim.behaviourCode));
  EXPECT_FALSE(manager().CanSprint()) << "aiming refuses sprinting";
  flight().flybtndown();
  step(1);
  EXPECT_FALSE(flight().fly);
  EXPECT_TRUE(manager().IsCurrentBehaviour(aim.behaviourCode));
  EXPECT_FALSE(body().useGravity);
  aim.aimbtup();
  step(2);
  EXPECT_TRUE(manager().IsCurrentBehaviour(move().behaviourCode));
  EXPECT_TRUE(body().useGravity) << "ground movement found Grounded true";
}

TEST_F(Flight, TheCrosshairIsCentredInWholePixels) {
  using game::hero::AimBehaviour;
  EXPECT_EQ(AimBehaviour::crosshairCorner({1280, 720}, 32), engine::Vec2(624, 344));
  EXPECT_EQ(AimBehaviour::crosshairCorner({1281, 721}, 33), engine::Vec2(624, 344));
  yard();
  auto* renderer = w().service<engine::Renderer>();
  ASSERT_NE(renderer, nullptr) << "no offscreen GLES 3";
  // White pixels in the 32-pixel square at the centre of the screen.
  auto whiteAtCentre = [&] {
    engine::Image img = renderer->capture();
    int n = 0;
    for (int y = img.height / 2 - 16; y < img.height / 2 + 16; ++y)
      for (int x = img.width / 2 - 16; x < img.width / 2 + 16; ++x) {
        engine::Color c = img.pixel(x, y);
        n += c.r > 0.95f && c.g > 0.95f && c.b > 0.95f;
      }
    return n;
  };
  step(1);
  EXPECT_EQ(whiteAtCentre(), 0);
  auto& aim = *hero().getComponent<AimBehaviour>();
  aim.aimbtdown();
  seconds(1);
  EXPECT_LT(cam().getCurrentPivotMagnitude(aim.aimPivotOffset), 0.05f) << "the pivot arrived";
  EXPECT_FLOAT_EQ(cam().targetCamOffset.x, aim.aimCamOffset.x);
  EXPECT_GT(whiteAtCentre(), 40) << "the crosshair is drawn";
  aim.aimbtup();
  step(2);
  EXPECT_EQ(whiteAtCentre(), 0);
}

}  // namespace
}  // namespace herotest
