/*
 * Turns movement input into a heading, a speed class for the animator and jumps. update() runs per
 * frame and only records what the keys ask for in `run` and `jump`; the manager calls
 * LocalFixedUpdate, which acts on those requests together with its own stick values. Within a step
 * the speed is chosen before the jump is handled, because the jump looks at it.
 */
#include "game/hero/move_behaviour.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/hero/orbit_camera.h"

namespace game::hero {

using engine::Vec3;

void MoveBehaviour::describe(engine::TypeBuilder<MoveBehaviour>& t) {
  describeGeneric(t);
  t.field("walkSpeed", &MoveBehaviour::walkSpeed)
      .field("runSpeed", &MoveBehaviour::runSpeed)
      .field("sprintSpeed", &MoveBehaviour::sprintSpeed)
      .field("keyWalkShare", &MoveBehaviour::keyWalkShare)
      .field("speedDampTime", &MoveBehaviour::speedDampTime)
      .field("jumpHeight", &MoveBehaviour::jumpHeight)
      .field("speed", &MoveBehaviour::speed)
      .field("jumpBool", &MoveBehaviour::jumpBool)
      .field("groundedBool", &MoveBehaviour::groundedBool)
      .field("run", &MoveBehaviour::run)
      .field("jump", &MoveBehaviour::jump)
      .field("aimTurnSmoothing", &MoveBehaviour::aimTurnSmoothing)
      .op("onjumpbt", &MoveBehaviour::onjumpbt)
      .op("onrunbtdown", &MoveBehaviour::onrunbtdown)
      .op("onrunbtup", &MoveBehaviour::onrunbtup);
}

void MoveBehaviour::onStart() {
  jumpBool = engine::anim::Animator::idOf("Jump");
  groundedBool = engine::anim::Animator::idOf("Grounded");
  // Gravity is restored only while this parameter is true, so it starts true rather than waiting
  // for a first ground test.
  if (auto* a = anim.get()) a->setBool(groundedBool, true);
  if (BasicBehaviour* m = behaviourManager.get()) {
    m->SubscribeBehaviour(this);
    m->RegisterDefaultBehaviour(behaviourCode);
  }
}

void MoveBehaviour::update() {
  const BasicBehaviour* m = behaviourManager.get();
  keys = m && !BasicBehaviour::Touch_controlls;
  if (!keys) return;  // touch: the buttons call in
  if (const auto* input = world().service<engine::Input>()) {
    run = input->button("Run");
    // Only ever set here, not assigned: the key reports its press for one frame, and a physics
    // step may come later. JumpManagement clears it.
    if (input->buttonDown("Jump")) jump = true;
  }
}

void MoveBehaviour::LocalFixedUpdate() {
  const BasicBehaviour* m = behaviourManager.get();
  if (!m) return;
  MovementManagement(m->GetH(), m->GetV(), run);
  JumpManagement();
}

void MoveBehaviour::MovementManagement(float horizontal, float vertical, bool running) {
  engine::anim::Animator* a = anim.get();
  engine::Rigidbody* body = rbody.get();
  // Flight switches gravity off; this brings it back once the hero is on the ground.
  if (a && body && a->getBool(groundedBool)) body->useGravity = true;
  Rotating(horizontal, vertical);
  const BasicBehaviour* m = behaviourManager.get();
  // The first match wins, so sprinting beats running. With the default figures a held key walks at
  // max(0.15, 0.6 × 1) = 0.6 and the stick at 0.15.
  if (!m->IsMoving()) speed = 0;
  else if (m->isSprinting()) speed = sprintSpeed;
  else if (running) speed = runSpeed;
  else speed = keys ? std::max(walkSpeed, keyWalkShare * runSpeed) : walkSpeed;
  if (a) a->setFloat(speedFloat, speed, speedDampTime, world().time().fixedDeltaTime());
}

void MoveBehaviour::JumpManagement() {
  engine::anim::Animator* a = anim.get();
  engine::Rigidbody* body = rbody.get();
  if (!a) return;
  // Ending a jump comes before starting one and drops the request too, so the same press cannot
  // start a second jump. During the rise `jump` stays set, and the "Jump" parameter keeps the
  // impulse from repeating.
  if (a->getBool(jumpBool) && body && body->velocity().y < 0) {
    jump = false;
    a->setBool(jumpBool, false);
  }
  if (jump && !a->getBool(jumpBool) && IsGrounded()) {
    a->setBool(jumpBool, true);
    // The mass cancels out: with jumpHeight 1 a body of mass 70 gets an impulse of 700, which is
    // 10 units a second upward, as for any other mass.
    if (speed > 0 && body) body->addForce(Vec3(0, jumpHeight * body->mass * 10, 0), engine::ForceMode::Impulse);
  }
}

Vec3 MoveBehaviour::Rotating(float horizontal, float vertical) {
  Vec3 forward = viewForward();
  forward.y = 0;
  if (glm::length2(forward) < 1e-12f) return Vec3(0);  // looking straight down or up
  forward = glm::normalize(forward);
  // Keys steer as they read: S walks back toward the camera, A and D to the sides. Only
  // the view's heading, a key walked forward whichever was pressed, and S pushed a hero
  // deeper into the corner he wanted out of. The stick keeps picking the speed alone.
  if (keys && (std::abs(horizontal) > 0.1f || std::abs(vertical) > 0.1f)) {
    // The view's heading turned a quarter to the right: facing (0, 0, 1) gives (1, 0, 0). D then
    // leads along +X and S along -Z.
    const Vec3 right(forward.z, 0, -forward.x);
    const Vec3 way = forward * vertical + right * horizontal;
    if (glm::length2(way) > 1e-6f) forward = glm::normalize(way);
  }
  turnBodyToward(forward, aimTurnSmoothing);
  if (BasicBehaviour* m = behaviourManager.get()) m->SetLastDirection(forward);
  return forward;
}

// A touch press in the air is dropped, while a key press is recorded at once and meets the ground
// test in JumpManagement.
void MoveBehaviour::onjumpbt() {
  if (IsGrounded()) jump = true;
}

}  // namespace game::hero
