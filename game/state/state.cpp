/*
 * Registers GlobalScripts by its statics alone, and the two reward holders as ordinary components.
 */
#include "game/state/state.h"

#include "game/state/global_scripts.h"
#include "game/state/rewards.h"

namespace game::state {

void registerTypes(engine::TypeRegistry& registry) {
  registry.addStatics<GlobalScripts>();
  registry.add<RewardUIController>();
  registry.add<GameId>();
}

}  // namespace game::state
