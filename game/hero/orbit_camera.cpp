/*
 * Keeps a camera rig orbiting the hero and pulls it in when something blocks the view. Each
 * lateUpdate goes from input to angles, from angles and target offsets to a wanted place, then
 * through ray tests to a depth that is clear, and finally smooths the offsets and places the rig.
 * Behaviours steer it only by changing targets, which the smoothed values approach over the
 * following frames. A second, independent component circles a fixed point.
 */
#include "game/hero/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/ui_system.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/transform_manager.h"

namespace game::hero {

using engine::Quat;
using engine::Vec3;

namespace {

// The clamp matters on long frames: a factor of 10 × 0.2 s = 2 lands on `b` instead of
// overshooting it by the whole gap.
Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * engine::clamp01(t); }

}  // namespace

void ThirdPersonOrbitCam::describe(engine::TypeBuilder<ThirdPersonOrbitCam>& t) {
  t.field("player", &ThirdPersonOrbitCam::player)
      .field("pivotOffset", &ThirdPersonOrbitCam::pivotOffset)
      .field("camOffset", &ThirdPersonOrbitCam::camOffset)
      .field("smooth", &ThirdPersonOrbitCam::smooth)
      .field("horizontalAimingSpeed", &ThirdPersonOrbitCam::horizontalAimingSpeed)
      .field("verticalAimingSpeed", &ThirdPersonOrbitCam::verticalAimingSpeed)
      .field("lookSensitivity", &ThirdPersonOrbitCam::lookSensitivity)
      .field("invertLook", &ThirdPersonOrbitCam::invertLook)
      .field("maxVerticalAngle", &ThirdPersonOrbitCam::maxVerticalAngle)
      .field("minVerticalAngle", &ThirdPersonOrbitCam::minVerticalAngle)
      .field("Axis_X", &ThirdPersonOrbitCam::Axis_X)
      .field("Axis_Y", &ThirdPersonOrbitCam::Axis_Y)
      .field("angleH", &ThirdPersonOrbitCam::angleH)
      .field("angleV", &ThirdPersonOrbitCam::angleV)
      .field("cam", &ThirdPersonOrbitCam::cam)
      .field("relCameraPos", &ThirdPersonOrbitCam::relCameraPos)
      .field("relCameraPosMag", &ThirdPersonOrbitCam::relCameraPosMag)
      .field("smoothPivotOffset", &ThirdPersonOrbitCam::smoothPivotOffset)
      .field("smoothCamOffset", &ThirdPersonOrbitCam::smoothCamOffset)
      .field("targetPivotOffset", &ThirdPersonOrbitCam::targetPivotOffset)
      .field("targetCamOffset", &ThirdPersonOrbitCam::targetCamOffset)
      .field("defaultFOV", &ThirdPersonOrbitCam::defaultFOV)
      .field("targetFOV", &ThirdPersonOrbitCam::targetFOV)
      .field("targetMaxVerticalAngle", &ThirdPersonOrbitCam::targetMaxVerticalAngle)
      .field("giantZoom", &ThirdPersonOrbitCam::giantZoom)
      .field("giantShoulder", &ThirdPersonOrbitCam::giantShoulder)
      .field("giantRise", &ThirdPersonOrbitCam::giantRise)
      .field("hideWithin", &ThirdPersonOrbitCam::hideWithin)
      .op("ResetTargetOffsets", &ThirdPersonOrbitCam::ResetTargetOffsets)
      .op("SetYCamOffset", &ThirdPersonOrbitCam::SetYCamOffset)
      .op("SetZCamOffset", &ThirdPersonOrbitCam::SetZCamOffset)
      .op("SetFOV", &ThirdPersonOrbitCam::SetFOV)
      .op("ResetFOV", &ThirdPersonOrbitCam::ResetFOV)
      .op("SetMaxVerticalAngle", &ThirdPersonOrbitCam::SetMaxVerticalAngle)
      .op("ResetMaxVerticalAngle", &ThirdPersonOrbitCam::ResetMaxVerticalAngle);
}

// Looked up on each call and possibly null, so callers test the result.
engine::Camera* ThirdPersonOrbitCam::camera() const { return object().getComponentInChildren<engine::Camera>(true); }

