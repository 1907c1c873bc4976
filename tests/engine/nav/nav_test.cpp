// Navigation on real Recast and Detour: bakes from scene colliders, the bake cache,
// agents walking, avoiding each other, stopping, and staying put when they must.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

// Tests build solids under one Level object that carries the NavMeshSurface, call bake(), add
// agents and advance the world with run(). Tests that load scene text get their bake from the load
// and must not use level(), floor() or solid(), which would add a second Level.
class NavTest : public testing::Test {
 protected:
  // The registry is global and outlives each test, so the types are added once for the suite.
  // Scene text finds components by these registered names.
  static void SetUpTestSuite() {
    physics::registerTypes(TypeRegistry::global());
    nav::registerTypes(TypeRegistry::global());
  }
  void SetUp() override {
    // Each test has its own cache folder, set before any bake, so a mesh left by another test or
    // an earlier run cannot stand in for a real bake.
    navigation().setCacheDir(cache.str());
    Log::clear();
  }

  Navigation& navigation() { return installed->navigation(); }

  // Made on first use, so tests that bring their own scene do not get this object.
  GameObject* level() {
    if (!level_) {
      level_ = world.createObject("Level");
      level_->addComponent<NavMeshSurface>();
    }
    return level_;
  }
  // The position is the centre of the box, so the top lies at center.y + size.y / 2. Parenting to
  // the level also gives paths such as "Level/Wall".
  GameObject* solid(const char* name, Vec3 center, Vec3 size) {
    GameObject* o = world.createObject(name, level());
    o->transform().setPosition(center);
    o->addComponent<BoxCollider>()->setSize(size);
    return o;
  }
  // One metre thick and centred at -0.5, which puts the walking surface at y = 0, where the agents
  // are placed.
  GameObject* floor(float size = 20) { return solid("Floor", {0, -0.5f, 0}, {size, 1, size}); }
  NavMeshAgent* agent(const char* name, Vec3 at, float radius = 0.4f) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(at);
    auto* a = o->addComponent<NavMeshAgent>();
    a->radius = radius;
    return a;
  }
  // The callback runs after each frame, so it sees the positions that frame produced.
  void run(float seconds, const std::function<void()>& eachFrame = {}) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      world.frame(1 / 60.f);
      if (eachFrame) eachFrame();
    }
  }
  // Leaves out height, since an agent may stand slightly above or below the y of its goal.
  static float flatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

  testing_support::TempDir cache;
  World world;
  // Must come after world, which it is built from. Members are destroyed in reverse order, so the
  // installation goes first, then the world, then the cache folder.
  std::unique_ptr<nav::Installation> installed = nav::install(world);
  GameObject* level_ = nullptr;
};

TEST_F(NavTest, AnAgentWalksAroundAWallAndStopsWithinItsStoppingDistance) {
  // Scene data: the bake runs when the scene has loaded.
  const std::string text = R"(
object "Level"
  component NavMeshSurface
    agentRadius = 0.4
  end
  object "Floor"
    position 0 -0.5 0
    component BoxCollider
      size = 20 1 20
    end
  end
  object "Wall"
    position 0 1 0
    component BoxCollider
      size = 12 2 0.5
    end
  end
end
object "Walker"
  position 0 0 -5
  component NavMeshAgent
    speed = 3
    stoppingDistance = 1
    radius = 0.4
  end
end
)";
  ASSERT_TRUE(world.loadSceneFromText("Yard", text, "yard.scene")) << world.lastLoadError();
  ASSERT_TRUE(navigation().hasMesh());
  auto* a = world.find("Walker")->getComponent<NavMeshAgent>();
  EXPECT_FLOAT_EQ(a->stoppingDistance, 1);
  const Vec3 goal(0, 0, 5);
  ASSERT_TRUE(a->setDestination(goal));
  // A few frames for the path to be found; at speed 3 the agent covers at most 0.3 m in that time.
  run(0.1f);
  // The wall ends at x = 6, so even a path touching its end is 2 * sqrt(6² + 5²), about 15.6 m.
  // The limit of 14 leaves room for the steps already walked.
  EXPECT_GT(a->remainingDistance(), 14) << "the path goes round the wall, not through it (straight: 10 m)";

  bool crossed = false;
  run(12, [&] {
    Vec3 p = a->transform().position();
    // Half the wall's thickness is 0.25. Adding 0.3 of the agent's 0.4 radius leaves 0.1 m of
    // slack for brushing along the wall; the limit on x confines the check to the wall's length.
    if (std::fabs(p.z) < 0.25f + 0.3f && std::fabs(p.x) < 6) crossed = true;
  });
  EXPECT_FALSE(crossed) << "walked through the wall";
  float d = flatDistance(a->transform().position(), goal);
  EXPECT_LE(d, 1.1f);
  EXPECT_GE(d, 0.6f) << "stopped at the stopping distance, not at the goal";
  EXPECT_LT(glm::length(a->velocity()), 0.05f);
  EXPECT_FALSE(a->hasPath());
}

