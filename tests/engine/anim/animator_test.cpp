// The Animator on objects in a world: parameters by name, damping, events that call
// operations, root motion, figures and the exchange of avatars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/anim/anim.h"
#include "engine/anim/animator.h"
#include "engine/anim/figure.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "tests/engine/anim/anim_fixture.h"
#include "tests/support/test_support.h"

using namespace engine;
using namespace engine::anim;

namespace {

// Counts the calls an animation event makes.
class Listener : public Component {
  IH_COMPONENT(Listener)
 public:
  int halves = 0;
  int lastArg = 0;
  void OnHalf() { ++halves; }
  void Take(int v) { lastArg = v; }
};
// Animation events find operations by name, so both methods are registered under the names that
// the controller texts use.
void Listener::describe(TypeBuilder<Listener>& t) { t.op("OnHalf", &Listener::OnHalf).op("Take", &Listener::Take); }

// The registry is global while SetUp runs before each test, so the static flag keeps the types
// from being added a second time.
void registerOnce() {
  static bool done = false;
  if (done) return;
  anim::registerTypes(TypeRegistry::global());
  TypeRegistry::global().add<Listener>();
  done = true;
}

// EXPECT_TRUE records a failure and goes on, so a failed load still returns, with an empty
// reference. The cast also gives null when the asset found is of another type.
template <class T>
AssetRef<T> load(const std::string& name) {
  std::string error;
  auto a = std::dynamic_pointer_cast<T>(AssetLibrary::global().load(T::kAssetType, name, error));
  EXPECT_TRUE(a) << error;
  return AssetRef<T>{a};
}

// Counts lines and not occurrences: a line that holds the text twice counts once. SetUp clears the
// log, so the count covers the current test alone.
int logCount(const std::string& part) {
  return int(std::count_if(Log::lines().begin(), Log::lines().end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

class AnimatorTest : public testing::Test {
 protected:
  // Types are registered before anything is loaded or created from them. The emptied log and asset
  // cache keep one test's warnings and assets from reaching the next, which the tests that expect
  // exactly one warning depend on.
  void SetUp() override {
    registerOnce();
    Log::clear();
    AssetLibrary::global().clearCache();
    anim::install(world);
  }

  Animator* withController(GameObject* o, std::shared_ptr<AnimatorController> c) {
    auto* a = o->addComponent<Animator>();
    a->setController(AssetRef<AnimatorController>{std::move(c)});
    return a;
  }
  // A character root with a body under it; the animator drives that body.
  Animator* hero(const char* body = "simplebody") {
    // The figure sits on a child and the animator on the root, both with the same avatar. `body`
    // serves as the child's name and as the avatar's asset name.
    GameObject* o = world.createObject("Hero");
    GameObject* b = world.createObject(body, o);
    b->addComponent<Figure>()->avatar = load<Avatar>(body);
    auto* a = o->addComponent<Animator>();
    a->avatar = load<Avatar>(body);
    a->setController(load<AnimatorController>("hero"));
    return a;
  }
  // Rounds to a whole number of frames: 2.6 s at 1/60 makes 156. Plain truncation could lose a
  // frame when the float quotient falls just below the whole number.
  void run(float seconds, float dt = 1.f / 60) {
    for (long i = std::lround(seconds / dt); i > 0; --i) world.frame(dt);
  }

  World world;
};

TEST_F(AnimatorTest, EventAtHalfCallsItsOperationOncePerPass) {
  GameObject* o = world.createObject("Dancer");
  auto* l = o->addComponent<Listener>();
  withController(o, anim_test::controller(R"(
layer "Base"
state "Loop" clip "still" loop
event 0.5 "OnHalf"
event 0.9 "Take" 7
)"));
  // The clip lasts 1 s, so 2.6 s pass the half at 0.5, 1.5 and 2.5 and give three calls. The last
  // pass stops short of 0.9, but Take has run in the two before it.
  run(2.6f);
  EXPECT_EQ(l->halves, 3);
  EXPECT_EQ(l->lastArg, 7);
  EXPECT_EQ(logCount("reaches no component"), 0);
}

TEST_F(AnimatorTest, EventNoComponentTakesIsReportedOnceAtStart) {
  GameObject* o = world.createObject("Dancer");
  withController(o, anim_test::controller(R"(
layer "Base"
state "Loop" clip "still" loop
event 0.5 "Nobody"
)"));
  // The run ends at 0.1 s, well before the event is due at 0.5 s, so the warning has to come from
  // a check at the start and not from the event being reached.
  run(0.1f);
  EXPECT_EQ(logCount("event \"Nobody\" of state \"Loop\" (controller \"fixture\") reaches no component"), 1);
}

TEST_F(AnimatorTest, UnknownParameterWarnsOncePerNameAndChangesNothing) {
  Animator* a = hero();
  // The controller has an int of this name, so the trigger calls below miss by kind and not by
  // name. The 2 must survive them.
  a->setInteger("Kick", 2);
  for (int i = 0; i < 3; ++i) a->setTrigger("Kick");  // keyboard mode's kick: no such trigger
  EXPECT_EQ(logCount("controller \"hero\" has no trigger \"Kick\""), 1);
  EXPECT_EQ(a->getInteger("Kick"), 2) << "the int of that name is left alone";
  a->setFloat("Sped", 1);
  a->setFloat(Animator::idOf("Sped"), 1.f);
  EXPECT_EQ(logCount("has no float \"Sped\""), 1) << "by name or by id, one warning";
  // The misspelt writes must not have landed on the real parameter. The next line shows that
  // reading an unknown bool gives false.
  EXPECT_EQ(a->getFloat("Speed"), 0.f);
  EXPECT_FALSE(a->getBool("Nothing"));
}

// Ground movement damps "Speed" with 0.1 s in every physics step (0.02 s).
TEST_F(AnimatorTest, DampedSpeedSettlesWithinOnePercentInCriticallyDampedTime) {
  Animator* a = hero();
  const float damp = 0.1f, dt = 0.02f;
  // Critically damped from rest: the error falls as (1 + wt) e^(-wt), w = 2 / damp, and
  // is 1 % at wt = 6.64.
  const float settle = 6.64f / (2.f / damp);
  for (float target : {0.15f, 1.f, 2.f}) {
    // The call without damping sets the value at once, so each target is approached from 0.
    a->setFloat("Speed", 0);
    float t = 0, settledAt = -1, peak = 0;
    // A hundred steps of 0.02 s make 2 s, about six times the settling time, which is why the last
    // check can be as tight as 1e-4.
    for (int i = 0; i < 100; ++i) {
      a->setFloat("Speed", target, damp, dt);
      t += dt;
      float v = a->getFloat("Speed");
      peak = std::max(peak, v);
      // Only the first step within 1 % is kept. Time is sampled every 0.02 s, so a settling time
      // of 0.332 s shows up at 0.34 s at the earliest grid point after it; the tolerance of 0.03
      // covers that. A value that never settles leaves -1 and fails.
      if (settledAt < 0 && std::abs(v - target) <= 0.01f * target) settledAt = t;
    }
    EXPECT_NEAR(settledAt, settle, 0.03f) << target;
    EXPECT_LE(peak, target * 1.0001f) << "no overshoot";
    EXPECT_NEAR(a->getFloat("Speed"), target, 1e-4f);
  }
}

TEST_F(AnimatorTest, AvatarExchangeKeepsStateAndParameters) {
  GameObject* o = world.createObject("Hero");
  GameObject* small = world.createObject("simplebody", o);
  small->addComponent<Figure>()->avatar = load<Avatar>("simplebody");
  GameObject* big = world.createObject("bigbrute", o);
  big->addComponent<Figure>()->avatar = load<Avatar>("bigbrute");
  // Both bodies hang under one root, and just one of them is active at a time.
  big->setActive(false);
  auto* a = o->addComponent<Animator>();
  a->setController(load<AnimatorController>("hero"));
  a->avatar = load<Avatar>("simplebody");
  // The scene test further down leaves this flag alone and expects "Idle"; here the state reached
  // is "Idle 0". The flag and the float are read back after the exchange.
  a->setBool("Vura", true);
  a->setFloat("H", 0.25f);
  a->setInteger("Punch", 0);
  run(1.f);
  ASSERT_TRUE(a->isState("Idle 0"));
  Transform* smallSpine = small->getComponent<Figure>()->joint(Joint::Spine);
  ASSERT_TRUE(smallSpine);
  EXPECT_GT(quatAngle(smallSpine->localRotation(), quatIdentity()), 5.f) << "the giant's stance on the small body";

  // The order the size change uses: small body off, avatar, giant body on.
  float before = a->normalizedTime();
  small->setActive(false);
  a->setAvatar(load<Avatar>("bigbrute"));
  big->setActive(true);
  run(1.f / 60);
  EXPECT_TRUE(a->isState("Idle 0"));
  // One frame adds its share of the state's length: for a state of 2 s, 1/60 s would add about
  // 0.0083. A restarted state would show that small share alone.
  EXPECT_NEAR(a->normalizedTime(), before + (1.f / 60) / a->stateLength(), 1e-4f) << "time goes on, not from 0";
  EXPECT_TRUE(a->getBool("Vura"));
  EXPECT_FLOAT_EQ(a->getFloat("H"), 0.25f);
  auto* bigFigure = big->getComponent<Figure>();
  EXPECT_EQ(a->figure(), bigFigure);
  ASSERT_TRUE(bigFigure->built());
  EXPECT_GT(quatAngle(bigFigure->joint(Joint::Spine)->localRotation(), quatIdentity()), 5.f);
  // Taken after the exchange and compared exactly after 30 more frames, so even a tiny write to
  // the hidden spine would show.
  Quat frozen = smallSpine->localRotation();
  run(0.5f);
  EXPECT_EQ(smallSpine->localRotation(), frozen) << "the hidden body is no longer driven";
}

// Takes the place of whatever applies root motion in a game: it adds up the deltas and moves
// nothing. Returning true reports the motion as handled, and the animator then leaves the object's
// transform alone.
class Recorder : public RootMotionSink {
 public:
  bool move(GameObject&, Vec3 delta, Quat, float) override {
    total += delta;
    ++calls;
    return true;
  }
  Vec3 total{0};
  int calls = 0;
};

struct MotionCase {
  const char* name;
  const char* state;     // the one state of the fixture
  bool rootMotion;
  const char* avatar;    // "" for none
  float expected;        // metres moved in one second, before the avatar's factor
};
// Test names carry the case's name already; print just that.
void PrintTo(const MotionCase& c, std::ostream* out) { *out << c.name; }


// Adds a case parameter to AnimatorTest and keeps its world, SetUp and helpers.
class RootMotionTest : public AnimatorTest, public testing::WithParamInterface<MotionCase> {};

TEST_P(RootMotionTest, MovesTheObjectForwardBySpeedTimesTheBlendedParameter) {
  const MotionCase& c = GetParam();
  GameObject* o = world.createObject("Walker");
  o->transform().setEulerAngles({0, 90, 0});  // forward is +x
  // The case supplies the state line that completes this text, and Speed stays at 0.5. So "scaled"
  // moves 2 * 0.5 = 1 m in the second, and "blend" lies halfway between motions 0 and 4, which
  // makes 2 m.
  Animator* a = withController(o, anim_test::controller(std::string(R"(
param "Speed" float 0.5
layer "Base"
)") + c.state));
  a->applyRootMotion = c.rootMotion;
  float factor = 1;
  if (*c.avatar) {
    // The table's distance leaves out the avatar's own scale, so the "giant" case expects 2 m
    // times the motionScale read from the loaded asset. Without an avatar the factor stays 1.
    a->avatar = load<Avatar>(c.avatar);
    factor = a->avatar->motionScale;
  }
  run(1.f, 0.02f);
  Vec3 p = o->transform().position();
  EXPECT_NEAR(p.x, c.expected * factor, 1e-3f);
  EXPECT_NEAR(p.z, 0, 1e-3f);
}

// "off" and "no_motion" both expect 0 for different reasons: the first has motion in its state but
// applyRootMotion is false, the second has it on with no motion to apply. The lambda turns each
// case's name into a test name, so the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Anim, RootMotionTest,
    testing::Values(MotionCase{"plain", R"(state "Go" clip "walk" loop motion 2)", true, "", 2},
                    MotionCase{"off", R"(state "Go" clip "walk" loop motion 2)", false, "", 0},
                    MotionCase{"no_motion", R"(state "Go" clip "walk" loop)", true, "", 0},
                    MotionCase{"scaled", R"(state "Go" clip "walk" loop motion 2 scale "Speed")", true, "", 1},
                    MotionCase{"blend", "state \"Go\" blend \"Speed\" loop motion\npoint 0 \"still\" motion 0\npoint 1 \"run\" motion 4", true, "", 2},
                    MotionCase{"giant", R"(state "Go" clip "walk" loop motion 2)", true, "bigbrute", 2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AnimatorTest, RootMotionTurnsAboutUp) {
  GameObject* o = world.createObject("Spinner");
  // The two numbers after `motion` are the forward speed and the turn: 0 metres and 90 degrees a
  // second, so one second ends at a yaw of 90.
  withController(o, anim_test::controller("layer \"Base\"\nstate \"Turn\" clip \"still\" loop motion 0 90"));
  run(1.f, 0.02f);
  EXPECT_NEAR(o->transform().eulerAngles().y, 90, 0.1f);
}

TEST_F(AnimatorTest, RootMotionGoesThroughTheSinkWhenOneIsSet) {
  Recorder sink;
  world.setService<RootMotionSink>(&sink);
  GameObject* o = world.createObject("Walker");
  withController(o, anim_test::controller("layer \"Base\"\nstate \"Go\" clip \"walk\" loop motion 3"));
  run(1.f, 0.02f);
  // The sink is a local and dies before the fixture's world, so the world must let go of the
  // pointer while it is still valid.
  world.setService<RootMotionSink>(nullptr);
  EXPECT_EQ(o->transform().position(), Vec3(0)) << "the sink moved it (its body), not the animator";
  EXPECT_NEAR(sink.total.z, 3, 1e-3f);
  // One second in steps of 0.02 s is 50 frames, with one call in each.
  EXPECT_EQ(sink.calls, 50);
}

TEST_F(AnimatorTest, FigureAdoptsJointsTheSceneDeclaredAndCopiesDoNotRebuild) {
  GameObject* body = world.createObject("simplebody");
  // The hand hangs straight from the body with no arm above it. Building the figure is expected to
  // move this same object under the lower arm, together with its child.
  GameObject* hand = world.createObject("handR", body);
  GameObject* hitBox = world.createObject("RightHand", hand);
  // This handle is compared after the build to show that the hit box is still the same living
  // object.
  Ref<GameObject> keep(hitBox);
  auto* f = body->addComponent<Figure>();
  f->avatar = load<Avatar>("simplebody");
  run(1.f / 60);  // built at its first frame
  ASSERT_TRUE(f->built());
  for (size_t j = 0; j < kJointCount; ++j) {
    GameObject* jo = f->jointObject(static_cast<Joint>(j));
    ASSERT_TRUE(jo) << j;
    EXPECT_EQ(jo->name(), jointName(static_cast<Joint>(j)));
  }
  EXPECT_EQ(f->jointObject(Joint::HandR), hand) << "the declared joint is the joint";
  EXPECT_EQ(hand->parent(), f->jointObject(Joint::LowerArmR));
  EXPECT_EQ(keep.get(), hitBox);
  EXPECT_EQ(hitBox->parent(), hand);
  EXPECT_EQ(body->childCount(), 1u) << "only the pelvis hangs from the body";
  size_t parts = 0;
  std::vector<GameObject*> stack{body};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Searching backwards from position 0 can match at the very start alone, so this adds 1 for a
    // name that begins with "mesh:" and 0 otherwise. The stack walks the whole tree below the
    // body.
    parts += g->name().rfind("mesh:", 0) == 0;
    for (GameObject* ch : g->children()) stack.push_back(ch);
  }
  // Equal counts mean that no part is missing and none was made twice.
  EXPECT_EQ(parts, f->avatar->parts.size());

  // The source is already built, so its joints are copied with it. If the copy built itself again,
  // a second pelvis would appear under its body.
  GameObject* copy = world.instantiate(*body);
  run(1.f / 60);
  auto* cf = copy->getComponent<Figure>();
  ASSERT_TRUE(cf->built());
  EXPECT_EQ(copy->childCount(), 1u);
  // The copied figure has to point at its own hand, not at the one it was copied from.
  EXPECT_NE(cf->jointObject(Joint::HandR), hand);
  EXPECT_EQ(cf->jointObject(Joint::HandR)->parent(), cf->jointObject(Joint::LowerArmR));
  EXPECT_TRUE(cf->jointObject(Joint::HandR)->findChild("RightHand"));
}

TEST_F(AnimatorTest, SceneFileBuildsADrivenBodyWithItsDeclaredJoints) {
  const char* text = R"(
object "Hero" tag="Player"
  component Animator
    controller = "hero"
    avatar = "simplebody"
  end
  object "simplebody"
    component Figure
      avatar = "simplebody"
    end
    object "handR"
      object "RightHand" tag="Hit"
      end
    end
  end
end
)";
  // ASSERT stops the test on a failed load, because the lines below use objects that exist only if
  // the scene was loaded.
  ASSERT_TRUE(world.loadSceneFromText("anim", text, "anim.scene")) << world.lastLoadError();
  run(0.25f);
  auto* a = world.find("Hero")->getComponent<Animator>();
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->isState("Idle"));
  a->setInteger("Punch", 1);
  // Twelve frames leave time for the change from "Idle" to the punch that the integer asks for.
  run(0.2f);
  EXPECT_TRUE(a->isState("Straight Punch"));
  // The scene text puts handR directly under the body. This path shows it at the end of the arm's
  // chain, with RightHand still below it.
  EXPECT_TRUE(world.find("Hero/simplebody/pelvis/spine/upperArmR/lowerArmR/handR/RightHand"));
}

TEST_F(AnimatorTest, SceneNamingABrokenControllerDoesNotLoad) {
  // Declared before the world that reads from it, so the directory is removed after that world is
  // gone.
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "animators");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // load. The unknown clip stands on the second line, hence the ":2" in the expected error.
  std::ofstream(dir.path() / "animators" / "broken.controller") << "layer \"Base\"\nstate \"S\" clip \"nowhere\"\n";
  World other(WorldConfig{dir.str(), 1});
  anim::install(other);
  bool ok = other.loadSceneFromText("s", "object \"A\"\n  component Animator\n    controller = \"broken\"\n  end\nend\n", "s.scene");
  EXPECT_FALSE(ok);
  EXPECT_NE(other.lastLoadError().find("broken.controller:2: clip: no clip \"nowhere\""), std::string::npos)
      << other.lastLoadError();
  anim::uninstall(other);
  anim::install(world);  // the loaders read this world's content again
}

}  // namespace

// While nothing is drawn, a figure is posed every frame only near the focus and when it
// carries something on a joint; the others every third frame. Their states run on
// every frame, and a picture finds them posed as the near one is.
TEST_F(AnimatorTest, FiguresNobodyReadsArePosedLessOftenAndCaughtUpForAPicture) {
  GameObject* focus = world.createObject("Focus");
  Animator* near = hero();
  Animator* far = hero();
  Animator* bare = hero();  // near, but nothing hangs on it
  near->transform().setPosition({3, 0, 0});
  far->transform().setPosition({20, 0, 0});
  bare->transform().setPosition({0, 0, 2});
  // Root motion is off so that the three stay at the distances set above.
  for (Animator* a : {near, far, bare}) a->applyRootMotion = false;
  auto* sys = world.service<AnimationSystem>();
  // With the focus at the origin and a radius of 8, the heroes at 3 and 2 are inside and the one
  // at 20 is outside.
  sys->setFocus(Ref<GameObject>(focus), 8);
  // Figures are built in their first frame, so these frames must run before anything can be hung
  // on a joint.
  run(0.1f);
  // Far carries a fist as near does, so distance alone slows it; bare is close but carries
  // nothing, so that alone slows it.
  for (Animator* a : {near, far}) world.createObject("Fist", a->figure()->jointObject(Joint::HandR));
  auto spine = [](Animator* a) { return a->figure()->joint(Joint::Spine)->localRotation(); };
  int nearMoves = 0, farMoves = 0, bareMoves = 0;
  const int frames = 30;
  for (int i = 0; i < frames; ++i) {
    // Each spine is read before and after a single frame, and a changed rotation counts as one
    // posing.
    Quat n = spine(near), f = spine(far), b = spine(bare);
    world.frame(1.f / 60);
    nearMoves += spine(near) != n;
    farMoves += spine(far) != f;
    bareMoves += spine(bare) != b;
  }
  EXPECT_EQ(nearMoves, frames);
  // With a stride of 3, 30 frames give 10 posings. The stride divides the frame count evenly, so
  // the result does not depend on where in its cycle a figure starts.
  EXPECT_EQ(farMoves, frames / int(AnimationSystem::kFarStride));
  EXPECT_EQ(bareMoves, frames / int(AnimationSystem::kFarStride));
  EXPECT_FLOAT_EQ(far->normalizedTime(), near->normalizedTime()) << "the state runs every frame";
  // All three are in the same state at the same time, so once the skipped figures are caught up
  // their spines match the near one exactly.
  world.preparePicture();
  EXPECT_EQ(spine(far), spine(near));
  EXPECT_EQ(spine(bare), spine(near));
  // Drawn every frame (a window): everyone is posed every frame.
  for (int i = 0; i < 5; ++i) {
    world.frame(1.f / 60);
    world.preparePicture();
    EXPECT_EQ(spine(far), spine(near));
  }
  world.frame(1.f / 60);
  EXPECT_EQ(spine(far), spine(near)) << "a picture last frame: posed at once";
  // No focus: all at full rate.
  sys->setFocus({}, 8);
  // Four frames are more than one stride of three, so a figure still posed at the reduced rate
  // would be caught with an old pose at least once.
  for (int i = 0; i < 4; ++i) {
    world.frame(1.f / 60);
    EXPECT_EQ(spine(far), spine(near));
    EXPECT_EQ(spine(bare), spine(near));
  }
}