void ThirdPersonOrbitCam::applySettings(const engine::Settings& settings) {
  // The present value is the fallback, so a missing setting keeps the scene's figure, though that
  // is also held to 0.1 to 4.
  lookSensitivity = std::clamp(settings.getFloat("controls.camera_sensitivity", lookSensitivity), 0.1f, 4.f);
  invertLook = settings.getBool("controls.invert_look", invertLook);
}

void ThirdPersonOrbitCam::onCreate() {
  applySettings(engine::Settings::global());
  cam = &object();
  engine::Transform& self = transform();
  if (engine::GameObject* hero = player.get()) {
    self.setPosition(hero->transform().position() + pivotOffset + camOffset);
    self.setRotation(engine::quatIdentity());
    relCameraPos = self.position() - hero->transform().position();
  } else {
    relCameraPos = pivotOffset + camOffset;
  }
  // The ray length used by ViewingPosCheck, half a unit short of the full offset: an offset of (0,
  // 1, -3) has length 3.16 and gives 2.66.
  relCameraPosMag = glm::length(relCameraPos) - 0.5f;
  solidsMask_ = engine::kDefaultRaycastMask &
                ~engine::Layers::global().mask({"Head", "Body", "Player", "Enemy", "Projectiles"});
  // Smoothed and target values start equal, so the first frames show no glide into place.
  smoothPivotOffset = targetPivotOffset = pivotOffset;
  smoothCamOffset = targetCamOffset = camOffset;
  engine::Camera* c = camera();
  defaultFOV = c ? c->fieldOfView : defaultFOV;
  targetFOV = defaultFOV;
  targetMaxVerticalAngle = maxVerticalAngle;
}