TEST_F(NavTest, ThirtyAgentsCrossingARoomDoNotOverlap) {
  floor(24);
  ASSERT_TRUE(navigation().bake());
  std::vector<NavMeshAgent*> agents;
  std::vector<Vec3> goals;
  // Two facing rows with 1 m between neighbours. The northern row is shifted by 0.5 m, so each
  // agent walks into a gap that is too narrow and has to give way.
  for (int i = 0; i < 15; ++i) {
    float x = -7 + float(i);
    agents.push_back(agent("South", {x, 0, -8}));
    goals.push_back({x, 0, 8});
    agents.push_back(agent("North", {x + 0.5f, 0, 8}));
    goals.push_back({x + 0.5f, 0, -8});
  }
  for (size_t i = 0; i < agents.size(); ++i) agents[i]->setDestination(goals[i]);
  float closest = 1e9f;
  run(30, [&] {
    // Checks each pair in each frame, because an overlap in the middle of the room would be gone
    // by the end of the run.
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j)
        closest = std::min(closest, flatDistance(agents[i]->transform().position(), agents[j]->transform().position()));
  });
  // Two agents touch at 0.4 + 0.4 = 0.8 m between centres; 80 % of that is 0.64 m.
  EXPECT_GE(closest, 0.8f * 0.8f) << "two agents of radius 0.4 came closer than 80 % of touching";
  int arrived = 0;
  for (size_t i = 0; i < agents.size(); ++i)
    arrived += flatDistance(agents[i]->transform().position(), goals[i]) < 1.0f;
  // Two of the thirty may still be more than a metre from their goals when time runs out.
  EXPECT_GE(arrived, 28);
}

// Agents with nowhere to go skip obstacle avoidance: walkers must still steer around
// them, and they must walk as soon as they are given somewhere to go.
TEST_F(NavTest, IdleAgentsAreWalkedAroundAndWalkWhenGivenADestination) {
  floor(24);
  ASSERT_TRUE(navigation().bake());
  std::vector<NavMeshAgent*> idle;
  // They stand 2.5 m apart, which leaves 1.7 m between their edges: enough for a walker 0.8 m
  // wide.
  for (int i = 0; i < 5; ++i) idle.push_back(agent("Bystander", {-5 + 2.5f * float(i), 0, 0}));
  NavMeshAgent* walker = agent("Walker", {0.2f, 0, -8});
  run(1);  // the bystanders settle, never given a destination
  // The straight line from (0.2, -8) to (-0.2, 8) runs through the origin, where the middle
  // bystander stands, so the walker cannot get by without steering.
  walker->setDestination({-0.2f, 0, 8});
  float closest = 1e9f;
  run(12, [&] {
    for (NavMeshAgent* b : idle)
      closest = std::min(closest, flatDistance(walker->transform().position(), b->transform().position()));
  });
  EXPECT_GE(closest, 0.8f * 0.8f) << "the walker came closer than 80 % of touching a bystander";
  EXPECT_LT(flatDistance(walker->transform().position(), {-0.2f, 0, 8}), 0.5f);

  // Arrived, a walker is idle too; both kinds walk on a new destination.
  walker->setDestination({6, 0, 8});
  idle[0]->setDestination({-6, 0, -8});
  run(8);
  EXPECT_LT(flatDistance(walker->transform().position(), {6, 0, 8}), 0.5f);
  EXPECT_LT(flatDistance(idle[0]->transform().position(), {-6, 0, -8}), 0.5f);
}

