/*
 * Adds the mission flow's component types to the type registry handed in, in one call.
 */
#include "game/mission/mission.h"

#include "game/mission/extra_time_offer.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/guide_to_guards.h"
#include "game/mission/level_intro.h"
#include "game/mission/mission_setup.h"
#include "game/mission/objectives.h"
#include "game/mission/target_pod.h"
#include "game/mission/time_controller.h"

namespace game::mission {

// A new mission component needs its own line here as well as its describe(). HealthManager, which
// the mission set-up looks up by name in the global registry, is not added here.
void registerTypes(engine::TypeRegistry& registry) {
  registry.add<GameManager_ZI3>();
  registry.add<GameDialogs_ZI3>();
  registry.add<TimeController_ZI3>();
  registry.add<ExtraTimeOffer>();
  registry.add<AssociatedObject>();
  registry.add<Objective>();
  registry.add<Level>();
  registry.add<ObjectiveHandler_ZI3>();
  registry.add<TargetPod>();
  registry.add<LevelIntro>();
  registry.add<ActivateAfter>();
  registry.add<MissionController_ZI3>();
  registry.add<Vavarez_Controler>();
  registry.add<Spawner>();
  registry.add<TriggerCall>();
  registry.add<CallOnEnable>();
  registry.add<GuideToGuards>();
}

}  // namespace game::mission
