#pragma once
// The front end: consent screen, main menu, hero selection and shop, mission selection,
// their loading bars and the mission rewards that fill the shop's balance.
#include "engine/core/reflect.h"

namespace game::frontend {

// Registers every front-end component type.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::frontend
