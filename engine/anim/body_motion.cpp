/*
 * Passes an animated object's move and turn to its physics body, or returns false having changed
 * nothing when there is no active body or no time has passed.
 */
#include "engine/anim/body_motion.h"

#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace engine::anim {

bool BodyMotion::move(GameObject& object, Vec3 delta, Quat turn, float dt) {
  auto* body = object.getComponent<Rigidbody>();
  if (!body || !body->isActiveAndEnabled() || dt <= 0) return false;
  if (body->isKinematic) {
    body->movePosition(body->position() + delta);
  } else {
    Vec3 v = body->velocity();
    body->setVelocity({delta.x / dt, v.y, delta.z / dt});
  }
  if (quatAngle(turn, quatIdentity()) > 1e-3f) body->moveRotation(turn * body->rotation());
  return true;
}

}  // namespace engine::anim
