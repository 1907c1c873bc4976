// Root motion through real Bullet bodies: a walking state carries a dynamic body along
// the floor with gravity still acting, stops it when the state stops, sweeps a
// kinematic body, and turns a body through its rotation.
#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "engine/anim/animator.h"
#include "engine/anim/body_motion.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "tests/engine/anim/anim_fixture.h"

using namespace engine;
using namespace engine::anim;

namespace {

// Motion here is metres a second forward, then degrees a second of turn: the tests expect 2
// seconds of "Walk" to cover 4. Zero durations mean "Go" switches state with no fade blending the
// two speeds. No transition leads to "Turn", so only play() gets there.
const char* kWalker = R"(
param "Go" bool false
layer "Base"
state "Stand" clip "still" loop motion 0
state "Walk" clip "walk" loop motion 2
state "Turn" clip "still" loop motion 0 90
transition "Stand" "Walk" when Go duration 0
transition "Walk" "Stand" when !Go duration 0
)";

class BodyMotionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    physics::registerTypes(TypeRegistry::global());
    anim::registerTypes(TypeRegistry::global());
  }
  void SetUp() override {
    Log::clear();
    anim::install(world);
    world.setService<RootMotionSink>(&sink);
    GameObject* floor = world.createObject("Floor");
    // The box is 1 high, so a centre at -0.5 puts its top face at y 0, the height the walking test
    // checks.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->setSize({60, 1, 60});
  }
  // The sink is destroyed before the world, being declared after it, so the world's pointer to it
  // is cleared first.
  void TearDown() override { world.setService<RootMotionSink>(nullptr); }

  Animator* walker(bool kinematic) {
    GameObject* o = world.createObject("Walker");
    o->transform().setEulerAngles({0, 90, 0});  // forward is +x
    auto* capsule = o->addComponent<CapsuleCollider>();
    capsule->setRadius(0.3f);
    capsule->setHeight(1.8f);
    // Half the height of 1.8, so the capsule's foot sits at the object's origin and a standing
    // body reads y 0.
    capsule->setCenter({0, 0.9f, 0});
    auto* body = o->addComponent<Rigidbody>();
    body->mass = 70;
    // Keeps contacts from tipping the capsule over. The turn test still expects root motion to
    // turn such a body.
    body->setFreezeRotation(true);
    body->isKinematic = kinematic;
    body->useGravity = !kinematic;
    auto* a = o->addComponent<Animator>();
    a->setController(AssetRef<AnimatorController>{anim_test::controller(kWalker)});
    return a;
  }
  void run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so 0.1 s gives 5 frames even if the float
    // division lands just below 5.
    for (int i = 0; i < int(seconds / 0.02f + 0.5f); ++i) world.frame(0.02f);
  }

  World world;
  // Runs after the world is built and before SetUp adds colliders and bodies.
  std::unique_ptr<physics::Installation> phys = physics::install(world);
  BodyMotion sink;
};

TEST_F(BodyMotionTest, WalkingCarriesADynamicBodyAlongTheFloorAndStandingStopsIt) {
  Animator* a = walker(false);
  Transform& t = a->transform();
  run(1.f);
  EXPECT_NEAR(t.position().x, 0, 0.01f) << "standing holds the body";
  a->setBool("Go", true);
  run(2.f);
  EXPECT_NEAR(t.position().x, 4, 0.15f);
  EXPECT_NEAR(t.position().z, 0, 0.01f);
  EXPECT_NEAR(t.position().y, 0, 0.05f) << "gravity keeps it on the floor";
  a->setBool("Go", false);
  // Five frames for the stop to take effect before the resting position is sampled.
  run(0.1f);
  float stopped = t.position().x;
  run(1.f);
  EXPECT_NEAR(t.position().x, stopped, 0.01f);
  // Checks the velocity too, so a body that is merely blocked in place would not pass for a
  // stopped one.
  EXPECT_NEAR(a->object().getComponent<Rigidbody>()->velocity().x, 0, 0.01f);
}

TEST_F(BodyMotionTest, AKinematicBodyIsSweptThere) {
  Animator* a = walker(true);
  a->setBool("Go", true);
  run(1.f);
  EXPECT_NEAR(a->transform().position().x, 2, 0.1f);
}

TEST_F(BodyMotionTest, ATurnGoesThroughTheBodysRotation) {
  Animator* a = walker(false);
  a->play("Turn");
  run(1.f);
  EXPECT_NEAR(a->transform().eulerAngles().y, 180, 2.f) << "90 degrees on from facing +x";
  EXPECT_NEAR(a->transform().position().x, 0, 0.01f);
}

}  // namespace
