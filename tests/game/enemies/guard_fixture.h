#pragma once
// A yard for the guards: a walkable floor, a stand-in hero (an object tagged "Player"
// that tests move by hand; the real hero fights them in fight_test.cpp), an objective handler with one Kill objective of three, and
// the real guard prefabs placed by the test. Frames are 1/60 s.
#include <string>

#include "engine/anim/animator.h"
#include "engine/nav/navigation.h"
#include "game/enemies/guards.h"
#include "game/enemies/walkers.h"
#include "game/mission/objectives.h"
#include "tests/game/game_fixture.h"

namespace enemytest {

using engine::GameObject;
using engine::Vec3;

inline const char* kGuardYard = R"(
object "Level"
  component NavMeshSurface
  end
  object "Floor" layer="Ground"
    position 0 -0.5 0
    component BoxCollider
      size = 120 1 120
    end
  end
end
object "Hero" tag="Player"
  position 0 0.9 -40
end
object "GameController" tag="GameController"
  component ObjectiveHandler_ZI3
    AllObjectives = [@"Objectives"]
  end
end
object "Objectives"
  component Level
    All = [@"Objectives/Guards"]
  end
  object "Guards"
    component Objective
      type = Kill
      AsociatedObjects = [@"Objectives/Guards/A", @"Objectives/Guards/B", @"Objectives/Guards/C"]
    end
    object "A"
      component AssociatedObject
      end
    end
    object "B"
      component AssociatedObject
      end
    end
    object "C"
      component AssociatedObject
      end
    end
  end
end
)";

class GuardYard : public gametest::GameWorld {
 protected:
  // The yard plus `extra` (guard placements); runs the first frame and starts the
  // Kill objective.
  void yard(const std::string& extra) {
    game::GlobalScripts::CurrLevelIndex = 0;
    ASSERT_TRUE(w().loadSceneFromText("GuardYard", std::string(kGuardYard) + extra, "guard_yard.scene"))
        << w().lastLoadError();
    frames(1);
    ASSERT_TRUE(w().service<engine::Navigation>()->hasMesh());
    game::ObjectiveHandler_ZI3::get()->InitObjeiveMech();
  }
  static std::string place(const std::string& name, const std::string& prefab, Vec3 at, const std::string& body = "") {
    char pos[64];
    std::snprintf(pos, sizeof pos, "%g %g %g", at.x, at.y, at.z);
    return "object \"" + name + "\" prefab=\"" + prefab + "\"\n  position " + pos + "\n" + body + "end\n";
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w().frame(1.f / 60);
  }
  void seconds(float s) { frames(int(s * 60 + 0.5f)); }
  // The hero's origin is the middle of his capsule, 0.9 m up, as a guard's is.
  void heroAt(Vec3 p) { obj("Hero").transform().setPosition({p.x, 0.9f, p.z}); }
  int killsLeft() { return game::ObjectiveHandler_ZI3::get()->Enemies; }
  engine::anim::Animator& animatorOf(const std::string& path) {
    return *obj(path).getComponent<engine::anim::Animator>();
  }
  // How nearly `path` faces the hero on the ground plane (1: straight at him).
  float facing(const std::string& path) {
    auto& t = obj(path).transform();
    Vec3 d = obj("Hero").transform().position() - t.position();
    d.y = 0;
    Vec3 f = t.forward();
    f.y = 0;
    return glm::dot(glm::normalize(d), glm::normalize(f));
  }
  static float flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

}  // namespace enemytest
