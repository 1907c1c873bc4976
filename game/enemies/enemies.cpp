#include "game/enemies/enemies.h"

#include "game/enemies/walkers.h"

namespace game::enemies {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<NavMeshMovementPoints>();
  registry.add<NavMeshMovement1>();
  registry.add<NavMeshMovement>();
  registry.add<PositionChecker>();
}

}  // namespace game::enemies
