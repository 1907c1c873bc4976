#pragma once
// Mission flow: game manager, dialogs, countdown, objectives, guide arrow and the level
// intro of the mission scene "M_GamePlay".
#include "engine/core/reflect.h"

namespace game::mission {

// GameManager_ZI3, GameDialogs_ZI3, TimeController_ZI3, ObjectiveHandler_ZI3, Level,
// Objective, AssociatedObject, TargetPod, LevelIntro, ActivateAfter.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::mission
