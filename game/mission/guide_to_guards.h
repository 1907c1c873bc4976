#pragma once
// GuideToGuards: while a fight is what the mission asks for, the guide arrow points at the
// nearest guard still on his feet, moving on to the next when he falls.
//
// Shown with the enemy group, it takes the arrow at once (from the gate it points at
// before the mission starts). After that it leads only when nothing else does: when the arrow has no target, its target is
// hidden, or its target is a guard (tag "Enemy"). A rescue destination or an objective's
// marker shown later takes the arrow back, and the guide keeps off it until that target
// is reached and hidden. Guards are the active "Enemy"-tagged objects under `group`
// (the mission's enemy group); a guard whose component holds a true bool "dead" (every
// guard kind keeps one) lies on the ground and is passed over.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

// A guard lying on the ground: every guard kind keeps a true bool "dead" on one of its
// components once beaten (the body stays, tagged "Enemy", until the mission ends).
bool guardIsDown(engine::GameObject& guard);

class GuideToGuards : public engine::Component {
  IH_COMPONENT(GuideToGuards)

 public:
  engine::Ref<engine::GameObject> pod;    // the guide arrow, with its TargetPod
  engine::Ref<engine::GameObject> from;   // distances from here (the hero)
  engine::Ref<engine::GameObject> group;  // the guards are under it

  void onEnable() override;
  void lateUpdate() override;

 private:
  void nearest(engine::GameObject& o, engine::Vec3 at, engine::GameObject*& best, float& bestDist) const;
};

}  // namespace game
