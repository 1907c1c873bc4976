#pragma once
// Root motion through physics bodies: the RootMotionSink (anim.h) that moves an
// animated object with a Rigidbody through its body instead of its transform. It is its
// own library, ih_anim_physics, so that the animation module does not depend on physics.
//
//   engine::anim::BodyMotion bodyMotion;                   // lives as long as the world
//   world.setService<engine::anim::RootMotionSink>(&bodyMotion);
//
// A dynamic body takes the move as its horizontal velocity (delta / dt); its vertical
// velocity stays with gravity and jumps. A kinematic body is swept there (movePosition).
// A turn goes through moveRotation, and only a turn that is not zero, so that a rotation
// the game's own physics steps asked for is not replaced. Objects without a body are
// left to the animator, which moves their transform.
#include "engine/anim/anim.h"

namespace engine::anim {

class BodyMotion : public RootMotionSink {
 public:
  bool move(GameObject& object, Vec3 delta, Quat turn, float dt) override;
};

}  // namespace engine::anim
