/*
 * Matches the active flags of a list of objects to one static input-mode flag, frame by frame.
 */
#include "game/hero/touch_controls.h"

#include "game/hero/behaviour_manager.h"

namespace game::hero {

void TouchOnlyControls::describe(engine::TypeBuilder<TouchOnlyControls>& t) {
  t.field("controls", &TouchOnlyControls::controls);
}

void TouchOnlyControls::update() {
  const bool shown = BasicBehaviour::Touch_controlls;
  // Unset entries are skipped, and setActive runs only when the flag differs.
  for (const auto& ref : controls)
    if (engine::GameObject* o = ref.get(); o && o->activeSelf() != shown) o->setActive(shown);
}

}  // namespace game::hero
