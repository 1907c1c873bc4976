// The hammer and its gate, the scenery animators and the laser mine.
#include "tests/game/world/world_fixture.h"

namespace worldtest {
namespace {

using namespace game::world;

// Builds small scenes as text, advances them in fixed frames and checks the positions, active
// flags, log lines and public fields that result. The scenes are loaded through yard(), which also
// runs one 0.02 s frame, so components have already updated once before the first check. The gate
// tests measure their delays from the contact time that hitTime() returns. The animator tests
// depend on static sweep progress being cleared before the scene loads, and the laser test counts
// shots against the time passed since the mine was switched on.
class Gates : public WorldYard {
 protected:
  // A gate across z = 5 (hinge at x = -5), the hammer it hides and shows (starting
  // hidden), and a witness the hammer switches off when it is hidden.
  void gate(const std::string& thrownTag) {
    yard(R"(
object "Gate" prefab="World_Gate"
  position -5 0 5
  component PickHammer
    Hammer = @"Hammer"
  end
end
object "Witness"
end
object "Hammer" active=false
  component OnDeactivated
    calls = [@"Witness" -> SetActive(false)]
  end
end
object "Thrown" tag=")" + thrownTag + R"("
  position 0 2 0
  component Rigidbody
    useGravity = false
  end
  component BoxCollider
    size = 0.5 0.5 0.5
  end
end
)");
    // Set after yard() because the body exists only once the scene is loaded. At 12 units a second
    // without gravity it covers the 5 units to the gate in about 0.4 s, well inside the 2 s that
    // hitTime() allows.
    body("Thrown").setVelocity(Vec3(0, 0, 12));
  }
  // Gives up after 100 frames and returns the current time even without a contact, so callers must
  // assert contacted() before they trust the value.
  double hitTime() {
    for (int i = 0; i < 100 && !contacted(); ++i) step(1);
    return w().time().time();
  }
  bool contacted() {
    // rfind with position 0 matches only at the start of a line; the run of spaces is part of the
    // logged text.
    for (const std::string& l : engine::Log::lines())
      if (l.rfind("Thrown    ", 0) == 0) return true;
    return false;
  }
  RotationTween& tween() { return *obj("Gate").getComponent<RotationTween>(); }
};

TEST_F(Gates, HammerOpensTheGateAndIsHiddenAtTheSameMomentItIsShown) {
  gate("opengate");
  const double hit = hitTime();
  ASSERT_TRUE(contacted());
  EXPECT_TRUE(engine::Log::contains("Thrown    opengate"));
  EXPECT_TRUE(engine::Log::contains("OPENgATEs"));
  EXPECT_TRUE(tween().playing());
  // Both delayed calls fall due together, the show before the hide: the hammer is never
  // seen, but it was shown (the hide switched the witness off).
  while (w().time().time() < hit + 3.2) {
    step(1);
    // If the hide ran before the show, the hammer would stay visible and this would fail in the
    // frame where both fall due.
    ASSERT_FALSE(active("Hammer")) << "at " << w().time().time() - hit;
    // Stops one 0.02 s frame short of the three-second delay, so rounding in the clock cannot fail
    // the check.
    if (w().time().time() < hit + 2.98) {
      ASSERT_TRUE(active("Witness"));
    }
  }
  EXPECT_FALSE(active("Witness"));
  EXPECT_TRUE(tween().finished());
  const Vec3 open = obj("Gate").transform().localEulerAngles();
  EXPECT_NEAR(open.y, tween().openEulerAngles.y, 0.5f);
}

TEST_F(Gates, OtherContactsBringTheHammerBack) {
  gate("Untagged");
  const double hit = hitTime();
  ASSERT_TRUE(contacted());
  EXPECT_FALSE(engine::Log::contains("OPENgATEs"));
  EXPECT_FALSE(tween().playing());
  while (w().time().time() < hit + 2.95) step(1);
  // The checks straddle the three-second delay: still hidden at about 2.95 s, shown after five
  // more frames.
  EXPECT_FALSE(active("Hammer"));
  seconds(0.1f);
  EXPECT_TRUE(active("Hammer"));
  // The witness is still on, so here the hammer was shown without being hidden again.
  EXPECT_TRUE(active("Witness"));
  EXPECT_NEAR(obj("Gate").transform().localEulerAngles().y, 0.f, 1e-3f) << "the gate stays shut";
}

class Animators : public WorldYard {
 protected:
  void SetUp() override {
    WorldYard::SetUp();
    // Progress is static: it survives scenes, so each test starts it over.
    MovementToX::t = MovementToX1::t = MovementToX2::t = MovementToX3::t = 0;
    MovementToZ::t = MovementToZ1::t = MovementToZ2::t = 0;
  }
};

TEST_F(Animators, SweepJumpsToMinThenMovesTowardMax) {
  yard(R"(
object "Slider"
  position 5 1 2
  component MovementToX
  end
end
)");
  // The frame inside yard() has already moved the slider from its scene position of 5 to the
  // minimum.
  EXPECT_FLOAT_EQ(pos("Slider").x, -1.f);
  step(1);
  // One frame adds 2 * 3 * 0.02 = 0.12, giving -0.88; y and z must keep their scene values.
  EXPECT_NEAR(pos("Slider").x, -1.f + 2 * 3 * 0.02f, 1e-5f);
  EXPECT_FLOAT_EQ(pos("Slider").y, 1.f);
  EXPECT_FLOAT_EQ(pos("Slider").z, 2.f);
}

// Two objects of one class share its progress: each sweep takes half as long, and only
// the one whose update crossed 1 swaps its bounds. Another class keeps its own pace.
TEST_F(Animators, SweepProgressIsSharedPerClass) {
  yard(R"(
object "A"
  component MovementToZ
    min = 0
    max = 10
  end
end
object "B"
  component MovementToZ
    min = 0
    max = 10
  end
end
object "C"
  component MovementToZ1
    min = 0
    max = 10
  end
end
)");
  auto& a = *obj("A").getComponent<MovementToZ>();
  auto& b = *obj("B").getComponent<MovementToZ>();
  auto& c = *obj("C").getComponent<MovementToZ1>();
  double sharedCross = -1, ownCross = -1;
  int swapped = 0;
  // 40 frames are 0.8 s, enough for both crossings. At 0.04 progress per update a lone mover needs
  // 25 frames (0.5 s), while two sharing it need 13 (0.26 s), hence the tolerance of 0.03.
  for (int i = 0; i < 40; ++i) {
    step(1);
    if (sharedCross < 0 && (a.min == 10 || b.min == 10)) {
      sharedCross = w().time().time();
      // Counted in the frame that first shows a swap, since later sweeps swap bounds again.
      swapped = (a.min == 10) + (b.min == 10);
    }
    if (ownCross < 0 && c.min == 10) ownCross = w().time().time();
  }
  EXPECT_NEAR(sharedCross, 0.25, 0.03) << "two movers: a quarter-second sweep";
  EXPECT_EQ(swapped, 1) << "only the crossing mover swaps";
  EXPECT_NEAR(ownCross, 0.5, 0.03) << "the other class keeps its half second";
}

TEST_F(Animators, HeightPingPongsAndAZeroRangeHoldsTheMinimum) {
  yard(R"(
object "Bob"
  component MovementToY
    speed = 1
    min = 0
    max = 2
  end
end
object "Flat"
  component MovementToY
    min = 2
    max = 2
  end
end
)");
  // Together with the frame in yard() this reaches about 3 s, past the turn at 2 s: at t = 3 the
  // expected height is 4 - 3 = 1.
  for (int i = 0; i < 150; ++i) {
    step(1);
    const float t = float(w().time().time());
    const float expected = t <= 2 ? t : 4 - t;
    ASSERT_NEAR(pos("Bob").y, expected, 0.05f) << "at " << t;
    ASSERT_FLOAT_EQ(pos("Flat").y, 2.f);
  }
  // Degenerate input must give 0 instead of NaN, which would otherwise spread into positions; a
  // negative value folds back into the range.
  EXPECT_FLOAT_EQ(pingPong(3, 0), 0);
  EXPECT_FLOAT_EQ(pingPong(NAN, 1), 0);
  EXPECT_FLOAT_EQ(pingPong(-0.5f, 1), 0.5f);
}

TEST_F(Animators, CarrotateTurnsPerFrameOthersPerSecond) {
  const std::string spinners = R"(
object "Car"
  component Carrotate
    speed = 1
  end
end
object "Key"
  component Keyrotate
    RotationSpeed = 45
  end
end
)";
  float turned[2];
  for (int run = 0; run < 2; ++run) {
    yard(spinners);
    const float dt = run == 0 ? 0.02f : 0.01f;
    const int frames = run == 0 ? 10 : 20;  // 0.2 s either way
    // Both angles are read after yard() because its own 0.02 s frame has already turned the
    // objects.
    const float keyBefore = obj("Key").transform().eulerAngles().y;
    const float carBefore = obj("Car").transform().eulerAngles().y;
    // Calls frame() directly because step() is fixed at 0.02 s. The key must turn 45 * 0.2 = 9
    // degrees in both runs, whereas the car gets 20 updates in the second run against 10 in the
    // first.
    for (int i = 0; i < frames; ++i) w().frame(dt);
    turned[run] = obj("Car").transform().eulerAngles().y - carBefore;
    EXPECT_NEAR(obj("Key").transform().eulerAngles().y - keyBefore, 45 * 0.2f, 0.05f);
  }
  EXPECT_NEAR(turned[1], 2 * turned[0], 0.01f) << "twice the frame rate, twice the turn";
}

class Laser : public WorldYard {};

TEST_F(Laser, MineSwitchStartsAutomaticFireThenFiresSingleBeams) {
  yard(R"(
object "Mine"
  position 0 1 0
  component LaserBeam
    fireInterval = 0.5
    beam = @"Mine/Beam"
    push = 1
  end
  component FireLaser_Mine
    LaserBeams = @"Mine"
  end
  object "Beam"
    component MeshRenderer
      mesh = "cube"
      color = 1 0.1 0.1 1
    end
  end
end
object "Target"
  position 0 1 6
  component Rigidbody
    useGravity = false
  end
  component BoxCollider
  end
end
)");
  auto& laser = *obj("Mine").getComponent<LaserBeam>();
  auto& mine = *obj("Mine").getComponent<FireLaser_Mine>();
  // The scene text leaves the beam active, so it was switched off during the load or the first
  // frame.
  EXPECT_FALSE(active("Mine/Beam"));
  mine.startfirelaser();
  EXPECT_TRUE(laser.automatic);
  step(1);
  EXPECT_EQ(laser.shots(), 1);
  EXPECT_TRUE(active("Mine/Beam"));
  EXPECT_EQ(laser.lastHit(), &obj("Target"));
  // The target's centre is at z = 6 and its box reaches half a unit toward the mine, which leaves
  // 5.5.
  EXPECT_NEAR(laser.lastEnd().z, 5.5f, 0.02f) << "the beam stops at the target's face";
  EXPECT_NEAR(obj("Mine/Beam").transform().lossyScale().z, 5.5f, 0.02f);
  // The push shows up as velocity only after another physics step.
  step(1);
  EXPECT_GT(body("Target").velocity().z, 0.f) << "the beam shoves what it hits";
  seconds(0.2f);
  EXPECT_FALSE(active("Mine/Beam")) << "a beam shows for a moment";
  seconds(0.9f);  // 1.12 s in: beams at 0, 0.5 and 1.0
  EXPECT_EQ(laser.shots(), 3);
  // The second call ends automatic fire and shoots at once, taking the count from 3 to 4.
  mine.startfirelaser();
  EXPECT_FALSE(laser.automatic);
  EXPECT_EQ(laser.shots(), 4) << "the later calls fire once";
  // Three firing intervals pass, so fire that was still automatic would raise the count.
  seconds(1.5f);
  EXPECT_EQ(laser.shots(), 4);
  EXPECT_EQ(mine.count, 1);
}

}  // namespace
}  // namespace worldtest
