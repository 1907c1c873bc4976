// The state machine on its own: triggers, conditions, exit times, cross-fades, events,
// blends and damping, driven frame by frame like the animation phase drives it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/anim/state_machine.h"
#include "tests/engine/anim/anim_fixture.h"

using namespace engine;
using namespace engine::anim;

namespace {

// Each test builds a controller from a short text, binds a fresh state machine to it, sets
// parameters by name, steps time, and reads back the current state, its normalised time, the pose
// or the fired events. No state passes from one test to the next. Parameters are set before the
// advance that should act on them. The text here serves the first four tests: each attack waits
// for the trigger and its own number, then falls back to Idle by exit time.
const char* kAttacks = R"(
param "HitTrigger" trigger
param "HitNumber" int 0
layer "Base"
default "Idle"
state "Idle" tag "Calm" clip "still" loop
state "Punch 1" clip "short"
state "Punch 2" clip "short"
state "Punch 3" tag "Heavy" clip "short"
transition "Idle" "Punch 1" when HitTrigger HitNumber == 1 duration 0
transition "Idle" "Punch 2" when HitTrigger HitNumber == 2 duration 0
transition "Idle" "Punch 3" when HitTrigger HitNumber == 3 duration 0
transition "Punch 1" "Idle" exit 1 duration 0
transition "Punch 2" "Idle" exit 1 duration 0
transition "Punch 3" "Idle" exit 1 duration 0
)";

// The member order matters: the controller is built before bind() runs in the constructor body,
// and is released only after the machine bound to it is gone.
struct Machine {
  explicit Machine(const char* text) : controller(anim_test::controller(text)) { m.bind(controller); }
  ParamValue& param(const char* name) { return m.value(controller->findParam(name)); }
  const std::string& state() const { return m.currentState(0).name; }
  void run(float seconds, float dt = 1.f / 60) {
    // Rounding keeps the step count right when the float quotient lands just under a whole number:
    // 0.45 s at 1/60 gives 27 steps, where truncation could give 26. With a null sink, events are
    // not collected.
    for (long i = std::lround(seconds / dt); i > 0; --i) m.advance(dt, nullptr);
  }
  std::shared_ptr<AnimatorController> controller;
  StateMachine m;
};

TEST(StateMachine, TriggerFiresItsTransitionOnceAndIsConsumed) {
  Machine s(kAttacks);
  s.param("HitNumber").i = 1;
  s.param("HitTrigger").b = true;
  // One frame is enough: with duration 0 the new state is current by the end of the same advance.
  s.run(1.f / 60);
  EXPECT_EQ(s.state(), "Punch 1");
  EXPECT_FALSE(s.param("HitTrigger").b) << "consumed by the transition";
  s.run(0.6f);
  EXPECT_EQ(s.state(), "Idle") << "back after the exit time";
  s.run(1.f);
  EXPECT_EQ(s.state(), "Idle") << "HitNumber is still 1, but the trigger is spent";
}

TEST(StateMachine, IntConditionPicksTheAttack) {
  for (int n : {1, 2, 3}) {
    // A new machine for each number keeps a spent trigger or a running attack out of the next
    // case.
    Machine s(kAttacks);
    s.param("HitNumber").i = n;
    s.param("HitTrigger").b = true;
    s.run(1.f / 60);
    EXPECT_EQ(s.state(), "Punch " + std::to_string(n));
  }
  Machine none(kAttacks);
  none.param("HitNumber").i = 4;
  none.param("HitTrigger").b = true;
  none.run(0.5f);
  EXPECT_EQ(none.state(), "Idle");
  EXPECT_TRUE(none.param("HitTrigger").b) << "a trigger no transition took stays set";
}

TEST(StateMachine, ExitTimeReturnsToTheDefaultStateAfterOnePass) {
  Machine s(kAttacks);
  s.param("HitNumber").i = 3;
  s.param("HitTrigger").b = true;
  s.run(1.f / 60);
  ASSERT_EQ(s.state(), "Punch 3");
  EXPECT_FLOAT_EQ(s.m.stateLength(0), 0.5f);
  // 27 more frames bring the 0.5 s clip to about 0.9. The tolerance of 0.04 allows for one frame,
  // which is (1/60) / 0.5 = 0.033. Six further frames then carry it past 1.
  s.run(0.45f);
  EXPECT_EQ(s.state(), "Punch 3");
  EXPECT_NEAR(s.m.normalizedTime(0), 0.9f, 0.04f);
  s.run(0.1f);
  EXPECT_EQ(s.state(), "Idle");
}

