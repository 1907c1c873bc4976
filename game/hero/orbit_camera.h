#pragma once
// The third-person camera that orbits the hero, and a small circling camera.
//
// ThirdPersonOrbitCam sits on the camera rig the manager names as `playerCamera`. After
// every frame (lateUpdate, game time) it turns by two input-driven angles, keeps a pivot
// above the hero, pulls in by half-unit steps while geometry would hide the hero, and
// blends the field of view toward a target. Hero behaviours retune it through the
// Set/Reset operations; flight also writes `Axis_X` and `horizontalAimingSpeed`.
//
// Pull-in: starting at the requested depth, each candidate position must see the hero
// (a ray from the candidate to the hero's focus) and be seen from it (a ray from the
// focus toward the candidate, as long as the depth), and the ray from the pivot to it
// must cross no solid (so looking up never sinks the camera into the floor; the two
// focus rays alone pass above the ground and miss it). Only the nearest hit of a ray
// counts; triggers and the hero's own colliders never block, so a trigger nearer than a
// wall lets a test pass. The depth steps by 0.5 toward the pivot, at worst to 0 (or just
// past it when the start is not a multiple of 0.5).
//
// The giant: while the hero is one (VuraTransformManager::isVura) both offsets grow by
// `giantZoom` and the pivot moves `giantShoulder` metres to his right, eased in and out
// at `smooth`: straight behind the broad giant the camera saw only his back, not the
// guard he fought; pulled in by a wall, the shoulder shrinks with the depth (a full one at
// a metre put him at the screen's edge), and the camera rises with the pull-in, up to
// `giantRise` over him, looking down over his shoulders: pulled in level, it ended inside
// the broad body and the giant vanished from a player's view. Inside the body (the small
// hero): when the camera ends within `hideWithin` metres of
// the hero's upright axis (times the zoom), below the top of his head (a wall behind
// pulled it in), his figure's renderers switch off until it is out again; the view was
// all the inside of his body.
//
// Keyboard mode: a press of the mouse on the open view (no on-screen control under it)
// holds the mouse until the button goes up, so a drag turns on past the window's edge
// instead of stopping where the cursor meets it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/render/components.h"

namespace engine {
class Input;
class Settings;
}

namespace game::hero {

class ThirdPersonOrbitCam : public engine::Component {
  IH_COMPONENT(ThirdPersonOrbitCam)
 public:
  engine::Ref<engine::GameObject> player;       // the hero
  engine::Vec3 pivotOffset{0, 1, 0};            // from the hero, turned by the yaw
  engine::Vec3 camOffset{0, 0.7f, -3};          // from the pivot, turned by yaw and pitch
  float smooth = 10;                            // blend rate of pivot and camera offsets
  float horizontalAimingSpeed = 400;            // degrees a second at full input
  float verticalAimingSpeed = 400;
  float lookSensitivity = 1;                    // the player's factor on both aiming speeds
  bool invertLook = false;                      // up on the look input pitches down
  float maxVerticalAngle = 30;                  // default upper pitch limit
  float minVerticalAngle = -60;
  std::string Axis_X = "Mouse X";               // touch mode: virtual axis that turns
  std::string Axis_Y = "Mouse Y";               // touch mode: virtual axis that pitches
  float angleH = 0;                             // yaw, degrees, unbounded
  float angleV = 0;                             // pitch, degrees
  engine::Ref<engine::GameObject> cam;          // own object
  engine::Vec3 relCameraPos{0};                 // camera minus hero at creation
  float relCameraPosMag = 0;                    // its length minus 0.5: view-test length
  engine::Vec3 smoothPivotOffset{0};
  engine::Vec3 smoothCamOffset{0};
  engine::Vec3 targetPivotOffset{0};
  engine::Vec3 targetCamOffset{0};
  float defaultFOV = 60;
  float targetFOV = 60;
  float targetMaxVerticalAngle = 30;
  float giantZoom = 1.35f;
  float giantShoulder = 1.3f;                   // metres to the giant's right
  float giantRise = 1.8f;                       // metres over the giant, pulled all the way in
  float hideWithin = 0.6f;                      // metres from the hero's axis