TEST_F(NavTest, ADisabledAgentStaysAndWalksOnWhenEnabled) {
  floor();
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* a = agent("Walker", {-5, 0, 0});
  a->setDestination({5, 0, 0});
  run(0.5f);
  a->setEnabled(false);
  Vec3 held = a->transform().position();
  EXPECT_GT(held.x, -5 + 0.2f) << "it had started";
  run(2);
  // Compared exactly: a disabled agent's transform must not be written at all.
  EXPECT_EQ(a->transform().position(), held);
  EXPECT_EQ(glm::length(a->velocity()), 0);
  EXPECT_EQ(navigation().agentCount(), 0u);

  a->setEnabled(true);
  // No new destination is given, so the old one must have survived the time spent disabled.
  run(6);
  EXPECT_LT(flatDistance(a->transform().position(), {5, 0, 0}), 0.2f);
}

TEST_F(NavTest, StopKeepsTheDestinationAndResumeWalksOn) {
  floor();
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* a = agent("Walker", {-5, 0, 0});
  a->setDestination({5, 0, 0});
  run(1);
  a->stop();
  run(1);  // decelerates and stands
  // Measured after the second of braking, so the check below is about standing still and not about
  // the way to a stop.
  Vec3 held = a->transform().position();
  run(1);
  EXPECT_LT(glm::distance(a->transform().position(), held), 0.01f);
  EXPECT_TRUE(a->isStopped());
  a->resume();
  // Walks on without another setDestination: stopping keeps the goal.
  run(6);
  EXPECT_LT(flatDistance(a->transform().position(), {5, 0, 0}), 0.2f);
}

TEST_F(NavTest, AnUnreachableDestinationLeadsToTheNearestReachablePoint) {
  // Two platforms with a 3 m gap: the far one cannot be reached.
  solid("Near", {-5, -0.5f, 0}, {10, 1, 10});
  // Near ends at x = 0 and Far begins at x = 3.
  solid("Far", {8, -0.5f, 0}, {10, 1, 10});
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* a = agent("Walker", {-6, 0, 0});
  // True even though the goal is out of reach, because the agent still has somewhere to go.
  ASSERT_TRUE(a->setDestination({8, 0, 0}));
  run(8);
  Vec3 p = a->transform().position();
  // A baked mesh keeps its border about an agent radius inside the real edge at x = 0, so the
  // agent stops a little short of it.
  EXPECT_GT(p.x, -1.0f) << "walked to the near platform's edge";
  EXPECT_LT(p.x, 0.0f);
  EXPECT_NEAR(p.z, 0, 0.3f);
  EXPECT_LT(glm::length(a->velocity()), 0.05f);

  // A point in the air above the platform is taken down to the mesh.
  ASSERT_TRUE(a->setDestination({-3, 6, 2}));
  run(5);
  EXPECT_LT(flatDistance(a->transform().position(), {-3, 0, 2}), 0.2f);
  // The goal was at y = 6; the agent must stand on the platform and not climb toward it.
  EXPECT_NEAR(a->transform().position().y, 0, 0.2f);
}

