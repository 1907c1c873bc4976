/*
 * While `aim` is set, update asks the manager for control each frame; once this behaviour holds
 * it, the manager's fixed step calls LocalFixedUpdate, which sets the camera offsets and turns the
 * body. Letting go of aim resets the camera and returns control to the default behaviour. The
 * crosshair goes by the camera's pivot, not by `aim`.
 */
#include "game/hero/aim_behaviour.h"

#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/hero/orbit_camera.h"

namespace game::hero {

using engine::Vec2;
using engine::Vec3;

void AimBehaviour::describe(engine::TypeBuilder<AimBehaviour>& t) {
  describeGeneric(t);
  t.field("crosshair", &AimBehaviour::crosshair, engine::ui::spriteNames())
      .field("crosshairSize", &AimBehaviour::crosshairSize)
      .field("aimTurnSmoothing", &AimBehaviour::aimTurnSmoothing)
      .field("aimPivotOffset", &AimBehaviour::aimPivotOffset)
      .field("aimCamOffset", &AimBehaviour::aimCamOffset)
      .field("aimBool", &AimBehaviour::aimBool)
      .field("aim", &AimBehaviour::aim)
      .op("aimbtdown", &AimBehaviour::aimbtdown)
      .op("aimbtup", &AimBehaviour::aimbtup);
}

void AimBehaviour::onStart() {
  aimBool = engine::anim::Animator::idOf("Aim");
  // The manager runs LocalFixedUpdate and asks about sprinting only for subscribed behaviours.
  if (BasicBehaviour* m = behaviourManager.get()) m->SubscribeBehaviour(this);
}

void AimBehaviour::update() {
  BasicBehaviour* m = behaviourManager.get();
  if (!m) return;
  const auto* input = world().service<engine::Input>();
  // In touch mode `aim` keeps what the buttons last set.
  if (!BasicBehaviour::Touch_controlls && input) aim = input->button("Aim");
  if (aim) {
    // Control is taken only from the default behaviour, so asking every frame gets it once another
    // holder lets go.
    m->RegisterBehaviour(behaviourCode);
  } else if (m->IsCurrentBehaviour(behaviourCode)) {
    if (ThirdPersonOrbitCam* cam = camScript.get()) {
      cam->ResetTargetOffsets();
      cam->ResetMaxVerticalAngle();
    }
    m->UnregisterBehaviour(behaviourCode);
  }
  canSprint = !aim;
  if (aim && input && input->buttonDown("Fire3")) aimCamOffset.x = -aimCamOffset.x;  // the other shoulder
  if (engine::anim::Animator* a = anim.get()) a->setBool(aimBool, aim);
}

void AimBehaviour::LocalFixedUpdate() {
  if (ThirdPersonOrbitCam* cam = camScript.get()) cam->SetTargetOffsets(aimPivotOffset, aimCamOffset);
  Vec3 forward = viewForward();
  // Flattened so that looking up or down does not tilt the body.
  forward.y = 0;
  if (glm::length2(forward) < 1e-12f) return;
  forward = glm::normalize(forward);
  // At a fixed step of 0.02 s, a smoothing of 15 covers 0.3 of the remaining turn per step.
  turnBodyToward(forward, aimTurnSmoothing);
  if (BasicBehaviour* m = behaviourManager.get()) m->SetLastDirection(forward);
}

Vec2 AimBehaviour::crosshairCorner(Vec2 screen, int size) {
  // Screen halves in whole pixels, as the crosshair is drawn pixel for pixel.
  int halfW = int(screen.x) / 2, halfH = int(screen.y) / 2;
  // A 1920x1080 screen with size 32 gives (944, 524).
  return Vec2(float(halfW - size / 2), float(halfH - size / 2));
}

void AimBehaviour::onGui() {
  const ThirdPersonOrbitCam* cam = camScript.get();
  auto* draw = world().service<engine::Draw2D>();
  if (!cam || !draw || crosshairSize <= 0) return;
  if (cam->getCurrentPivotMagnitude(aimPivotOffset) >= 0.05f) return;
  // The texture is kept with the Draw2D that made it; a different one gets its own.
  if (!texture_ || textureOwner_ != draw) {
    std::vector<uint8_t> alpha, rgba;
    engine::ui::rasterizeSprite(crosshair, crosshairSize, alpha);
    // Every pixel starts white and opaque; the shape then goes into alpha alone.
    rgba.resize(alpha.size() * 4, 255);
    for (size_t i = 0; i < alpha.size(); ++i) rgba[i * 4 + 3] = alpha[i];
    texture_ = draw->createTexture(crosshairSize, crosshairSize, rgba.data());
    textureOwner_ = draw;
  }
  Vec2 corner = crosshairCorner(draw->screenSize(), crosshairSize);
  draw->quad(corner, corner + Vec2(float(crosshairSize)), {0, 0}, {1, 1}, engine::Color{}, texture_);
}

}  // namespace game::hero
