// The orbit camera over the hero yard: pulled in by walls and not by triggers, its
// pitch limits before and after a flight, the field-of-view blend, and the circling
// camera.
#include "tests/game/hero/hero_fixture.h"

#include <cmath>
#include <vector>

#include "engine/render/components.h"

namespace herotest {
namespace {

class OrbitCamera : public HeroWorld {
 protected:
  // The yard with the camera looking along +z (the hero faces +z), `extra` objects
  // around, and the requested camera depth `depth`.
  void yardWith(const std::string& extra, float depth = -3, float height = 0.4f) {
    yard(extra);
    cam().camOffset.z = depth;
    cam().camOffset.y = height;
    cam().ResetTargetOffsets();
    step(100);
  }
  float settledDepth() { return cam().smoothCamOffset.z; }
  // Is the hero's focus seen from the camera (nothing solid in between)?
  bool heroSeen() {
    auto* physics = w().service<engine::PhysicsWorld>();
    Vec3 from = obj("Main Camera").transform().position();
    Vec3 to = heroPos() + Vec3(0, 0.9f, 0);
    engine::RaycastHit hit;
    if (!physics->raycast(from, to - from, glm::length(to - from), hit)) return true;
    return hit.collider->isTrigger() || hit.collider->object().isDescendantOf(&hero()) || &hit.collider->object() == &hero();
  }
};

std::string wall(const char* name, float z, bool trigger = false, float height = 8) {
  return "object \"" + std::string(name) + "\"\n  position 0 " + std::to_string(height / 2) + " " + std::to_string(z) +
         "\n  component BoxCollider\n    size = 12 " + std::to_string(height) + " 0.4\n    isTrigger = " +
         (trigger ? "true" : "false") + "\n  end\nend\n";
}

TEST_F(OrbitCamera, SitsAtFullDepthWhenNothingIsInTheWay) {
  yardWith("");
  EXPECT_NEAR(settledDepth(), -3.f, 1e-3f);
  EXPECT_TRUE(heroSeen());
}

TEST_F(OrbitCamera, AWallBehindTheHeroPullsItInByHalfUnitsUntilTheHeroIsSeen) {
  yardWith(wall("Wall", -1.2f));
  float z = settledDepth();
  EXPECT_GT(z, -3.f + 0.25f) << "pulled in";
  float steps = (z + 3) / 0.5f;
  EXPECT_NEAR(steps, std::round(steps), 1e-3f) << "by half-unit steps from -3";
  EXPECT_GE(obj("Main Camera").transform().position().z, -1.0f - 1e-3f) << "not behind the wall's face";
  EXPECT_TRUE(heroSeen());
  // One half step further out would be hidden, or too near the wall for the near plane.
  Vec3 base = heroPos() + cam().targetPivotOffset;
  Vec3 further = base + Vec3(0, cam().targetCamOffset.y, z - 0.5f);
  EXPECT_FALSE(cam().DoubleViewingPosCheck(further, std::abs(z - 0.5f)) && cam().ClearOfSolids(base, further));
}

// A slab between the hero's head and a raised camera hides the hero from every
// candidate position.
TEST_F(OrbitCamera, WhenEveryPositionIsHiddenTheDepthEndsAtZeroOrJustPastIt) {
  const std::string slab =
      "object \"Slab\"\n  position 0 2.3 0\n  component BoxCollider\n    size = 20 0.2 20\n  end\nend\n";
  struct Case {
    float start, end;
  };
  for (Case c : {Case{-3.f, 0.f}, Case{-1.2f, 0.3f}}) {
    SCOPED_TRACE(c.start);
    yardWith(slab, c.start, 1.5f);
    EXPECT_NEAR(settledDepth(), c.end, 1e-3f);
  }
}

// A wall hard behind the hero pulls the camera into his body: his figure switches off
// rather than showing its inside, and on again once the camera is out.
TEST_F(OrbitCamera, ACameraPulledIntoTheHeroHidesHisFigureUntilItIsOut) {
  yardWith(wall("Wall", -0.75f), -3.8f);
  auto shown = [&] {
    int on = 0, all = 0;
    std::vector<engine::GameObject*> toVisit{&hero()};
    while (!toVisit.empty()) {
      engine::GameObject* o = toVisit.back();
      toVisit.pop_back();
      if (!o->activeInHierarchy()) continue;
      if (auto* r = o->getComponent<engine::MeshRenderer>()) {
        ++all;
        on += r->enabled();
      }
      for (auto* c : o->children()) toVisit.push_back(c);
    }
    return std::pair{on, all};
  };
  const Vec3 camAt = obj("Main Camera").transform().position();
  ASSERT_LT(std::hypot(camAt.x - heroPos().x, camAt.z - heroPos().z), cam().hideWithin) << "the camera is in him";
  EXPECT_TRUE(cam().heroHidden());
  EXPECT_EQ(shown().first, 0) << "no part of him drawn";
  EXPECT_GT(shown().second, 5);
  hero().transform().setPosition(heroPos() + Vec3(0, 0, 6));
  step(60);
  EXPECT_FALSE(cam().heroHidden());
  EXPECT_EQ(shown().first, shown().second) << "every part drawn again";
}

// Behind the giant the camera stands further back and over his right shoulder: a guard
// 3 m ahead of him is seen past his body, not hidden behind its middle.
TEST_F(OrbitCamera, BehindTheGiantItLooksOverHisShoulderAtWhatHeFaces) {
  yardWith("", -3.8f);
  step(399);  // the growth's charge
  giant().playertransformbig();
  seconds(4);
  ASSERT_TRUE(VuraTransformManager::isVura);
  const Vec3 c = obj("Main Camera").transform().position();
  const Vec3 h = heroPos();
  EXPECT_GT(c.x - h.x, 0.7f) << "to his right (the hero faces +z, right is +x)";
  EXPECT_LT(c.z - h.z, -4.2f) << "further back than behind the small hero";
  const Vec3 guard = h + Vec3(0, 1.2f, 3);
  // Where the sight line to the guard passes the giant (his z), it keeps clear of his middle.
  const float t = (h.z - c.z) / (guard.z - c.z);
  const Vec3 p = c + (guard - c) * t;
  EXPECT_GT(std::abs(p.x - h.x), 0.45f);
  giant().playertransformation();
  seconds(4);
  EXPECT_NEAR(obj("Main Camera").transform().position().x, heroPos().x, 0.05f) << "back behind the small hero";
}

// A wall behind the giant pulls the camera in: the shoulder shrinks with the depth, so he
// stays near the middle of the view instead of at its edge.
TEST_F(OrbitCamera, PulledInBehindTheGiantTheShoulderShrinks) {
  yardWith(wall("Wall", -2.6f), -3.8f);
  step(399);
  giant().playertransformbig();
  seconds(4);
  ASSERT_TRUE(VuraTransformManager::isVura);
  engine::Transform& c = obj("Main Camera").transform();
  ASSERT_GT(cam().smoothCamOffset.z, -3.f) << "pulled in";
  Vec3 toHero = heroPos() + Vec3(0, 1, 0) - c.position();
  Vec3 ahead = c.forward();
  toHero.y = ahead.y = 0;
  const float off = glm::degrees(std::acos(glm::dot(glm::normalize(toHero), glm::normalize(ahead))));
  EXPECT_LT(off, 22.f) << "the giant " << off << " degrees off the middle";
}

// A wall right behind the giant: the camera rises as it comes in and looks down over
// his shoulders, so he stays in view with the way ahead (pulled in level it ended inside
// his body, and he vanished).
TEST_F(OrbitCamera, AWallRightBehindTheGiantRaisesTheCameraOverHim) {
  yardWith(wall("Wall", -1.2f), -3.8f);
  step(399);
  giant().playertransformbig();
  seconds(4);
  ASSERT_TRUE(VuraTransformManager::isVura);
  engine::Transform& c = obj("Main Camera").transform();
  ASSERT_GT(cam().smoothCamOffset.z, -2.f) << "pulled in hard";
  EXPECT_FALSE(cam().heroHidden()) << "his figure is drawn";
  EXPECT_GT(c.position().y, heroPos().y + 2.9f) << "over his head";
  EXPECT_GE(c.position().z, -1.0f - 1e-3f) << "not through the wall";
  engine::Camera* view = cam().camera();
  ASSERT_NE(view, nullptr);
  // His head and shoulders at the foot of the view, and the ground 6 m ahead of him.
  for (Vec3 at : {Vec3(0, 2.2f, 0), Vec3(0, 2.7f, 0), Vec3(0, -0.9f, 6)}) {
    SCOPED_TRACE(testing::Message() << at.y << " up, " << at.z << " ahead");
    const Vec3 p = view->worldToScreen(heroPos() + at);
    EXPECT_GT(p.z, 0.f);
    EXPECT_TRUE(p.x > 0 && p.x < view->screenSize().x && p.y > 0 && p.y < view->screenSize().y)
        << "on screen at " << p.x << ", " << p.y;
  }
  // Back to the small hero, the camera comes down behind him again.
  giant().playertransformation();
  seconds(4);
  EXPECT_LT(c.position().y, heroPos().y + 2.5f);
}

// A far offset behind a wall still ends the frame (the pull-in takes few steps however
// far it starts); offsets that are not numbers are refused and the camera stays finite.
TEST_F(OrbitCamera, AHugeOrNonFiniteOffsetNeverFreezesOrPoisonsTheCamera) {
  yardWith(wall("Wall", -1.2f));
  cam().SetZCamOffset(-1e9f);
  step(3);
  Vec3 p = obj("Main Camera").transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  cam().ResetTargetOffsets();
  for (float bad : {-INFINITY, INFINITY, NAN}) {
    engine::Log::clear();
    cam().SetZCamOffset(bad);
    cam().SetYCamOffset(bad);
    EXPECT_FLOAT_EQ(cam().targetCamOffset.z, cam().camOffset.z);
    EXPECT_FLOAT_EQ(cam().targetCamOffset.y, cam().camOffset.y);
    EXPECT_EQ(engine::Log::lines().size(), 2u);
  }
  step(3);
  p = obj("Main Camera").transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(OrbitCamera, TriggersAndTheHerosOwnCollidersNeverPullItIn) {
  // A trigger wall between the hero and the camera, and a solid wall beyond the trigger:
  // only the nearest hit counts, so the trigger lets the view test pass.
  yardWith(wall("Zone", -1.2f, true) + wall("FarWall", -8));
  EXPECT_NEAR(settledDepth(), -3.f, 1e-3f);
  // The hero's striking volumes switched on around it change nothing either.
  manager().onpunchbtn();
  manager().onkickbtn();
  step(10);
  EXPECT_NEAR(settledDepth(), -3.f, 1e-3f);
}

TEST_F(OrbitCamera, PitchStaysWithinItsLimitsAndFlightWidensThemForGood) {
  yard();
  axis("Mouse Y", 1);
  step(60);
  EXPECT_FLOAT_EQ(cam().angleV, 30);
  axis("Mouse Y", -1);
  step(60);
  EXPECT_FLOAT_EQ(cam().angleV, -60);

  flight().flybtndown();
  step(5);
  ASSERT_TRUE(flight().fly);
  axis("Mouse Y", 1);
  step(60);
  EXPECT_FLOAT_EQ(cam().angleV, 60);
  flight().flybtndown();
  step(5);
  ASSERT_FALSE(flight().fly);
  step(60);
  EXPECT_FLOAT_EQ(cam().angleV, 60) << "flight never restores the limit";
  EXPECT_FLOAT_EQ(cam().targetCamOffset.z, cam().camOffset.z) << "but resets the offsets";
}

// Looking up swings the camera down behind the hero: at the pitch limits (30 on foot, 60
// once a flight widened it) it would sit at or under the floor and show its underside.
TEST_F(OrbitCamera, LookingUpNeverSinksTheCameraIntoTheFloor) {
  yard();
  for (float limit : {30.f, 60.f}) {
    SCOPED_TRACE(limit);
    cam().SetMaxVerticalAngle(limit);
    axis("Mouse Y", 1);
    step(120);
    ASSERT_FLOAT_EQ(cam().angleV, limit);
    Vec3 at = obj("Main Camera").transform().position();
    EXPECT_GT(at.y, 0.15f) << "the floor's top is at 0";
    EXPECT_TRUE(heroSeen());
  }
  axis("Mouse Y", -1);
  step(120);
  EXPECT_NEAR(settledDepth(), cam().camOffset.z, 1e-3f) << "looking down again, nothing pulls it in";
}

TEST_F(OrbitCamera, FieldOfViewBlendsByTheFrameTimeOfWhatIsLeft) {
  yard();
  engine::Camera* c = cam().camera();
  ASSERT_NE(c, nullptr);
  c->fieldOfView = 60;
  cam().SetFOV(100);
  manager().sprintFOV = 100;
  manager().onsprintbtdown();  // the manager keeps asking for 100 while sprinting
  stick(0.9f);
  step(50);  // one second at 50 frames a second
  EXPECT_NEAR(100 - c->fieldOfView, 40 * std::pow(0.98f, 50.f), 0.05f);
  EXPECT_NEAR(100 - c->fieldOfView, 15, 0.5f);
  // Sprinting refused by a behaviour: back toward the default.
  flight().canSprint = false;
  step(1);
  EXPECT_FLOAT_EQ(cam().targetFOV, cam().defaultFOV);
}

TEST_F(OrbitCamera, StickTurnsTheCameraAndTheHeroFollows) {
  yard();
  stick(0.9f, 0.5f);  // touch mode: "Mouse X" turns at 400 degrees a second
  step(25);
  stick(0.9f, 0);
  EXPECT_NEAR(cam().angleH, 0.5f * 400 * 0.02f * 25, 1e-2f);
  step(50);
  Vec3 f = hero().transform().forward();
  float yaw = std::atan2(f.x, f.z) * engine::kRad2Deg;
  EXPECT_NEAR(engine::deltaAngle(yaw, cam().angleH), 0, 2) << "faces the camera's view";
}

TEST_F(OrbitCamera, MovementCameraCirclesItsTarget) {
  yard(R"(
object "Circler"
  position 10 2 0
  component MovementCamera
    target = @"Hero"
    speedMove = 2
  end
end
)");
  Vec3 start = obj("Circler").transform().position();
  seconds(2.25f);  // 40 degrees a second for 90 degrees
  Vec3 p = obj("Circler").transform().position();
  Vec3 point = obj("Circler").getComponent<game::hero::MovementCamera>()->point;
  EXPECT_NEAR(glm::length(Vec3(p.x - point.x, 0, p.z - point.z)), glm::length(Vec3(start.x - point.x, 0, start.z - point.z)), 1e-3f);
  EXPECT_NEAR(std::abs(engine::signedAngle(Vec3(start.x - point.x, 0, start.z - point.z),
                                          Vec3(p.x - point.x, 0, p.z - point.z), {0, 1, 0})),
              90, 1.5f);
}

}  // namespace
}  // namespace herotest
