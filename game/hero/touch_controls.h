#pragma once
// The on-screen movement controls (stick and drag area) write their virtual axes every
// frame while shown, and a fed virtual axis hides the keyboard and mouse behind it. So
// in keyboard mode (BasicBehaviour::Touch_controlls false) they must be hidden: this
// keeps each of `controls` active exactly while touch input is on. It only touches the
// controls' own active flags; hiding and showing their group stays with the dialogs.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::hero {

class TouchOnlyControls : public engine::Component {
  IH_COMPONENT(TouchOnlyControls)
 public:
  std::vector<engine::Ref<engine::GameObject>> controls;

  void update() override;
};

}  // namespace game::hero
