/*
 * Holds the joint table and the arithmetic on poses. Names and parents are found by joint index,
 * the same index that orders a pose's rotations and numbers the mask bits. Both blends work joint
 * by joint through nlerpShortest and read an element before writing it, which is what lets the
 * output be one of the inputs.
 */
#include "engine/anim/skeleton.h"

namespace engine::anim {
namespace {
struct JointInfo {
  const char* name;
  Joint parent;
};
// Rows must stay in the order of the Joint enum, since an index is cast straight to a Joint and
// back. Each parent also stands before its children, which Figure::build() relies on.
constexpr std::array<JointInfo, kJointCount> kJoints = {{
    {"pelvis", Joint::Pelvis},
    {"spine", Joint::Pelvis},
    {"head", Joint::Spine},
    {"upperArmL", Joint::Spine},
    {"lowerArmL", Joint::UpperArmL},
    {"handL", Joint::LowerArmL},
    {"upperArmR", Joint::Spine},
    {"lowerArmR", Joint::UpperArmR},
    {"handR", Joint::LowerArmR},
    {"upperLegL", Joint::Pelvis},
    {"lowerLegL", Joint::UpperLegL},
    {"footL", Joint::LowerLegL},
    {"upperLegR", Joint::Pelvis},
    {"lowerLegR", Joint::UpperLegR},
    {"footR", Joint::LowerLegR},
}};
}  // namespace

const char* jointName(Joint j) { return kJoints[index(j)].name; }
Joint jointParent(Joint j) { return kJoints[index(j)].parent; }

bool jointFromName(std::string_view name, Joint& out) {
  for (size_t i = 0; i < kJointCount; ++i)
    if (name == kJoints[i].name) {
      out = static_cast<Joint>(i);
      return true;
    }
  return false;
}

int jointsFromName(std::string_view name, std::array<Joint, 2>& out) {
  Joint j;
  if (jointFromName(name, j)) {
    out[0] = j;
    return 1;
  }
  // A side-less limb name: try it with the right suffix.
  if (name.empty() || name.size() > 30) return 0;
  // At most 30 characters plus the suffix make 31, which fits; the view carries its length, so no
  // terminator is needed.
  char buf[32];
  name.copy(buf, name.size());
  buf[name.size()] = 'R';
  // "foot" becomes "footR", giving FootR and then its mirror FootL. Names that already match a
  // joint, such as "spine" or "footL", returned above with one.
  if (!jointFromName(std::string_view(buf, name.size() + 1), j)) return 0;
  out[0] = j;
  out[1] = mirrorJoint(j);
  return 2;
}

Joint mirrorJoint(Joint j) {
  switch (j) {
    case Joint::UpperArmL: return Joint::UpperArmR;
    case Joint::LowerArmL: return Joint::LowerArmR;
    case Joint::HandL: return Joint::HandR;
    case Joint::UpperArmR: return Joint::UpperArmL;
    case Joint::LowerArmR: return Joint::LowerArmL;
    case Joint::HandR: return Joint::HandL;
    case Joint::UpperLegL: return Joint::UpperLegR;
    case Joint::LowerLegL: return Joint::LowerLegR;
    case Joint::FootL: return Joint::FootR;
    case Joint::UpperLegR: return Joint::UpperLegL;
    case Joint::LowerLegR: return Joint::LowerLegL;
    case Joint::FootR: return Joint::FootL;
    // Pelvis, spine and head lie on the centre line.
    default: return j;
  }
}

// Reflecting across x = 0 keeps the x component of the rotation axis and flips y and z;
// a reflection also reverses the sense of rotation, so the quaternion becomes (w, x, -y, -z).
Quat mirrorRotation(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
Vec3 mirrorOffset(Vec3 v) { return {-v.x, v.y, v.z}; }

Quat nlerpShortest(const Quat& a, const Quat& b, float t) {
  // q and -q are the same rotation; a negative dot product means b is written on the far side, so
  // its sign is flipped to take the short way round.
  Quat bb = glm::dot(a, b) < 0 ? -b : b;
  Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
  // A straight blend falls inside the unit sphere: halfway between rotations 90 degrees apart the
  // length is about 0.92.
  return glm::normalize(r);
}

void blendPose(const Pose& a, const Pose& b, float t, Pose& out) {
  for (size_t i = 0; i < kJointCount; ++i) out.rotation[i] = nlerpShortest(a.rotation[i], b.rotation[i], t);
  out.pelvisOffset = a.pelvisOffset + (b.pelvisOffset - a.pelvisOffset) * t;
}

// Joints outside the mask are copied from a, so out is always complete. Bit 0, the pelvis, also
// decides the offset: mask 0b110 blends spine and head and keeps a's offset.
void blendPoseMasked(const Pose& a, const Pose& b, float t, uint32_t mask, Pose& out) {
  for (size_t i = 0; i < kJointCount; ++i)
    out.rotation[i] = (mask & (1u << i)) ? nlerpShortest(a.rotation[i], b.rotation[i], t) : a.rotation[i];
  out.pelvisOffset = (mask & 1u) ? a.pelvisOffset + (b.pelvisOffset - a.pelvisOffset) * t : a.pelvisOffset;
}

}  // namespace engine::anim
