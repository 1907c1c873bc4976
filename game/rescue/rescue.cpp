/*
 * Adds the component types of the rescue module to the registry the caller passes in; a component
 * new to the module needs its own line here to join them.
 */
#include "game/rescue/rescue.h"

#include "game/rescue/checkpoint.h"
#include "game/rescue/follow_camera.h"
#include "game/rescue/markers.h"
#include "game/rescue/rescue_controller.h"

namespace game::rescue {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<CheckPoint>();
  registry.add<DestinationPicker>();
  registry.add<Firechecker>();
  registry.add<Textshower>();
  registry.add<camracontrol>();
  registry.add<Playtutorial>();
  registry.add<ReachTrigger>();
  registry.add<SmoothFollow>();
  registry.add<RescueController>();
}

}  // namespace game::rescue
