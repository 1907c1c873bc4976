#pragma once
// Rescue missions: scripted rescues, their markers and triggers, the follow camera.
// Today: the objective checkpoint.
#include "engine/core/reflect.h"

namespace game::rescue {

void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::rescue
