#pragma once
// Mission flow: game manager, dialogs, countdown, objectives, guide arrow, the level
// intro and the per-mission set-up of the mission scene "M_GamePlay".
#include "engine/core/reflect.h"

namespace game::mission {

// GameManager_ZI3, GameDialogs_ZI3, TimeController_ZI3, ObjectiveHandler_ZI3, Level,
// Objective, AssociatedObject, TargetPod, LevelIntro, ActivateAfter, MissionController_ZI3,
// Vavarez_Controler, Spawner, TriggerCall, CallOnEnable, GuideToGuards.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::mission
