#pragma once
// The animation module's front door.
//
//   engine::anim::registerTypes(engine::TypeRegistry::global());   // once per process
//   engine::anim::install(world);          // before the first scene loads
//
// registerTypes adds the components Animator and Figure. install adds the animation
// system to the world (animate phase: every enabled Animator, in the order they were
// enabled; those enabled before install join it then) and the asset loaders for
// "AnimatorController" (content/animators/*.controller), "AnimationClips"
// (content/animators/*.clips) and "Avatar" (content/figures/*.figure).
// The loaders are global, like the asset library: they read the content folder of the
// world installed last.
//
// Root motion goes to the world's RootMotionSink service when one is set, so a physics
// binding can move bodies without this module knowing about physics:
//
//   class BodyMotion : public engine::anim::RootMotionSink {
//     bool move(GameObject& o, Vec3 delta, Quat turn, float dt) override {
//       auto* rb = o.getComponent<Rigidbody>();
//       if (!rb) return false;                      // the animator moves the transform
//       Vec3 v = rb->velocity();
//       rb->setVelocity({delta.x / dt, v.y, delta.z / dt});
//       rb->moveRotation(turn * rb->rotation());
//       return true;
//     }
//   };
//   world.setService<engine::anim::RootMotionSink>(&bodyMotion);
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine::anim {

class Animator;

// Takes an animator's root motion for one frame: `delta` (world metres) and `turn`
// (a world rotation about up) over `dt` seconds. False leaves it to the animator, which
// then moves the transform.
class RootMotionSink {
 public:
  virtual ~RootMotionSink() = default;
  virtual bool move(GameObject& object, Vec3 delta, Quat turn, float dt) = 0;
};

// Posing a figure (sampling and blending its clips, writing every joint) is most of an
// animator's cost, and mostly only pictures read a pose. With a focus set (the player's
// character) and while nothing is drawn every frame, a figure is posed every frame only
// if it is within the full-rate radius of the focus and carries something on a joint
// (a hit box, a cape: Figure::carriesThings); the others every kFarStride-th frame.
// States, events and root motion still run every frame, and every pose left behind is
// brought up to date before a picture (so a window, which draws every frame, poses
// everyone every frame). Without a focus all pose every frame.
class AnimationSystem : public System {
 public:
  // Room for this many animators before the list grows (the steady frame never does).
  static constexpr size_t kReserve = 512;
  static constexpr unsigned kFarStride = 3;
  AnimationSystem();
  void animate(World& world, float dt) override;
  void beforePicture(World& world) override;
  void add(Animator& a);
  void remove(Animator& a);
  size_t animatorCount() const { return animators_.size(); }
  // Figures carrying things within `fullRateRadius` metres of `focus` are posed every
  // frame (hit boxes on their limbs matter there). Empty: everyone is.
  void setFocus(Ref<GameObject> focus, float fullRateRadius);
  const GameObject* focus() const { return focus_.get(); }

 private:
  std::vector<Ref<Animator>> animators_;
  Ref<GameObject> focus_;
  float fullRateRadius_ = 0;
  unsigned frame_ = 0;
};

void registerTypes(TypeRegistry& registry);
// Adds the system (once per world) and points the loaders at the world's content.
AnimationSystem& install(World& world);
// Takes the system out of the world again.
void uninstall(World& world);

}  // namespace engine::anim