void ThirdPersonOrbitCam::lateUpdate() {
  engine::GameObject* hero = player.get();
  if (!hero) return;
  const float dt = world().time().deltaTime();

  float x = 0, y = 0;
  if (auto* input = world().service<engine::Input>()) {
    // Called in touch mode too, so that a mouse hold begun with the keyboard is released when the
    // mode changes.
    holdMouseWhileDragging(*input, !BasicBehaviour::Touch_controlls);
    if (BasicBehaviour::Touch_controlls) {
      x = input->axis(Axis_X);
      y = input->axis(Axis_Y);
    } else {
      x = input->axis("Mouse X");
      y = input->axis("Mouse Y");
    }
  }
  if (invertLook) y = -y;
  // Input is capped at 1, which makes the speed a true limit: at 400 and sensitivity 1 the view
  // turns at most 6.7 degrees in a 1/60 s frame, however fast the mouse moves. `angleH` is not
  // wrapped here and may grow beyond a full turn.
  angleH += std::clamp(x, -1.f, 1.f) * horizontalAimingSpeed * lookSensitivity * dt;
  angleV += std::clamp(y, -1.f, 1.f) * verticalAimingSpeed * lookSensitivity * dt;
  // std::clamp requires its lower bound not to exceed the upper one; the max keeps that true when
  // a behaviour asks for a limit below the minimum.
  angleV = std::clamp(angleV, minVerticalAngle, std::max(minVerticalAngle, targetMaxVerticalAngle));

  // The pivot turns with the heading alone and the camera's arm with heading and pitch, so looking
  // up or down does not tilt the point orbited.
  const Quat camYRotation = engine::quatAngleAxis(angleH, {0, 1, 0});
  const Quat aimRotation = engine::quatFromEuler({-angleV, angleH, 0});
  engine::Transform& self = transform();
  self.setRotation(aimRotation);

  // Closes a share `dt` of the remaining gap, about 1/60 per frame at 60 frames a second, so a new
  // field of view eases in over seconds.
  if (engine::Camera* c = camera()) c->fieldOfView = engine::lerp(c->fieldOfView, targetFOV, engine::clamp01(dt));

  // One blend from 0 to 1 drives zoom, shoulder and rise together, so the change of form moves
  // them in step. With a giantZoom of 3, a blend of 0.5 gives a zoom of 2.
  giantBlend_ += ((VuraTransformManager::isVura ? 1.f : 0.f) - giantBlend_) * engine::clamp01(smooth * 0.3f * dt);
  const float zoom = 1 + (giantZoom - 1) * giantBlend_;
  const Vec3 pivotWant = targetPivotOffset * zoom + Vec3(giantShoulder * giantBlend_, 0, 0);
  const Vec3 camWant = targetCamOffset * zoom;

  const Vec3 heroPos = hero->transform().position();
  const Vec3 baseTempPosition = heroPos + camYRotation * pivotWant;
  float z = camWant.z;
  // Where the camera stands is read by pictures (and silent headless sound) only: while
  // no frame is drawn, the pull-in is looked for every kSearchStride-th frame and the
  // depth found kept in between.
  const bool search = world().pictureLastFrame() || searchWait_ <= 0;
  // A kept depth is never farther out than what is wanted now: found at -5 with -3 wanted, it
  // becomes -3. A positive wanted depth skips both branches and is used as it is.
  if (z <= 0 && !search) {
    --searchWait_;
    z = std::max(foundZ_, camWant.z);
  } else if (z <= 0) {
    searchWait_ = kSearchStride - 1;
    // Toward the pivot by half units until the hero is seen both ways (or z passes 0).
    // The steps grow with the distance, so a far offset costs as few tries as a near one.
    const float step = std::max(0.5f, -z / kMaxPullInSteps);
    // From -3 in steps of 0.5 it tries -3, -2.5 and so on, and takes 0 without a test. From -0.7
    // it tries -0.7 and -0.2, then stops at 0.3, so the loop ends even if no place is clear.
    while (true) {
      Vec3 candidate = baseTempPosition + aimRotation * Vec3(camWant.x, camWant.y, z) + Vec3(0, riseAt(z, camWant.z), 0);
      if (z == 0 || (DoubleViewingPosCheck(candidate, std::abs(z)) && ClearOfSolids(baseTempPosition, candidate))) break;
      z += step;
      if (z > 0) break;
    }
    foundZ_ = z;
  }

  // Pulled in (a wall behind), the shoulder shrinks with the depth: at a metre from the
  // giant a full shoulder put him at the screen's edge.
  Vec3 pivotSettle = pivotWant;
  // The test also keeps the division away from a depth near zero. With -4 wanted and -2 found,
  // half the shoulder is taken off.
  if (camWant.z < -1e-3f) pivotSettle.x -= giantShoulder * giantBlend_ * (1 - engine::clamp01(z / camWant.z));
  smoothPivotOffset = lerp(smoothPivotOffset, pivotSettle, smooth * dt);
  smoothCamOffset = lerp(smoothCamOffset, Vec3(camWant.x, camWant.y, z), smooth * dt);
  smoothRise_ = engine::lerp(smoothRise_, riseAt(z, camWant.z), engine::clamp01(smooth * dt));
  // Only the offsets are smoothed; the hero's position enters directly, so the rig does not lag
  // behind him as he moves.
  const Vec3 at = heroPos + camYRotation * smoothPivotOffset + aimRotation * smoothCamOffset + Vec3(0, smoothRise_, 0);
  self.setPosition(at);
  if (smoothRise_ > 1e-3f) {
    // Risen, it looks down toward the pivot, at most kMaxRiseLook degrees more: his head
    // and shoulders at the foot of the view, the way ahead above them (looking straight
    // down at the pivot showed only his back and the floor).
    const float back = std::max(0.5f, std::abs(smoothCamOffset.z));
    // The floor of 0.5 on `back` keeps the angle moderate when the camera is almost over the
    // pivot: a rise of 1 gives 63 degrees before the cap. `angleV` is left alone, so the tilt does
    // not build up from frame to frame.
    const float look = std::min(glm::degrees(std::atan2(smoothRise_, back)), kMaxRiseLook);
    self.setRotation(engine::quatFromEuler({-angleV + look, angleH, 0}));
  }

  float top = heroPos.y + 2 * zoom;
  const bool inside = std::hypot(at.x - heroPos.x, at.z - heroPos.z) < hideWithin * zoom && at.y < top;
  // Called only on a change, so a hero who stays hidden is not walked again every frame.
  if (inside != heroHidden()) hideHero(*hero, inside);
}

// Grows with the share of depth lost: -4 wanted and -1 found gives three quarters of the full
// rise. The search adds the same rise to its candidates, so the place tested is the place aimed
// for.
float ThirdPersonOrbitCam::riseAt(float z, float wantedZ) const {
  if (wantedZ > -1e-3f || giantBlend_ <= 0) return 0;
  return giantRise * giantBlend_ * (1 - engine::clamp01(z / wantedZ));
}