TEST(StateMachine, NormalisedTimeRunsPastOneOnALoopingState) {
  Machine s(kAttacks);
  // 50 steps of 0.05 s over a clip of 1 s: whole passes stay in the value, which reads 2.5 and not
  // 0.5.
  s.run(2.5f, 0.05f);
  EXPECT_EQ(s.state(), "Idle");
  EXPECT_NEAR(s.m.normalizedTime(0), 2.5f, 1e-3f);
}

TEST(StateMachine, DuringACrossFadeTheStateBeingLeftIsCurrent) {
  Machine s(R"(
param "Go" bool false
layer "Base"
state "Rest" tag "Calm" clip "still" loop
state "Bend" tag "Tense" clip "bend" loop
transition "Rest" "Bend" when Go duration 0.4
)");
  s.run(0.3f);
  s.param("Go").b = true;
  // Six frames into a fade of 0.4 s, about a quarter of it is done. Rest has run for 0.4 s in all,
  // hence a normalised time above 0.35.
  s.run(0.1f);
  ASSERT_TRUE(s.m.inTransition(0));
  EXPECT_EQ(s.state(), "Rest");
  EXPECT_EQ(s.m.currentState(0).tag, "Calm");
  EXPECT_EQ(s.m.nextState(0)->name, "Bend");
  EXPECT_GT(s.m.normalizedTime(0), 0.35f) << "the source's own time";
  Pose mid;
  s.m.evaluate(mid);
  float angle = quatAngle(mid.rotation[index(Joint::Spine)], quatIdentity());
  // Fully bent, the spine stands at 40 degrees, so bounds of 2 and 38 rule out both unmixed poses
  // without fixing the curve of the fade.
  EXPECT_GT(angle, 2.f);
  EXPECT_LT(angle, 38.f) << "the pose is between the two";
  s.run(0.35f);
  EXPECT_FALSE(s.m.inTransition(0));
  EXPECT_EQ(s.state(), "Bend");
  EXPECT_EQ(s.m.currentState(0).tag, "Tense");
  EXPECT_NEAR(s.m.normalizedTime(0), 0.4f, 0.04f) << "the target kept the time it ran during the fade";
}

// Keeps the operations in firing order so that tests can count them; the state that fired is
// ignored.
struct Counter : EventSink {
  std::vector<std::string> fired;
  void fire(const AnimEvent& e, const StateDef&) override { fired.push_back(e.operation); }
};

TEST(StateMachine, EventFiresOncePerPassOfALoop) {
  Machine s(R"(
layer "Base"
state "Loop" clip "still" loop
event 0.5 "Half"
event 0 "Start"
)");
  Counter c;
  for (int i = 0; i < 160; ++i) s.m.advance(1.f / 60, &c);  // 2.67 passes
  int half = 0, start = 0;
  for (auto& f : c.fired) (f == "Half" ? half : start)++;
  EXPECT_EQ(half, 3);
  EXPECT_EQ(start, 3) << "0 at entry, then at 1 and 2";
  Counter big;
  Machine t(R"(
layer "Base"
state "Loop" clip "still" loop
event 0.5 "Half"
)");
  // A single step of 2.2 s crosses 0.5 and 1.5 but not 2.5, so crossings have to be counted within
  // one advance.
  t.m.advance(2.2f, &big);
  EXPECT_EQ(big.fired.size(), 2u) << "a long frame passes the event twice";
}

TEST(StateMachine, EventOfAStateThatDoesNotLoopFiresOnce) {
  Machine s(R"(
layer "Base"
state "Once" clip "short"
event 0.5 "Half"
)");
  Counter c;
  // Two seconds are four lengths of the 0.5 s clip, so an event tied to a wrapped time would fire
  // again.
  for (int i = 0; i < 120; ++i) s.m.advance(1.f / 60, &c);
  EXPECT_EQ(c.fired.size(), 1u);
  EXPECT_GT(s.m.normalizedTime(0), 3.f) << "the time runs on past the end";
}

