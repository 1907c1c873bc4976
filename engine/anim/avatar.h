#pragma once
// Avatars: what a jointed figure looks like and how its skeleton is laid out. One file
// per body, content/figures/NAME.figure, loaded by name as the asset type "Avatar". A
// Figure component builds the body from it; an Animator's avatar says which body the
// controller drives.
//
//   # The hero's small form.
//   scale 1                          # multiplies every length below
//   colour suit #1f4fd0              # named colours for the parts
//   joint pelvis   0 0.95 0          # offset from the parent joint, metres; limb names
//   joint spine    0 0.1 0           # without a side give the right side (+x), the
//   joint upperArm 0.2 0.42 0        # left one is its mirror. Every joint needs one.
//   part spine cube 0.38 0.44 0.22 at 0 0.22 0 colour suit
//   part head sphere 0.24 0.27 0.25 at 0 0.13 0 colour #d8a27a name "face"
//   part upperArm capsule 0.11 0.3 0.11 at 0 -0.15 0 colour suit
//   motion 1.1                       # root-motion factor (default: pelvis height / 0.95)
//
// A part: `part JOINT MESH X Y Z` (the extent in metres of a "cube", "sphere", "capsule",
// "cylinder", "plane" or "quad"), then any of `at X Y Z` (centre, from the joint),
// `turn X Y Z` (Euler degrees), `colour NAME|#rrggbb`, `material NAME`, `noshadow`,
// `name N`. A malformed file fails with one message "file:line: field: what".
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/core/reflect.h"

namespace engine::anim {

struct AvatarPart {
  Joint joint = Joint::Pelvis;
  std::string name;      // object name is "mesh:" + name
  std::string mesh;      // primitive name
  Vec3 size{1};          // extent in metres (scale applied)
  Vec3 position{0};      // from the joint (scale applied)
  Vec3 rotation{0};      // Euler degrees
  Color color;
  std::string material;
  bool castShadows = true;
};

class Avatar : public Asset {
 public:
  static constexpr const char* kAssetType = "Avatar";
  std::array<Vec3, kJointCount> offsets{};  // from the parent joint (scale applied)
  std::vector<AvatarPart> parts;
  float scale = 1;
  float motionScale = 1;  // root motion is multiplied by this
  // Height of the top of the highest part above the figure's root, metres.
  float height() const;
};

// The object scale that gives a primitive mesh the extent `size`.
Vec3 meshScaleFor(const std::string& mesh, Vec3 size);

bool parseAvatar(const std::string& text, const std::string& file, Avatar& out, std::string& error);
// Loads content/figures/NAME.figure.
std::shared_ptr<Avatar> loadAvatar(const std::string& contentDir, const std::string& name, std::string& error);

}  // namespace engine::anim
