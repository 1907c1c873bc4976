#pragma once
// The guide arrow: turns its object every frame (after the others moved) so that its
// forward axis looks at the target, world up as up. With no target it keeps its last
// orientation. Mission set-up and the rescue sequences choose the target.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class TargetPod : public engine::Component {
  IH_COMPONENT(TargetPod)

 public:
  engine::Ref<engine::GameObject> arrowTarget;  // may start unset

  void setarowtarget(engine::GameObject* setarrow) { arrowTarget = setarrow; }
  void lateUpdate() override;
};

}  // namespace game