TEST_F(NavTest, TheBakeCacheIsReusedAndADamagedFileIsBakedOver) {
  floor();
  solid("Wall", {0, 1, 0}, {8, 2, 0.5f});
  ASSERT_TRUE(navigation().bake());
  EXPECT_EQ(navigation().lastSource(), Navigation::Source::Baked);
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(cache.path())) files.push_back(e.path());
  // One bake writes one file, and the damage below is done to that file.
  ASSERT_EQ(files.size(), 1u);

  ASSERT_TRUE(navigation().bake());
  EXPECT_EQ(navigation().lastSource(), Navigation::Source::Cache);

  // Damage it: flip bytes in the middle, then cut it short.
  for (int damage = 0; damage < 2; ++damage) {
    SCOPED_TRACE(damage == 0 ? "flipped bytes" : "cut short");
    auto size = std::filesystem::file_size(files[0]);
    if (damage == 0) {
      std::fstream f(files[0], std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(size / 2));
      // Overwrites bytes in place, so the file keeps its length; checking the size alone would not
      // reveal this damage.
      f.write("\xde\xad\xbe\xef", 4);
    } else {
      // The file cut here is the one the first round's bake wrote back, so the second round also
      // starts from a usable cache.
      std::filesystem::resize_file(files[0], size - 10);
    }
    Log::clear();
    ASSERT_TRUE(navigation().bake());
    EXPECT_EQ(navigation().lastSource(), Navigation::Source::Baked);
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0], "navmesh: cache file '" + files[0].string() + "' is damaged; baking again");
    ASSERT_TRUE(navigation().bake());
    EXPECT_EQ(navigation().lastSource(), Navigation::Source::Cache) << "the bake was written back";
  }

  // Moved geometry is another bake.
  world.find("Level/Wall")->transform().setPosition({0, 1, 3});
  // The cached mesh still has the wall at z = 0, so the lookup must depend on where the colliders
  // are and not only on the scene.
  ASSERT_TRUE(navigation().bake());
  EXPECT_EQ(navigation().lastSource(), Navigation::Source::Baked);
}

TEST_F(NavTest, NothingWalkableGivesOneLineAndAgentsStayPut) {
  const std::string text = R"(
object "Level"
  component NavMeshSurface
  end
  object "Pole"
    position 0 2 0
    component BoxCollider
      size = 0.2 4 0.2
    end
  end
end
object "Walker"
  position 3 0 0
  component NavMeshAgent
  end
end
)";
  ASSERT_TRUE(world.loadSceneFromText("Void", text, "void.scene"));
  EXPECT_FALSE(navigation().hasMesh());
  EXPECT_EQ(navigation().lastSource(), Navigation::Source::Failed);
  ASSERT_EQ(Log::lines().size(), 1u);
  // rfind with position 0 matches only at the start, so this tests the beginning of the line and
  // lets the rest vary.
  EXPECT_EQ(Log::lines()[0].rfind("navmesh: nothing walkable to bake for 'Void'", 0), 0u) << Log::lines()[0];
  auto* a = world.find("Walker")->getComponent<NavMeshAgent>();
  a->setDestination({-3, 0, 0});
  run(2);
  EXPECT_EQ(a->transform().position(), Vec3(3, 0, 0));
  EXPECT_FALSE(a->isOnNavMesh());
  // Setting a destination and running two seconds without a mesh add nothing to the one line from
  // loading.
  EXPECT_EQ(Log::lines().size(), 1u) << "said once";
}

