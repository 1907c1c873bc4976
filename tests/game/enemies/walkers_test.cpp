// The walkers on a real Detour crowd: the looping patrol and its reference point, a
// patrol switched on after its first frame, routes it cannot read past, the
// unanimated patrol that counts waypoints while off, the followers' shared switch and
// the facing log.
#include <memory>

#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/nav/navigation.h"
#include "game/enemies/walkers.h"
#include "tests/game/game_fixture.h"

namespace enemytest {
namespace {

using engine::GameObject;
using engine::Vec3;
using game::enemies::NavMeshMovement;
using game::enemies::NavMeshMovement1;
using game::enemies::NavMeshMovementPoints;
using game::enemies::PositionChecker;

// A 60 m floor to walk on; walkers and routes are added per test.
const char* kFloor = R"(
object "Level"
  component NavMeshSurface
  end
  object "Floor"
    position 0 -0.5 0
    component BoxCollider
      size = 60 1 60
    end
  end
end
)";

// A walker at `at` with an agent and the reference point; `walker` is its component.
std::string walkerText(const std::string& name, Vec3 at, const std::string& walker) {
  char pos[64];
  std::snprintf(pos, sizeof pos, "%g %g %g", at.x, at.y, at.z);
  return "object \"" + name + "\"\n  position " + pos +
         "\n  component NavMeshAgent\n    speed = 3\n    acceleration = 8\n  end\n" + walker +
         "  object \"ReferenceMovingPoint\"\n  end\nend\n";
}

// Three waypoints 12 m apart, in child order A, B, C.
const char* kRoute = R"(
object "Route"
  object "A"
    position 10 0 0
  end
  object "B"
    position 10 0 12
  end
  object "C"
    position -2 0 12
  end
end
)";

class Walkers : public gametest::GameWorld {
 protected:
  void scene(const std::string& extra) {
    NavMeshMovement::canMove = false;
    ASSERT_TRUE(w().loadSceneFromText("WalkerYard", std::string(kFloor) + extra, "walkers.scene")) << w().lastLoadError();
    frames(1);
    ASSERT_TRUE(w().service<engine::Navigation>()->hasMesh());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w().frame(1.f / 60);
  }
  // An animator with the walkers' parameters and one empty state.
  engine::anim::Animator* animatorOn(GameObject& o) {
    auto c = std::make_shared<engine::anim::AnimatorController>();
    std::string error;
    EXPECT_TRUE(engine::anim::parseController(
        "param \"speed\" float 0\nparam \"horizontal\" float 0\nlayer \"Base\"\nstate \"Stand\"\n", "walker.controller",
        *c, error, nullptr, nullptr))
        << error;
    auto* a = o.addComponent<engine::anim::Animator>();
    a->setController({c});
    return a;
  }
  template <class T>
  T& walker(const std::string& name) {
    return *obj(name).getComponent<T>();
  }
  Vec3 at(const std::string& name) { return obj(name).transform().position(); }
  static float flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

TEST_F(Walkers, PatrolLoopsOverItsWaypointsThroughTheTrailingReferencePoint) {
  scene(std::string(kRoute) + walkerText("Guard", {0, 0, 0}, R"(  component NavMeshMovementPoints
    MovingPoints = @"Route"
    canMove = true
  end
)"));
  auto& p = walker<NavMeshMovementPoints>("Guard");
  ASSERT_EQ(p.targertArray.size(), 3u);
  EXPECT_EQ(p.targertArray[1].get(), &obj("Route/B"));
  GameObject& ref = obj("Guard/ReferenceMovingPoint");
  EXPECT_EQ(p.agentDestination.get(), &ref);

  // One step: the agent is sent where the point was, then the point goes to the goal.
  Vec3 before = ref.transform().position();
  frames(1);
  EXPECT_LT(glm::distance(p.agent->destination(), Vec3(before.x, p.agent->destination().y, before.z)), 0.3f);
  // The point rides on the walker after its move; it was put on A, so it is near A.
  EXPECT_LT(flat(ref.transform().position(), at("Route/A")), 0.5f);
  EXPECT_FLOAT_EQ(p.agent->stoppingDistance, 0.1f);

  // It walks the loop A, B, C, A...: each waypoint is taken over within 5 m of it.
  std::vector<int> order;
  for (int i = 0; i < 60 * 40 && order.size() < 5; ++i) {
    int was = p.pointCount;
    frames(1);
    if (p.pointCount != was) {
      order.push_back(p.pointCount);
      const char* left[] = {"Route/A", "Route/B", "Route/C"};
      EXPECT_LT(flat(at("Guard"), at(left[was])), 5.1f) << "left waypoint " << was << " too early";
    }
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1, 2}));

