// The missions' content on the real mission scene: each starts in its own place, its
// guards stand on the navigation mesh and can walk their whole routes, everything the
// hero must reach can be walked to from the start, the kill objectives can be met; the
// guide arrow leads the fight.
#include <cmath>
#include <string>
#include <vector>

#include "engine/nav/navigation.h"
#include "engine/physics/collider.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/physics/physics_world.h"
#include "game/hero/orbit_camera.h"
#include "game/combat/shooter_health.h"
#include "game/mission/mission_setup.h"
#include "game/mission/target_pod.h"
#include "game/rescue/checkpoint.h"
#include "game/rescue/markers.h"
#include "tests/game/game_fixture.h"

namespace gametest {
namespace {

using engine::GameObject;
using engine::Vec3;

float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class MissionPlaces : public GameWorld {
 protected:
  static std::string group(int mission) { return (mission < 10 ? "Mission0" : "Mission") + std::to_string(mission); }

  template <class Visit>
  static void walk(GameObject& o, Visit&& visit) {
    visit(o);
    for (GameObject* ch : o.children()) walk(*ch, visit);
  }
  // The guards of a mission, shown or not yet.
  std::vector<GameObject*> guards(int mission) {
    std::vector<GameObject*> out;
    walk(obj(group(mission) + "/Enemies"), [&](GameObject& o) {
      if (o.compareTag("Enemy")) out.push_back(&o);
    });
    return out;
  }
  // What the hero must walk into: the checkpoints its objectives show, the rescue's
  // destinations and reach triggers.
  std::vector<GameObject*> markers(int mission) {
    std::vector<GameObject*> out;
    for (auto& objective : obj(group(mission) + "/Objectives").getComponent<game::Level>()->All)
      for (auto& a : objective->AsociatedObjects)
        if (GameObject* shown = a->AObject.get(); shown && shown->getComponent<game::rescue::CheckPoint>()) out.push_back(shown);
    walk(obj(group(mission)), [&](GameObject& o) {
      if (o.getComponent<game::rescue::DestinationPicker>() || o.getComponent<game::rescue::ReachTrigger>()) out.push_back(&o);
    });
    return out;
  }
  // The first fixed (bodiless) collider a ray meets, passing guards, props and triggers;
  // nullptr when none within `length`.
  engine::Collider* fixedAlong(Vec3 from, Vec3 dir, float length) {
    auto* physics = w().service<engine::PhysicsWorld>();
    for (int pass = 0; pass < 8 && length > 0.01f; ++pass) {
      engine::RaycastHit hit;
      if (!physics->raycast(from, dir, length, hit, engine::kDefaultRaycastMask, engine::TriggerHits::Ignore)) return nullptr;
      if (!hit.rigidbody()) return hit.collider;
      from = hit.point + dir * 0.05f;
      length -= hit.distance + 0.05f;
    }
    return nullptr;
  }
  // Something fixed stands on this spot of the floor (a block the mesh does not know).
  std::string solidAt(Vec3 at) {
    Vec3 top(at.x, 20, at.z);
    engine::Collider* c = fixedAlong(top, Vec3(0, -1, 0), 19.7f);
    return c ? c->object().path() : "";
  }
  // Whether a walk on the mesh from `from` ends within `slack` metres of `to`, with no
  // fixed collider across it at knee or chest height (the mesh only knows the surfaces
  // it was baked from; the hero meets every solid thing).
  bool reachable(Vec3 from, Vec3 to, float slack, std::string& blocker) {
    auto* nav = w().service<engine::Navigation>();
    std::vector<Vec3> path;
    if (!nav || !nav->findPath(from, to, path) || path.empty() || flat(path.back(), to) > slack) return false;
    for (size_t i = 1; i < path.size(); ++i) {
      Vec3 d = path[i] - path[i - 1];
      d.y = 0;
      const float len = glm::length(d);
      if (len < 1e-3f) continue;
      for (float height : {0.5f, 1.2f})
        if (engine::Collider* c = fixedAlong(path[i - 1] + Vec3(0, height, 0), d / len, len)) {
          blocker = c->object().path();
          return false;
        }
    }
    return true;
  }
};

constexpr int kMissions[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST_F(MissionPlaces, EveryMissionStartsInItsOwnPlaceWithGuardsAndMarkersInReach) {
  std::vector<Vec3> starts;
  for (int m : kMissions) {
    SCOPED_TRACE("mission " + std::to_string(m));
    play(m - 1);
    auto* nav = w().service<engine::Navigation>();
    ASSERT_TRUE(nav && nav->hasMesh());
    const Vec3 start = obj("Hero").transform().position();
    char pose[16];
    std::snprintf(pose, sizeof pose, "StartPoses/M%02d", m);
    EXPECT_LT(flat(start, obj(pose).transform().position()), 0.01f) << "the hero stands at his start pose";
    // The camera looks the way the pose faces, so the first step goes that way.
    const Vec3 ahead = obj(pose).transform().rotation() * Vec3(0, 0, 1);
    auto* cam = w().findComponent<game::hero::ThirdPersonOrbitCam>();
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(std::remainder(cam->angleH - std::atan2(ahead.x, ahead.z) * 57.29578f, 360.f), 0.f, 0.5f);
    for (Vec3 other : starts) EXPECT_GT(flat(start, other), 12.f) << "another mission starts on the same spot";
    starts.push_back(start);

    EXPECT_EQ(solidAt(start), "") << "the hero starts inside it";
    std::vector<GameObject*> gs = guards(m);
    EXPECT_FALSE(gs.empty());
    for (GameObject* g : gs) {
      Vec3 at = g->transform().position(), onMesh;
      const std::string who = g->parent()->name();
      EXPECT_TRUE(nav->samplePosition(at - Vec3(0, 0.9f, 0), 0.6f, onMesh)) << who << " off the mesh at " << at.x << ", " << at.z;
      EXPECT_EQ(solidAt(at), "") << who << " stands inside it";
      std::string blocker;
      EXPECT_TRUE(reachable(start, at, 1.5f, blocker)) << "no way to " << who << " " << blocker;
      // A patrol walks its whole route.
      if (GameObject* route = g->parent()->findChild("Route")) {
        for (GameObject* p : route->children()) {
          EXPECT_TRUE(reachable(at, p->transform().position(), 0.6f, blocker))
              << who << " cannot walk to " << p->name() << " " << blocker;
        }
      }
    }
    for (GameObject* mk : markers(m)) {
      std::string blocker;
      EXPECT_TRUE(reachable(start, mk->transform().position(), 1.5f, blocker)) << "no way to " << mk->name() << " " << blocker;
    }

    // Kill objectives count defeats: each needs as many guards as it lists, all of them
    // real guards of this mission.
    auto* level = obj(group(m) + "/Objectives").getComponent<game::Level>();
    ASSERT_NE(level, nullptr);
    size_t toBeat = 0;
    for (auto& objective : level->All) {
      ASSERT_TRUE(objective);
      if (objective->type != game::ObjectiveTypes::Kill) continue;
      for (auto& a : objective->AsociatedObjects) {
        ++toBeat;
        GameObject* shown = a ? a->AObject.get() : nullptr;
        ASSERT_NE(shown, nullptr);
        bool isGuard = false;
        walk(*shown, [&](GameObject& o) { isGuard = isGuard || o.compareTag("Enemy"); });
        EXPECT_TRUE(isGuard) << shown->name() << " is listed to be beaten but is no guard";
      }
    }
    EXPECT_LE(toBeat, gs.size());
  }
}

// Every checkpoint an objective sends the hero to stands on a green ring, the goal's one
// look; mission 15's gate key (once a small yellow box a player took for a prop on the
// desk) is a gold key that glows and turns over its ring.
TEST_F(MissionPlaces, EveryPlaceToReachIsMarkedAsAGoal) {
  auto isRing = [](GameObject& o) {
    auto* r = o.getComponent<engine::MeshRenderer>();
    return r && r->mesh == "cylinder" && r->color.g > 0.7f && r->color.r < 0.4f && o.transform().lossyScale().x >= 2;
  };
  for (int m : kMissions) {
    SCOPED_TRACE("mission " + std::to_string(m));
    play(m - 1);
    for (auto& objective : obj(group(m) + "/Objectives").getComponent<game::Level>()->All)
      for (auto& a : objective->AsociatedObjects) {
        GameObject* shown = a->AObject.get();
        if (!shown || !shown->getComponent<game::rescue::CheckPoint>()) continue;
        GameObject* ring = nullptr;
        walk(*shown, [&](GameObject& o) {
          if (!ring && isRing(o)) ring = &o;
        });
        ASSERT_NE(ring, nullptr) << shown->name() << " has no goal ring";
        // Standing on the ring reaches it: its trigger covers the whole ring (a key's was
        // narrower, and a player on the ring's edge was not taken).
        auto* trigger = shown->getComponent<engine::BoxCollider>();
        ASSERT_TRUE(trigger && trigger->isTrigger()) << shown->name();
        const Vec3 half = trigger->size() * shown->transform().lossyScale() / 2.f;
        const float radius = ring->transform().lossyScale().x / 2;
        EXPECT_GE(std::min(half.x, half.z), radius - 0.05f) << shown->name() << ": a trigger narrower than its ring";
      }
  }
  play(14);
  gm().StartTheGamePlay();
  GameObject& key = obj("Mission15/Key");
  key.setActive(true);
  ASSERT_TRUE(key.activeInHierarchy());
  GameObject& figure = obj("Mission15/Key/Look/Figure");
  const engine::Quat before = figure.transform().rotation();
  seconds(0.5);
  EXPECT_LT(std::abs(glm::dot(before, figure.transform().rotation())), 0.99f) << "the key turns";
  bool glows = false;
  walk(figure, [&](GameObject& o) {
    if (auto* r = o.getComponent<engine::MeshRenderer>())
      for (auto& mat : r->materials) glows = glows || (mat && mat->emissive.r > 0.3f);
  });
  EXPECT_TRUE(glows) << "and glows";
  EXPECT_GT(figure.transform().position().y, 1.2f) << "held up over the desk, not lying on it";
}

// Mission 7: from the first frames of play the guide arrow points at the hurt man, also
// while the rescue's view of him plays: left on the prison gate, it sent a player 72 m
// the wrong way.
TEST_F(MissionPlaces, TheGuideArrowPointsAtTheHurtManFromTheStart) {
  play(6);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  const Vec3 man = obj("Mission07/Rescue/InjuredView").transform().position();
  for (int i = 0; i < 4; ++i) {
    frames(20);
    GameObject* target = obj("GuideArrow").getComponent<game::TargetPod>()->arrowTarget.get();
    ASSERT_NE(target, nullptr);
    EXPECT_LT(flat(target->transform().position(), man), 2.f) << "points at " << target->path();
  }
}

// Mission 8: the arrow points at the nearest guard of the first wave, moves to the other
// when he falls, then to the second wave, and at last to the way out.
TEST_F(MissionPlaces, TheGuideArrowLeadsFromGuardToGuardThenOut) {
  play(7);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  frames(3);
  auto target = [&] { return obj("GuideArrow").getComponent<game::TargetPod>()->arrowTarget.get(); };
  auto beat = [&](GameObject* guard) {
    auto* health = guard->getComponent<game::ShooterHealth>();
    ASSERT_NE(health, nullptr) << guard->name();
    // Blows land from close by.
    obj("Hero").transform().setPosition(guard->transform().position() + Vec3(1, 0, 0));
    for (int i = 0; i < 10 && !health->defeated(); ++i) health->EnemyHealth();
    frames(2);
  };
  GameObject* first = target();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->compareTag("Enemy"));
  const Vec3 hero = obj("Hero").transform().position();
  // Nearest of those standing.
  for (GameObject* g : guards(8)) {
    if (g->activeInHierarchy()) {
      EXPECT_LE(flat(hero, first->transform().position()), flat(hero, g->transform().position()) + 0.01f);
    }
  }
  beat(first);
  GameObject* second = target();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first) << "the arrow moved on";
  EXPECT_TRUE(second->compareTag("Enemy"));
  beat(second);
  seconds(2.5);  // the fade to the second wave
  GameObject* third = target();
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->compareTag("Enemy") && third != first && third != second) << "on to the second wave";
  // The second wave is a brawler and a rifleman; beating them is other tests' business:
  // their count reaching zero shows the way out.
  objectives().EnemyKilled();
  objectives().EnemyKilled();
  seconds(2.5);
  EXPECT_EQ(target(), &obj("Mission08/Exit"));
  EXPECT_EQ(text(objectives().lastcheckpointtext), "The gate is clear: get out!");
}