TEST_F(NavTest, AnAgentThatLeftDoesNotReadTheAgentNowInItsCrowdSlot) {
  floor();
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* first = agent("First", {0, 0, 0});
  ASSERT_TRUE(first->isOnNavMesh());
  first->setEnabled(false);
  // The crowd hands the freed slot to the next agent that joins.
  NavMeshAgent* second = agent("Second", {1, 0, 0});
  second->setDestination({8, 0, 0});
  run(0.5f);
  // The second agent must really be moving, or a stale read through the first one's old slot would
  // also give 0 and the next checks would prove nothing.
  ASSERT_GT(glm::length(second->velocity()), 1);
  EXPECT_FALSE(first->isOnNavMesh());
  EXPECT_EQ(glm::length(first->velocity()), 0);
  EXPECT_EQ(first->remainingDistance(), 0);
  // A rebake rebuilds the crowd: agents rejoin and walk on.
  ASSERT_TRUE(navigation().bake());
  // Holds right after the bake, before any frame: agents are put back as part of it.
  EXPECT_TRUE(second->isOnNavMesh());
  run(4);
  // The destination was set before the rebake and is not given again, so it must be carried over
  // to the new crowd.
  EXPECT_LT(flatDistance(second->transform().position(), {8, 0, 0}), 0.2f);
}

TEST_F(NavTest, ACrowdFullOfAgentsMakesRoomAndTheWalkersWalkOn) {
  floor(24);
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* walker = agent("Walker", {-8, 0, -8});
  walker->setDestination({8, 0, -8});
  run(1);
  // Three times the crowd's first room joins while the walker is under way.
  std::vector<NavMeshAgent*> crowd;
  // Rows of twelve at 1.5 m spacing, from x = -9 to 7.5 and from z = 2 upward, which keeps them
  // clear of the walker's line at z = -8.
  for (int i = 0; i < 3 * Navigation::kFirstCrowdRoom; ++i)
    crowd.push_back(agent("Bystander", {-9 + 1.5f * float(i % 12), 0, 2 + 1.5f * float(i / 12)}));
  for (NavMeshAgent* b : crowd) EXPECT_TRUE(b->isOnNavMesh());
  // The last to join moves as well, which shows that a place added by growing works like the first
  // ones.
  crowd.back()->setDestination({7.5f, 0, 10});
  run(12);
  EXPECT_LT(flatDistance(walker->transform().position(), {8, 0, -8}), 0.5f);
  EXPECT_LT(flatDistance(crowd.back()->transform().position(), {7.5f, 0, 10}), 0.5f);
}

TEST_F(NavTest, AFollowerAskingEveryFrameKeepsUpWithAMovingGoal) {
  floor();
  solid("Wall", {0, 1, 2}, {6, 2, 0.5f});
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* a = agent("Follower", {-6, 0, 6});
  a->stoppingDistance = 1.5f;
  Vec3 goal(-6, 0, -6);
  run(8, [&] {
    // 1.5 m/s for 8 s takes the goal 12 m, from x = -6 to x = 6, so it is still moving when the
    // run ends.
    goal.x = std::min(goal.x + 1.5f / 60, 6.f);  // walks along x, the far side of the wall
    // A new request each frame must not restart the walk, or the follower would keep waiting for
    // paths and fall behind.
    a->setDestination(goal);
  });
  // The two limits bracket the stopping distance of 1.5 m: the follower neither trails behind nor
  // closes in.
  EXPECT_LT(flatDistance(a->transform().position(), goal), 1.7f);
  EXPECT_GT(flatDistance(a->transform().position(), goal), 1.2f);
}

TEST_F(NavTest, WritingTheTransformWarpsTheAgentWhichWalksOnFromThere) {
  floor();
  ASSERT_TRUE(navigation().bake());
  NavMeshAgent* a = agent("Walker", {-5, 0, -5});
  a->setDestination({5, 0, 5});
  run(0.5f);
  a->transform().setPosition({5, 0, -5});
  run(0.1f);
  // Checked after only 0.1 s, before it can walk far: the agent must start from the written
  // position and not be pulled back to where the crowd last had it.
  EXPECT_LT(flatDistance(a->transform().position(), {5, 0, -5}), 0.3f) << "taken where it was put";
  run(5);
  EXPECT_LT(flatDistance(a->transform().position(), {5, 0, 5}), 0.2f);
}

}  // namespace
