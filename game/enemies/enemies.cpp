/*
 * Adds the three guards and four movement components to the type registry, so that they can be
 * looked up by name.
 */
#include "game/enemies/enemies.h"

#include "game/enemies/guards.h"
#include "game/enemies/walkers.h"

namespace game::enemies {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<NavMeshMovementPoints>();
  registry.add<NavMeshMovement1>();
  registry.add<NavMeshMovement>();
  registry.add<PositionChecker>();
  registry.add<ShooterControler>();
  registry.add<EnemyShoot>();
  registry.add<FightingPed>();
}

}  // namespace game::enemies