TEST(StateMachine, AnyStateTransitionsHonourExceptAndRestart) {
  Machine s(R"(
param "Hit" trigger
param "Die" trigger
layer "Base"
state "Idle" clip "still" loop
state "Hurt" tag "Hit" clip "short"
state "Dead" tag "Dead" clip "bend"
transition any "Dead" when Die duration 0
transition any except tag "Dead" "Hurt" when Hit duration 0 restart
transition "Hurt" "Idle" exit 1 duration 0
)");
  s.param("Hit").b = true;
  // 15 frames leave Hurt about halfway through its clip, well short of its exit, so the drop in
  // time below comes from the restart.
  s.run(0.25f);
  ASSERT_EQ(s.state(), "Hurt");
  float before = s.m.normalizedTime(0);
  s.param("Hit").b = true;
  s.run(1.f / 60);
  EXPECT_LT(s.m.normalizedTime(0), before) << "restarted";
  s.param("Die").b = true;
  s.run(1.f / 60);
  EXPECT_EQ(s.state(), "Dead");
  s.param("Hit").b = true;
  s.run(0.5f);
  EXPECT_EQ(s.state(), "Dead") << "the dead are left out";
  EXPECT_TRUE(s.param("Hit").b);
}

TEST(StateMachine, BlendOnSpeedMixesNeighbourPointsAndTheirMotion) {
  Machine s(R"(
param "Speed" float 0
layer "Base"
state "Move" blend "Speed" loop motion
point 0 "still" motion 0
point 0.5 "walk" motion 1.5
point 1 "run" motion 4
)");
  struct Case {
    float speed, motion, length;
  };
  // Motion and length are mixed by position between two points: 0.75 lies halfway from walk to
  // run, giving (1.5 + 4) / 2 = 2.75 and (1 + 0.5) / 2 = 0.75. Past the last point its values
  // hold, so 3 gives the same as 1.
  for (Case c : {Case{0, 0, 1}, Case{0.25f, 0.75f, 1}, Case{0.5f, 1.5f, 1}, Case{0.75f, 2.75f, 0.75f},
                 Case{1, 4, 0.5f}, Case{3, 4, 0.5f}}) {
    // No advance is needed: rootMotion() and stateLength() follow the parameter as it stands.
    s.param("Speed").f = c.speed;
    float forward, turn;
    ASSERT_TRUE(s.m.rootMotion(forward, turn));
    EXPECT_NEAR(forward, c.motion, 1e-4f) << c.speed;
    EXPECT_NEAR(s.m.stateLength(0), c.length, 1e-4f) << c.speed;
  }
}

TEST(StateMachine, LaterLayersOverrideOnlyTheirMaskedJoints) {
  Machine s(R"(
param "Carry" bool false
layer "Base"
state "Bend" clip "bend" loop
layer "Arms" mask upperArm
state "Free"
state "Hold" clip "arms" loop
transition "Free" "Hold" when Carry duration 0
)");
  Pose p;
  s.run(0.1f);
  s.m.evaluate(p);
  EXPECT_NEAR(quatAngle(p.rotation[index(Joint::Spine)], quatIdentity()), 40, 0.5f);
  EXPECT_NEAR(quatAngle(p.rotation[index(Joint::UpperArmR)], quatIdentity()), 0, 0.5f) << "an empty state leaves the base";
  s.param("Carry").b = true;
  s.run(0.1f);
  // Hold now turns both upper arms, while the spine, outside the mask, keeps the 40 degrees from
  // Base.
  s.m.evaluate(p);
  EXPECT_NEAR(quatAngle(p.rotation[index(Joint::Spine)], quatIdentity()), 40, 0.5f);
  EXPECT_NEAR(quatAngle(p.rotation[index(Joint::UpperArmR)], quatIdentity()), 90, 0.5f);
  EXPECT_NEAR(quatAngle(p.rotation[index(Joint::UpperArmL)], quatIdentity()), 90, 0.5f);
}

}  // namespace
