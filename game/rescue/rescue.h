#pragma once
// Rescue missions: the scripted rescues (RescueController), their markers and triggers
// (markers.h, checkpoint.h) and the follow camera that films them (follow_camera.h).
// The mission scene places them; app/modules.cpp registers them through this header.
#include "engine/core/reflect.h"

namespace game::rescue {

void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::rescue
