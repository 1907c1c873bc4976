#pragma once
// The world objects' yard (content/scenes/test/WorldYard.scene) in a world set up as the
// executable sets it up: real Bullet, the real prefabs and effects. Frames are 0.02 s,
// one physics step each.
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "game/hero/behaviour_manager.h"
#include "game/world/animators.h"
#include "game/world/explosions.h"
#include "game/world/gates.h"
#include "game/world/laser.h"
#include "game/world/props.h"
#include "tests/game/game_fixture.h"

namespace worldtest {

using engine::Vec3;

class WorldYard : public gametest::GameWorld {
 protected:
  void TearDown() override {
    game::hero::BasicBehaviour::kick_mode = false;
    gametest::GameWorld::TearDown();
  }
  // Loads the yard plus `extra` scene text and runs the first frame.
  void yard(const std::string& extra = "") {
    std::string text = "include \"test/WorldYard.scene\"\n" + extra;
    ASSERT_TRUE(w().loadSceneFromText("WorldYardTest", text, "world_yard_test.scene")) << w().lastLoadError();
    step(1);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) w().frame(0.02f);
  }
  void seconds(float s) { step(int(s / 0.02f + 0.5f)); }

  engine::Rigidbody& body(const std::string& path) { return *obj(path).getComponent<engine::Rigidbody>(); }
  Vec3 pos(const std::string& path) { return obj(path).transform().position(); }
  // Live scene roots named `name` (copies are roots named "<original>(Clone)").
  int roots(const std::string& name) {
    int n = 0;
    for (engine::GameObject* r : w().sceneRoots())
      if (!r->destroyed() && r->name() == name) ++n;
    return n;
  }
  static bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

}  // namespace worldtest