  // Whether the hero's figure is switched off because the camera is in it.
  bool heroHidden() const { return !hidden_.empty(); }

  void onCreate() override;
  void onDisable() override;
  void lateUpdate() override;
  // "controls.camera_sensitivity" and "controls.invert_look", when set (also on creation).
  void applySettings(const engine::Settings& settings);

  void SetTargetOffsets(engine::Vec3 newPivotOffset, engine::Vec3 newCamOffset);
  void ResetTargetOffsets();
  // Offsets that are not finite numbers are refused with one log line.
  void SetYCamOffset(float y);
  void SetZCamOffset(float z);
  void SetFOV(float fov) { targetFOV = fov; }
  void ResetFOV() { targetFOV = defaultFOV; }
  void SetMaxVerticalAngle(float angle) { targetMaxVerticalAngle = angle; }
  void ResetMaxVerticalAngle() { targetMaxVerticalAngle = maxVerticalAngle; }
  // Swings round to `headingDegrees` (a yaw about the vertical, 0 along +z) the shortest
  // way, at once: the hero, who faces the camera's heading on foot, holds a turn made
  // with it from his next step.
  void TurnTo(float headingDegrees);
  // Line of sight both ways between `checkPos` and the hero's focus.
  bool DoubleViewingPosCheck(engine::Vec3 checkPos, float offset) const;
  // From `checkPos` toward the hero's focus `deltaPlayerHeight` above it.
  bool ViewingPosCheck(engine::Vec3 checkPos, float deltaPlayerHeight) const;
  // From the hero's focus toward `checkPos`, `maxDistance` long.
  bool ReverseViewingPosCheck(engine::Vec3 checkPos, float deltaPlayerHeight, float maxDistance) const;
  // The pivot reaches `checkPos` with room for the near plane: no solid (the ground under
  // an upward look, a ceiling, a wall the hero's focus rays pass beside) is crossed.
  // The pull-in asks this besides the two view tests, so the camera never ends below
  // the floor and shows its underside.
  bool ClearOfSolids(engine::Vec3 pivot, engine::Vec3 checkPos) const;
  // How far the pivot in use still is from `finalPivotOffset`.
  float getCurrentPivotMagnitude(engine::Vec3 finalPivotOffset) const;

  engine::Camera* camera() const;

 private:
  // At most this many view tests pull the camera in from a far offset.
  static constexpr float kMaxPullInSteps = 40;
  // Room kept between the camera and a solid behind it along the pivot's ray, metres.
  static constexpr float kNearClearance = 0.3f;
  bool blocks(const engine::GameObject& hit, bool cameraCounts) const;
  void holdMouseWhileDragging(engine::Input& input, bool keyboardMode);
  bool holdingMouse_ = false;
  uint32_t solidsMask_ = ~0u;  // what the pivot's ray meets: not characters, not shots
  bool refuseNonFinite(const char* op, engine::Vec3 v) const;
  // Switches the hero's shown renderers off (remembering which) or those back on.
  void hideHero(engine::GameObject& hero, bool hide);
  float giantBlend_ = 0;  // 0 small .. 1 giant
  // How far the camera rises over the giant at depth `z` of `wantedZ`: nothing at full
  // depth, `giantRise` pulled all the way in.
  float riseAt(float z, float wantedZ) const;
  float smoothRise_ = 0;
  static constexpr float kMaxRiseLook = 40;
  static constexpr int kSearchStride = 3;
  int searchWait_ = 0;  // frames the last pull-in depth is kept for yet
  float foundZ_ = 0;    // the depth the last search found
  std::vector<engine::Ref<engine::MeshRenderer>> hidden_;
};

// Circles its object around the target's first-frame position, about the world
// vertical, at 20 × speedMove degrees a second of game time.
class MovementCamera : public engine::Component {
  IH_COMPONENT(MovementCamera)
 public:
  engine::Ref<engine::GameObject> target;
  float speedMove = 1;
  engine::Vec3 point{0};

  void onStart() override;
  void update() override;
};

}  // namespace game::hero
