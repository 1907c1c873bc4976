/*
 * Worlds are stepped by hand in frames of 1/60 s to check when delayed calls, sequence waits and
 * fixed updates happen under different time scales, and in which order. No real time is spent, as
 * the clock moves only through world.frame(). Results are read from the calls counter and from the
 * journal through countOf().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/core/recorder.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;

namespace {

int countOf(const std::string& entry) {
  int n = 0;
  for (auto& j : journal()) n += j == entry;
  return n;
}

struct ScaleCase {
  float scale;
  // -1 means it must not fire at all. At scale 0.5 one scaled second takes two seconds of frames,
  // hence 120.
  int framesToFire;  // at 60 frames a second, a 1 s delayed call
};

// GoogleTest finds this by argument type and uses it to name the failing case; without it the
// struct would be printed as raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << "scale " << c.scale; }

class TimeTest : public testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    coretest::registerTestTypes();
    journal().clear();
  }
  World world;
};

TEST_P(TimeTest, DelayedCallsAndSequenceWaitsFollowTheTimeScale) {
  const auto c = GetParam();
  GameObject* o = world.createObject("o");
  auto* r = o->addComponent<Recorder>();
  world.frame(1.f / 60);
  world.time().setTimeScale(c.scale);
  r->invoke("Ping", 1.0f);
  r->startSequence("Blink");
  EXPECT_EQ(countOf("r.blink0"), 1) << "a sequence runs at once up to its first wait";
  int fired = -1, resumed = -1;
  // 240 frames are 4 s, which is still 2 s of scaled time at scale 0.5, so the 1 s delay fits with
  // room to spare.
  for (int f = 1; f <= 240; ++f) {
    world.frame(1.f / 60);
    if (fired < 0 && r->calls == 1) fired = f;
    if (resumed < 0 && countOf("r.blink1") == 1) resumed = f;
  }
  if (c.framesToFire < 0) {
    EXPECT_EQ(fired, -1);
    EXPECT_EQ(resumed, -1);
    EXPECT_EQ(world.pendingCallCount(), 1u);
  } else {
    // One frame of tolerance, because 1/60 has no exact float value and the sum may cross 1 s a
    // frame early or late.
    EXPECT_NEAR(fired, c.framesToFire, 1);
    EXPECT_EQ(resumed, fired) << "the wait and the delayed call share the clock";
    EXPECT_EQ(countOf("r.blink2"), 1) << "nextFrame resumes one frame later";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, TimeTest,
                         testing::Values(ScaleCase{1.f, 60}, ScaleCase{0.5f, 120}, ScaleCase{0.f, -1}));

TEST(TimeFixedStep, FixedStepsRunOnTheScaledClock) {
  coretest::registerTestTypes();
  World world;
  GameObject* o = world.createObject("o");
  o->addComponent<Recorder>();
  journal().clear();
  // A fixed step is 0.02 s: 60 frames at scale 1 give 1 s and 50 steps, and 30 frames at scale 2
  // give the same.
  struct Case {
    float scale;
    int frames;
    int steps;
  } cases[] = {{1.f, 60, 50}, {0.5f, 60, 25}, {0.f, 60, 0}, {2.f, 30, 50}};
  for (auto& c : cases) {
    world.time().setTimeScale(c.scale);
    journal().clear();
    for (int i = 0; i < c.frames; ++i) world.frame(1.f / 60);
    EXPECT_NEAR(countOf("r.fixed"), c.steps, 1) << "scale " << c.scale;
  }
}

TEST(TimeFixedStep, UnscaledWaitsRunAtTimeScaleZero) {
  coretest::registerTestTypes();
  World world;
  auto* r = world.createObject("o")->addComponent<Recorder>();
  world.time().setTimeScale(0);
  bool done = false;
  // The coroutine reaches done through the lambda object's captures, so seq must be a named
  // variable that outlives the sequence; a temporary lambda would leave it dangling.
  auto seq = [&]() -> Sequence {
    co_await waitRealtime(0.5f);
    done = true;
  };
  r->startSequence(seq());
  // 29 frames are about 0.483 s, just short of the wait. The two frames after the check reach
  // about 0.517 s, which leaves room for rounding at frame 30.
  for (int i = 0; i < 29 && !done; ++i) world.frame(1.f / 60);
  EXPECT_FALSE(done);
  world.frame(1.f / 60);
  world.frame(1.f / 60);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(world.time().time(), 0.0);
}

TEST(TimeFixedStep, SequencesDieWithTheirComponentAndOnStop) {
  coretest::registerTestTypes();
  World world;
  auto* r = world.createObject("o")->addComponent<Recorder>();
  journal().clear();
  r->startSequence("Blink");
  r->stopAllSequences();
  for (int i = 0; i < 120; ++i) world.frame(1.f / 60);
  EXPECT_EQ(countOf("r.blink1"), 0);
  r->startSequence("Blink");
  r->invoke("Ping", 0.5f);
  // The object goes at the end of the next frame, so r must not be used after the loop below
  // starts.
  world.destroy(&r->object());
  for (int i = 0; i < 120; ++i) world.frame(1.f / 60);
  EXPECT_EQ(countOf("r.blink1"), 0);
  EXPECT_EQ(countOf("r.Ping"), 0);
  EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST(TimeFixedStep, SameTimeCallsRunInSchedulingOrder) {
  coretest::registerTestTypes();
  World world;
  GameObject* o = world.createObject("o");
  auto* a = o->addComponent<Recorder>();
  a->label = "a";
  auto* b = o->addComponent<Recorder>();
  b->label = "b";
  b->invoke("Ping", 0.25f);
  a->invoke("Ping", 0.25f);
  b->invoke("Ping", 0.1f);
  journal().clear();
  for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
  std::vector<std::string> pings;
  for (auto& j : journal())
    if (j.find("Ping") != std::string::npos) pings.push_back(j);
  // The 0.1 s call comes first although it was made last. The two at 0.25 s tie, and b wins by
  // being scheduled first, even though a was added to the object first.
  EXPECT_EQ(pings, (std::vector<std::string>{"b.Ping", "b.Ping", "a.Ping"}));
}

}  // namespace