// Only renderers that were enabled are switched off and remembered, so showing the hero again does
// not turn on parts that other code had disabled. References that no longer resolve are skipped.
void ThirdPersonOrbitCam::hideHero(engine::GameObject& hero, bool hide) {
  if (!hide) {
    for (auto& r : hidden_)
      if (engine::MeshRenderer* m = r.get()) m->setEnabled(true);
    hidden_.clear();
    return;
  }
  // The lambda takes itself as a parameter in order to recurse. An inactive object ends the walk
  // along its branch.
  auto visit = [&](auto& self, engine::GameObject& o) -> void {
    if (!o.activeSelf()) return;
    for (const auto& c : o.components())
      if (auto* m = dynamic_cast<engine::MeshRenderer*>(c.get()); m && m->enabled()) {
        m->setEnabled(false);
        hidden_.push_back(m);
      }
    for (engine::GameObject* ch : o.children()) self(self, *ch);
  };
  visit(visit, hero);
}

// Undoes what outlasts a frame, the hidden hero and the held mouse, since a disabled rig's
// lateUpdate would no longer do so.
void ThirdPersonOrbitCam::onDisable() {
  if (engine::GameObject* h = player.get(); h && heroHidden()) hideHero(*h, false);
  if (!holdingMouse_) return;
  holdingMouse_ = false;
  if (auto* input = world().service<engine::Input>()) input->holdMouse(false);
}

void ThirdPersonOrbitCam::holdMouseWhileDragging(engine::Input& input, bool keyboardMode) {
  const engine::Pointer* mouse = nullptr;
  for (const engine::Pointer& p : input.pointers())
    if (p.id == 0) mouse = &p;
  // An existing hold lasts while the button stays down in keyboard mode; a mode change or a
  // vanished pointer ends it as well. The return after a release means a new hold starts on a
  // later call at the earliest.
  if (holdingMouse_) {
    if (keyboardMode && mouse && mouse->down) return;
    holdingMouse_ = false;
    input.holdMouse(false);
    return;
  }
  if (!keyboardMode || !mouse || !mouse->pressedThisFrame || !mouse->down) return;
  auto* ui = world().service<engine::ui::UiSystem>();
  if (ui && ui->controlAt(mouse->position)) return;  // a button's press, not a drag
  holdingMouse_ = true;
  input.holdMouse(true);
}

// Adds a difference instead of assigning the heading, so turns accumulated in `angleH` are kept.
// The rotation is set at once for code that reads the view before the next lateUpdate. A NaN would
// remain in `angleH` for good, hence the early return.
void ThirdPersonOrbitCam::TurnTo(float headingDegrees) {
  if (!std::isfinite(headingDegrees)) return;
  angleH += engine::deltaAngle(angleH, headingDegrees);
  transform().setRotation(engine::quatFromEuler({-angleV, angleH, 0}));
}

// Returns true when the value must be dropped. A NaN let through would reach the smoothed offsets,
// which feed on their own last value and could not recover.
bool ThirdPersonOrbitCam::refuseNonFinite(const char* op, Vec3 v) const {
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return false;
  engine::logLine("ThirdPersonOrbitCam on '", object().path(), "': ", op, " ignores a value that is not a finite number");
  return true;
}

void ThirdPersonOrbitCam::SetTargetOffsets(Vec3 newPivotOffset, Vec3 newCamOffset) {
  // Both vectors are checked before either is stored, so a refused call leaves the old pair
  // intact.
  if (refuseNonFinite("SetTargetOffsets", newPivotOffset) || refuseNonFinite("SetTargetOffsets", newCamOffset)) return;
  targetPivotOffset = newPivotOffset;
  targetCamOffset = newCamOffset;
}

void ThirdPersonOrbitCam::SetYCamOffset(float y) {
  if (!refuseNonFinite("SetYCamOffset", Vec3(0, y, 0))) targetCamOffset.y = y;
}

void ThirdPersonOrbitCam::SetZCamOffset(float z) {
  if (!refuseNonFinite("SetZCamOffset", Vec3(0, 0, z))) targetCamOffset.z = z;
}

// Changes the targets only, so the camera glides back; field of view and pitch limit have their
// own resets.
void ThirdPersonOrbitCam::ResetTargetOffsets() {
  targetPivotOffset = pivotOffset;
  targetCamOffset = camOffset;
}

