#pragma once
// Figure: a jointed body built from an avatar under the object it sits on.
//
// The body is a hierarchy of joint objects named after the joints ("pelvis", "spine",
// "handR", ...; skeleton.h), each carrying its parts as children named "mesh:<part>"
// with a MeshRenderer (when the render module's types are registered). It is built at
// the figure's first frame, or by the first Animator that drives it, or by build().
//
// A scene may declare joint objects itself, as direct children of the figure's object,
// to hang things on a joint that other objects refer to (a hit box on "handR"): the
// build adopts them into the skeleton in place of new ones. A copy of a built figure
// (World::instantiate) finds its joints again instead of building a second body.
//
//   object "simplebody"
//     component Figure
//       avatar = "simplebody"
//     end
//     object "handR"
//       object "RightHand" tag="Hit" ... end
//     end
//   end
#include <array>

#include "engine/anim/avatar.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class GameObject;
}

namespace engine::anim {

class Figure : public Component {
  IH_COMPONENT(Figure)
 public:
  AssetRef<Avatar> avatar;

  // Makes (or finds) the joint objects and parts; true when the figure has its joints.
  // Without an avatar nothing is built (one log line).
  bool build();
  bool built() const { return built_; }
  // A joint object's transform, or nullptr before the build (or once it is destroyed).
  Transform* joint(Joint j) const;
  GameObject* jointObject(Joint j) const;
  // Puts the figure in `pose` (rotations relative to the rest pose).
  void applyPose(const Pose& pose);
  // Back to the rest pose.
  void resetPose();
  // Something other than the figure's own joints and parts hangs on a joint (a hit box,
  // a cape): then more than pictures read the pose.
  bool carriesThings() const;

  void onStart() override;

 private:
  std::array<Ref<GameObject>, kJointCount> joints_;
  bool built_ = false;
  bool reported_ = false;  // "no avatar" said once
  mutable bool carries_ = false;
  mutable uint64_t carriesVersion_ = ~uint64_t(0);  // the hierarchy version carries_ was found at
};

}  // namespace engine::anim
