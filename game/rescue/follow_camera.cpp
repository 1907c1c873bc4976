/*
 * Places a camera behind a target each frame from a small set of shot settings. The switch methods
 * and presets only write those settings; lateUpdate reads them and does the moving, so a new shot
 * takes effect at the next lateUpdate. The smoothing has no state of its own: it starts from the
 * camera's present transform.
 */
#include "game/rescue/follow_camera.h"

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace game::rescue {
using namespace engine;

int SmoothFollow::cameraSwitch = 0;

void SmoothFollow::describe(TypeBuilder<SmoothFollow>& t) {
  t.field("target", &SmoothFollow::target)
      .field("distance", &SmoothFollow::distance)
      .field("height", &SmoothFollow::height)
      .field("heightDamping", &SmoothFollow::heightDamping)
      .field("rotationDamping", &SmoothFollow::rotationDamping)
      .field("cameraSwitch", &SmoothFollow::cameraSwitch)
      .field("X", &SmoothFollow::X)
      .field("Y", &SmoothFollow::Y)
      .field("cameraSwitchView", &SmoothFollow::cameraSwitchView)
      .field("CivilianHelper", &SmoothFollow::CivilianHelper)
      .field("truck_camrotation", &SmoothFollow::truck_camrotation)
      .field("playercam", &SmoothFollow::playercam)
      .field("playercam1", &SmoothFollow::playercam1)
      .field("playercam2", &SmoothFollow::playercam2)
      .field("playercam3", &SmoothFollow::playercam3)
      .field("robbercam", &SmoothFollow::robbercam)
      .field("firecam", &SmoothFollow::firecam)
      .op("player_cams", &SmoothFollow::player_cams)
      .op("player_cams1", &SmoothFollow::player_cams1)
      .op("player_cams2", &SmoothFollow::player_cams2)
      .op("player_cams3", &SmoothFollow::player_cams3)
      .op("rober_cams", &SmoothFollow::rober_cams)
      .op("Truck_Cam_rotation", &SmoothFollow::Truck_Cam_rotation)
      .op("fire_Cam_rotation", &SmoothFollow::fire_Cam_rotation);
}

// Leaves both dampings alone, so the rates of the shot before carry over; CameraSwitch_damp sets
// them too. A null setcam stops the following.
void SmoothFollow::CameraSwitch(GameObject* setcam, float setdistance, float setheight) {
  target = setcam;
  distance = setdistance;
  height = setheight;
}

void SmoothFollow::CameraSwitch_damp(GameObject* setcam, float setdistance, float setheight, float setheighdamp,
                                     float setrotationdamp) {
  CameraSwitch(setcam, setdistance, setheight);
  heightDamping = setheighdamp;
  rotationDamping = setrotationdamp;
}

// A preset whose reference is unset clears the target, and lateUpdate then leaves the camera where
// it is.
void SmoothFollow::closeView(const Ref<GameObject>& on) { CameraSwitch_damp(on.get(), 9, 3, 1, 2); }
void SmoothFollow::wideTurn(const Ref<GameObject>& on) { CameraSwitch_damp(on.get(), 10, 3, 0.5f, 0.5f); }

void SmoothFollow::player_cams() { closeView(playercam); }
void SmoothFollow::player_cams1() { closeView(playercam1); }
void SmoothFollow::player_cams2() { closeView(playercam2); }
void SmoothFollow::player_cams3() { closeView(playercam3); }
void SmoothFollow::rober_cams() { closeView(robbercam); }
void SmoothFollow::Truck_Cam_rotation() { wideTurn(truck_camrotation); }
void SmoothFollow::fire_Cam_rotation() { wideTurn(firecam); }

void SmoothFollow::lateUpdate() {
  GameObject* on = target.get();
  if (!on) return;
  const float dt = world().time().deltaTime();
  const Transform& aim = on->transform();
  const Vec3 at = aim.position();
  // X turns the view around the target: with 180 the camera settles in front of it, looking back.
  const float wantedHeading = aim.eulerAngles().y + X;
  const float wantedHeight = at.y + height;

  Transform& self = transform();
  float heading = self.eulerAngles().y;
  float y = self.position().y;
  // Both factors are clamped to 1, so a long frame lands on the wanted values.
  heading += deltaAngle(heading, wantedHeading) * clamp01(rotationDamping * dt);
  // With heightDamping 2 and dt 0.02 this closes 4% of the gap: from 0 towards 5, y becomes 0.2.
  y = lerp(y, wantedHeight, heightDamping * dt);

  // Only heading and height are smoothed; a changed distance or target position counts in full at
  // once. The offset is horizontal, so p.y is still the target's height until the next line
  // replaces it.
  Vec3 p = at - (quatAngleAxis(heading, Vec3(0, 1, 0)) * Vec3(0, 0, 1)) * distance;
  p.y = y;
  self.setPosition(p);
  // Standing on the target (no distance, no height) leaves no direction to look along.
  if (glm::length(at - p) > 1e-5f) self.lookAt(at, Vec3(0, 1, 0));
}

}  // namespace game::rescue