// Aims at half the capsule's height above the hero's position, or at the position itself when he
// has no capsule. The second test is skipped once the first fails.
bool ThirdPersonOrbitCam::DoubleViewingPosCheck(Vec3 checkPos, float offset) const {
  const engine::GameObject* hero = player.get();
  const auto* capsule = hero ? hero->getComponent<engine::CapsuleCollider>() : nullptr;
  float playerFocusHeight = capsule ? capsule->height() * 0.5f : 0;
  return ViewingPosCheck(checkPos, playerFocusHeight) && ReverseViewingPosCheck(checkPos, playerFocusHeight, offset);
}

bool ThirdPersonOrbitCam::blocks(const engine::GameObject& hit, bool cameraCounts) const {
  const engine::GameObject* hero = player.get();
  // The hero and everything attached to him never hide him from the camera. The rig itself is
  // excused only for the ray cast toward it.
  if (hero && (&hit == hero || hit.isDescendantOf(hero))) return false;
  if (cameraCounts && &hit == &object()) return false;
  return true;
}

bool ThirdPersonOrbitCam::ViewingPosCheck(Vec3 checkPos, float deltaPlayerHeight) const {
  const auto* physics = world().service<engine::PhysicsWorld>();
  const engine::GameObject* hero = player.get();
  if (!physics || !hero) return true;
  Vec3 target = hero->transform().position() + Vec3(0, deltaPlayerHeight, 0);
  engine::RaycastHit hit;
  // The length is fixed on creation, so an obstacle beyond it goes unnoticed here. If the hit
  // reported is a trigger or part of the hero, the view counts as clear.
  if (physics->raycast(checkPos, target - checkPos, relCameraPosMag, hit))
    if (!hit.collider->isTrigger() && blocks(hit.collider->object(), false)) return false;
  return true;
}

bool ThirdPersonOrbitCam::ReverseViewingPosCheck(Vec3 checkPos, float deltaPlayerHeight, float maxDistance) const {
  const auto* physics = world().service<engine::PhysicsWorld>();
  const engine::GameObject* hero = player.get();
  if (!physics || !hero) return true;
  Vec3 heroPos = hero->transform().position();
  Vec3 origin = heroPos + Vec3(0, deltaPlayerHeight, 0);
  engine::RaycastHit hit;
  // Reaches only as far as the depth being tried, for example 3 units at a z of -3, so things
  // behind the camera do not count.
  if (physics->raycast(origin, checkPos - heroPos, maxDistance, hit))
    if (!hit.collider->isTrigger() && blocks(hit.collider->object(), true)) return false;
  return true;
}

bool ThirdPersonOrbitCam::ClearOfSolids(Vec3 pivot, Vec3 checkPos) const {
  const auto* physics = world().service<engine::PhysicsWorld>();
  if (!physics) return true;
  const Vec3 along = checkPos - pivot;
  const float length = glm::length(along);
  // A camera on the pivot leaves no direction to cast along.
  if (length < 1e-4f) return true;
  // The pivot stands inside the hero's own hit boxes: characters and shots are left out
  // (a nearest hit on them would hide the floor behind), and triggers never block.
  return !physics->raycast(pivot, along, length + kNearClearance, solidsMask_, engine::TriggerHits::Ignore);
}

// Zero once the smoothed pivot has reached the given offset.
float ThirdPersonOrbitCam::getCurrentPivotMagnitude(Vec3 finalPivotOffset) const {
  return glm::length(finalPivotOffset - smoothPivotOffset);
}

// ---- MovementCamera ----

void MovementCamera::describe(engine::TypeBuilder<MovementCamera>& t) {
  t.field("target", &MovementCamera::target).field("speedMove", &MovementCamera::speedMove).field("point", &MovementCamera::point);
}

void MovementCamera::onStart() {
  // Read once at the start, so a target that moves later is not followed. Without a target the
  // value already in `point` stays the centre.
  if (engine::GameObject* o = target.get()) point = o->transform().position();
}

void MovementCamera::update() {
  // Scaled by game time, so the pace does not depend on the frame rate; a negative `speedMove`
  // reverses the circling.
  transform().rotateAround(point, {0, 1, 0}, 20 * speedMove * world().time().deltaTime());
}

}  // namespace game::hero
