#pragma once
// The follow camera of the scripted rescue scenes. After every frame it stands behind
// and above its target (the target's heading plus the yaw offset `X`), smoothing the
// turn and the height with two damping rates on game time, and looks at the target.
// The rescue sequences direct the shot through CameraSwitch and CameraSwitch_damp; the
// seven presets are for buttons and animation events. With no target (never set, or
// destroyed) the camera keeps its place.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::rescue {

class SmoothFollow : public engine::Component {
  IH_COMPONENT(SmoothFollow)
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 10;        // behind the target, horizontally
  float height = 5;           // above the target's position
  float heightDamping = 2;    // per second
  float rotationDamping = 3;  // per second
  static int cameraSwitch;    // reset on the first frame; nothing reads it
  float X = 0;                // yaw offset, degrees
  float Y = 0;                // nothing reads it
  std::vector<engine::Ref<engine::GameObject>> cameraSwitchView;  // nothing reads it
  engine::Ref<engine::GameObject> CivilianHelper;                 // nothing reads it
  engine::Ref<engine::GameObject> truck_camrotation;
  engine::Ref<engine::GameObject> playercam, playercam1, playercam2, playercam3;
  engine::Ref<engine::GameObject> robbercam;
  engine::Ref<engine::GameObject> firecam;

  void CameraSwitch(engine::GameObject* setcam, float setdistance, float setheight);
  void CameraSwitch_damp(engine::GameObject* setcam, float setdistance, float setheight, float setheighdamp,
                         float setrotationdamp);

  // Presets: the close view of a person (9, 3, dampings 1 and 2) ...
  void player_cams();
  void player_cams1();
  void player_cams2();
  void player_cams3();
  void rober_cams();
  // ... and the slow, wide turn (10, 3, dampings 0.5 and 0.5).
  void Truck_Cam_rotation();
  void fire_Cam_rotation();

  void onStart() override { cameraSwitch = 0; }
  void lateUpdate() override;

 private:
  void closeView(const engine::Ref<engine::GameObject>& on);
  void wideTurn(const engine::Ref<engine::GameObject>& on);
};

}  // namespace game::rescue
