#pragma once
// Enemies and their movement: the guards of the prison missions and the walkers that
// move them over the navigation mesh.
//
//   walkers.h         NavMeshMovementPoints (looping patrol with a walking animation),
//                     NavMeshMovement1 (the same patrol, no animation, its own switch),
//                     NavMeshMovement (follower of one target; one static switch for
//                     all), PositionChecker (logs who faces whom)
//   guards.h          ShooterControler (armed chaser), EnemyShoot (stationary shooter),
//                     FightingPed (brawler)
//
// The scene loader creates them from the guard prefabs (content/prefabs/Guard_*.prefab)
// placed in the mission files; the engine calls their hooks. Other code reaches them by
// field and operation names: the guards write their walker's `canMove`, the enemy
// fighters the static `NavMeshMovement.canMove`; health (game/combat) calls the guards'
// `onHit` and `Die`.
#include "engine/core/reflect.h"

namespace game::enemies {

// NavMeshMovementPoints, NavMeshMovement1, NavMeshMovement, PositionChecker and the
// three guards.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::enemies