// The yard's two loose crates by the canteen stand apart enough for the hero to pass
// between them: a narrower gap held a player running west from the canteen until he
// turned right round (missions 1 to 15 all have them).
TEST_F(MissionPlaces, ARunBetweenTheCanteenCratesGetsThrough) {
  play(2);
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *gm().PlayButton, why)) << why;
  obj("Mission03/Enemies").setActive(false);
  frames(2);
  GameObject& hero = obj("Hero");
  Vec3 b = obj("Arena/CrateB").transform().position(), c = obj("Arena/CrateC").transform().position();
  Vec3 mid = (b + c) * 0.5f;
  Vec3 across = glm::normalize(Vec3(c.z - b.z, 0, b.x - c.x));  // square to the line between them
  for (float side : {1.f, -1.f}) {
    for (float skew : {-15.f, 0.f, 15.f}) {
      SCOPED_TRACE(testing::Message() << "side " << side << " skew " << skew);
      Vec3 way = across * side;
      float heading = glm::degrees(std::atan2(way.x, way.z)) + skew;
      float rad = glm::radians(heading);
      Vec3 from = mid - Vec3(std::sin(rad), 0, std::cos(rad)) * 3.f;
      hero.transform().setPosition(Vec3(from.x, 0.9f, from.z));
      hero.transform().setEulerAngles(Vec3(0, heading, 0));
      w().findComponent<game::hero::ThirdPersonOrbitCam>()->angleH = heading;
      modules->scenarioHooks().axis(w(), "Vertical", 1);
      seconds(3);
      modules->scenarioHooks().axis(w(), "Vertical", 0);
      frames(10);
      EXPECT_GT(flat(hero.transform().position(), from), 6.f)
          << "held at " << hero.transform().position().x << ", " << hero.transform().position().z;
    }
  }
}

}  // namespace
}  // namespace gametest
