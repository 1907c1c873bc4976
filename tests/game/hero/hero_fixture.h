#pragma once
// The hero yard (content/scenes/test/HeroYard.scene) in a world set up as the executable
// sets it up: real Bullet, the real hero controller and figures, input fed through
// virtual axes and buttons as the on-screen controls feed them. Frames are 0.02 s, one
// physics step each, unless a test says otherwise.
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/hero/aim_behaviour.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/fly_behaviour.h"
#include "game/hero/move_behaviour.h"
#include "game/hero/orbit_camera.h"
#include "game/hero/transform_manager.h"
#include "tests/game/game_fixture.h"

namespace herotest {

using engine::Vec3;
using game::hero::BasicBehaviour;
using game::hero::FlyBehaviour;
using game::hero::MoveBehaviour;
using game::hero::Stamina_Controls;
using game::hero::ThirdPersonOrbitCam;
using game::hero::VuraTransformManager;

class HeroWorld : public gametest::GameWorld {
 protected:
  // Loads the yard, plus `extra` scene text (objects added around it), and runs the
  // first frame.
  void yard(const std::string& extra = "") {
    std::string text = "include \"test/HeroYard.scene\"\n" + extra;
    ASSERT_TRUE(w().loadSceneFromText("HeroYardTest", text, "hero_yard_test.scene")) << w().lastLoadError();
    step(1);
  }
  void step(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) w().frame(dt);
  }
  void seconds(float s) { step(int(s / 0.02f + 0.5f)); }

  engine::Input& input() { return *w().service<engine::Input>(); }
  void axis(const char* name, float v) { input().setVirtualAxis(name, v); }
  // Touch-mode stick: "Vertical" picks the speed class, "Mouse X" turns.
  void stick(float vertical, float horizontal = 0) {
    axis("Vertical", vertical);
    axis("Mouse X", horizontal);
  }

  engine::GameObject& hero() { return obj("Hero"); }
  BasicBehaviour& manager() { return *hero().getComponent<BasicBehaviour>(); }
  MoveBehaviour& move() { return *hero().getComponent<MoveBehaviour>(); }
  FlyBehaviour& flight() { return *hero().getComponent<FlyBehaviour>(); }
  Stamina_Controls& stamina() { return *hero().getComponent<Stamina_Controls>(); }
  VuraTransformManager& giant() { return *hero().getComponent<VuraTransformManager>(); }
  engine::anim::Animator& animator() { return *hero().getComponent<engine::anim::Animator>(); }
  engine::Rigidbody& body() { return *hero().getComponent<engine::Rigidbody>(); }
  ThirdPersonOrbitCam& cam() { return *obj("Main Camera").getComponent<ThirdPersonOrbitCam>(); }
  Vec3 heroPos() { return hero().transform().position(); }
  float speedParam() { return animator().getFloat("Speed"); }
  // In the mission scene: puts the hero in the middle of the yard, he and the camera
  // facing the main gate across open ground (the missions start in their own corners).
  void standInTheYard() {
    hero().transform().setPositionAndRotation({0, 0.9f, 0}, engine::quatIdentity());
    cam().angleH = 0;
  }
  bool flyCurrent() { return manager().IsCurrentBehaviour(flight().behaviourCode); }
};

}  // namespace herotest