  // Off: it does nothing at all; the index stays where it was.
  p.setcanmove(false);
  int frozen = p.pointCount;
  frames(120);
  EXPECT_EQ(p.pointCount, frozen);
}

TEST_F(Walkers, PatrolSwitchedOnAfterItsFirstFrameStartsWalking) {
  // The guards start every mission this way: off on the first frame, on once play starts.
  scene(std::string(kRoute) + walkerText("Guard", {0, 0, 0}, R"(  component NavMeshMovementPoints
    MovingPoints = @"Route"
  end
)"));
  auto& p = walker<NavMeshMovementPoints>("Guard");
  auto* anim = animatorOn(obj("Guard"));
  p.anim = anim;
  frames(30);
  EXPECT_TRUE(p.targertArray.empty());
  EXPECT_LT(flat(at("Guard"), {0, 0, 0}), 0.01f);

  p.canMove = true;
  frames(60 * 2);
  ASSERT_EQ(p.targertArray.size(), 3u);
  EXPECT_EQ(p.agentDestination.get(), &obj("Guard/ReferenceMovingPoint"));
  EXPECT_LT(flat(at("Guard"), at("Route/A")), 10 - 4.f) << "it should be walking to A";
  EXPECT_FLOAT_EQ(anim->getFloat("speed"), 0.5f);
}

TEST_F(Walkers, RoutesThatCannotBeWalkedNeverReadPastTheList) {
  struct Case {
    const char* what;
    const char* route;  // MovingPoints
    int pointCount;
    int expectedIndex;
  };
  const Case cases[] = {
      {"no route at all", "none", 0, 0},
      {"an empty route", "@\"Empty\"", 0, 0},
      {"index past the end", "@\"Route\"", 7, 0},
      {"negative index", "@\"Route\"", -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene(std::string(kRoute) + "object \"Empty\"\nend\n" +
          walkerText("Guard", {0, 0, 0},
                     std::string("  component NavMeshMovementPoints\n    canMove = true\n    MovingPoints = ") + c.route +
                         "\n    pointCount = " + std::to_string(c.pointCount) + "\n  end\n") +
          walkerText("Other", {-10, 0, -10},
                     std::string("  component NavMeshMovement1\n    MovingPoints = ") + c.route +
                         "\n    pointCount = " + std::to_string(c.pointCount) + "\n  end\n"));
    frames(30);
    auto& p = walker<NavMeshMovementPoints>("Guard");
    auto& q = walker<NavMeshMovement1>("Other");
    if (p.targertArray.empty()) {
      EXPECT_LT(flat(at("Guard"), {0, 0, 0}), 0.01f);
    } else {
      EXPECT_EQ(p.pointCount, c.expectedIndex);
      EXPECT_EQ(q.pointCount, c.expectedIndex);
      EXPECT_EQ(p.destination.get(), &obj("Route/A"));
    }
  }
}

TEST_F(Walkers, UnanimatedPatrolCountsWaypointsWhileOffButIsNotSteered) {
  scene(std::string(kRoute) + walkerText("Walker", {-10, 0, -10}, R"(  component NavMeshMovement1
    MovingPoints = @"Route"
  end
)"));
  auto& q = walker<NavMeshMovement1>("Walker");
  EXPECT_TRUE(q.canMove);  // on from its first frame
  EXPECT_EQ(q.pointCount, 0);

  q.PauseMovement();
  EXPECT_TRUE(q.agent->isStopped());
  GameObject& ref = obj("Walker/ReferenceMovingPoint");
  // Carried beside A, then beside B: the index moves on although it is not steered.
  obj("Walker").transform().setPosition({10, 0, -2});
  frames(2);
  EXPECT_EQ(q.pointCount, 1);
  obj("Walker").transform().setPosition({10, 0, 10});
  frames(2);
  EXPECT_EQ(q.pointCount, 2);
  // The reference point was left where it was last put (A), riding on the walker.
  EXPECT_GT(glm::distance(ref.transform().position(), at("Route/C")), 3.f);
  Vec3 stood = at("Walker");
  frames(60);
  EXPECT_LT(flat(at("Walker"), stood), 0.05f);

  q.ResumeMovement();
  EXPECT_FALSE(q.agent->isStopped());
  frames(60 * 2);
  EXPECT_LT(flat(at("Walker"), at("Route/C")), 12 - 3.f) << "walking to C";
}

TEST_F(Walkers, FollowersStopNearTheirTargetAndShareOneSwitch) {
  scene(R"(
object "Target"
  position 12 0 0
end
)" + walkerText("F1", {0, 0, 0}, R"(  component NavMeshMovement
    MovingPoints = @"Target"
  end
)") + walkerText("F2", {0, 0, 6}, R"(  component NavMeshMovement
    MovingPoints = @"Target"
    stopDistanceCode = 3
  end
)"));
  auto* a1 = animatorOn(obj("F1"));
  auto* a2 = animatorOn(obj("F2"));
  EXPECT_TRUE(NavMeshMovement::canMove);  // a first frame turned it on
  auto& f1 = walker<NavMeshMovement>("F1");
  auto& f2 = walker<NavMeshMovement>("F2");
  EXPECT_EQ(f1.pointCount, 0);

  frames(60);
  EXPECT_FLOAT_EQ(a1->getFloat("horizontal"), 1);
  EXPECT_FALSE(a1->applyRootMotion);
  EXPECT_GT(flat(at("F1"), {0, 0, 0}), 1.f) << "F1 should walk toward the target";

  // Pausing one follower stops both.
  f2.PauseMovement();
  EXPECT_FALSE(NavMeshMovement::canMove);
  frames(3);
  Vec3 p1 = at("F1"), p2 = at("F2");
  frames(60);
  EXPECT_LT(flat(at("F1"), p1), 0.3f);
  EXPECT_LT(flat(at("F2"), p2), 0.3f);
  EXPECT_FLOAT_EQ(a1->getFloat("horizontal"), 0);
  EXPECT_TRUE(a2->applyRootMotion);

  // Any follower's resume walks them all again (F2's own agent was stopped by its pause), until each is within its stop distance.
  f1.ResumeMovement();
  frames(60 * 6);
  EXPECT_LE(f1.distance, 2.2f);
  EXPECT_GT(f1.distance, 0.3f) << "stopped short of the target";
  EXPECT_LE(f2.distance, 3.2f);
  EXPECT_FLOAT_EQ(a1->getFloat("horizontal"), 0);
  EXPECT_TRUE(a1->applyRootMotion);

  // The target moves off: they follow.
  obj("Target").transform().setPosition({-12, 0, 0});
  frames(60 * 2);
  EXPECT_FLOAT_EQ(a1->getFloat("horizontal"), 1);
  EXPECT_LT(at("F1").x, 9.f);
}

TEST_F(Walkers, PositionCheckerLogsWhoFacesWhom) {
  struct Case {
    float ownYaw, targetYaw;
    std::vector<std::string> lines;
  };
  // The target stands 5 m ahead (+z) of the checker.
  const Case cases[] = {
      {0, 180, {"Player is facing", "enemy is facing"}},
      {0, 0, {"Player is facing", "enemy is not facing"}},
      {180, 180, {"player is not facing"}},
  };
  for (const Case& c : cases) {
    scene("object \"Enemy\"\n  position 0 0 5\n  rotation 0 " + std::to_string(c.targetYaw) +
          " 0\nend\nobject \"Checker\"\n  rotation 0 " + std::to_string(c.ownYaw) +
          " 0\n  component PositionChecker\n    target = @\"Enemy\"\n  end\nend\n");
    engine::Log::clear();
    frames(1);
    EXPECT_EQ(engine::Log::lines(), c.lines);
  }
  EXPECT_FLOAT_EQ(PositionChecker::getfacing(obj("Checker").transform(), obj("Enemy").transform()), -5);
}

}  // namespace
}  // namespace enemytest
