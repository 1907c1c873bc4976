#pragma once
// Game state and progress: GlobalScripts (static state of one run), the progress keys
// (progress.h), the gift reward pop-up and the game-id holder.
#include "engine/core/reflect.h"

namespace game::state {

// GlobalScripts (statics), RewardUIController, GameId.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::state
