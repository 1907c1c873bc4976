#pragma once
// The jointed figure every character shares: fifteen joints in a fixed tree, and poses
// (one local rotation per joint plus a pelvis offset) that clips produce and figures wear.
//
//   pelvis ─ spine ─ head
//              ├─ upperArmL ─ lowerArmL ─ handL      (left is -x)
//              └─ upperArmR ─ lowerArmR ─ handR      (right is +x)
//          ├─ upperLegL ─ lowerLegL ─ footL
//          └─ upperLegR ─ lowerLegR ─ footR
//
// The rest pose stands straight with the arms hanging at the sides. A pose rotation is
// relative to that rest pose, in the joint's parent frame, as Euler degrees of math.h:
//   x  swings a hanging limb backward (-90: an arm or leg raised straight ahead); bends
//      the spine and head forward; bends a knee (+) or an elbow (-); points a foot down (+)
//   y  twists about the vertical (+ turns forward toward +x)
//   z  raises a right limb sideways (+); the left side mirrors it (-)
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/math.h"

namespace engine::anim {

enum class Joint : uint8_t {
  Pelvis, Spine, Head,
  UpperArmL, LowerArmL, HandL,
  UpperArmR, LowerArmR, HandR,
  UpperLegL, LowerLegL, FootL,
  UpperLegR, LowerLegR, FootR,
};
inline constexpr size_t kJointCount = 15;

inline size_t index(Joint j) { return static_cast<size_t>(j); }
// "pelvis", "upperArmL", ... the names joint objects carry.
const char* jointName(Joint j);
// The parent joint; the pelvis is its own parent (it hangs from the figure's root).
Joint jointParent(Joint j);
bool jointFromName(std::string_view name, Joint& out);

// Limb names without a side ("upperArm", "foot") name both sides: the right side takes
// the values as written, the left side their mirror image. Returns how many joints
// `name` names (0 when none) and fills `out` with them, right side first.
int jointsFromName(std::string_view name, std::array<Joint, 2>& out);
// The left side's mirror of a right-side joint (and the reverse); spine joints are their own.
Joint mirrorJoint(Joint j);
// Mirrors a rotation across the body's centre plane (x = 0): Euler (x, y, z) → (x, -y, -z).
Quat mirrorRotation(const Quat& q);
Vec3 mirrorOffset(Vec3 v);

struct Pose {
  std::array<Quat, kJointCount> rotation;
  Vec3 pelvisOffset{0};  // metres, at the figure's reference size
  Pose() { rotation.fill(quatIdentity()); }
  void reset() {
    rotation.fill(quatIdentity());
    pelvisOffset = Vec3(0);
  }
};

// out = a blended toward b by t (0..1), joint by joint along the shortest arc. `out` may
// alias either input.
void blendPose(const Pose& a, const Pose& b, float t, Pose& out);
// Blends only the joints whose bit is set in `mask` (bit i = joint i).
void blendPoseMasked(const Pose& a, const Pose& b, float t, uint32_t mask, Pose& out);
// Shortest-arc normalised lerp; the blends above use it.
Quat nlerpShortest(const Quat& a, const Quat& b, float t);

inline constexpr uint32_t kAllJoints = (1u << kJointCount) - 1;

}  // namespace engine::anim
