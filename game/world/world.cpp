/*
 * Adds this folder's component types to the type registry it is given, from where they can be
 * looked up by name.
 */
#include "game/world/world.h"

#include "game/world/animators.h"
#include "game/world/explosions.h"
#include "game/world/gates.h"
#include "game/world/laser.h"
#include "game/world/props.h"

namespace game::world {

void registerTypes(engine::TypeRegistry& registry) {
  // A new component class needs its own line in this list, or a search of the registry will not
  // find it. DamageReceiver, HitBoxEnemy and ShooterHealth are not added here; until they are
  // registered elsewhere, the calls made to them through NamedOperation return false.
  registry.add<ProbAI>();
  registry.add<GenomeCollisionDetector>();
  registry.add<Kickcollidercontrols>();
  registry.add<Change_Color>();
  registry.add<OnDeactivated>();
  registry.add<TriggerCalls>();
  registry.add<Explosion_G_Controllers>();
  registry.add<MyExplosion>();
  registry.add<DestroyAfter>();
  registry.add<RotationTween>();
  registry.add<PickHammer>();
  registry.add<MovementToX>();
  registry.add<MovementToX1>();
  registry.add<MovementToX2>();
  registry.add<MovementToX3>();
  registry.add<MovementToZ>();
  registry.add<MovementToZ1>();
  registry.add<MovementToZ2>();
  registry.add<MovementToY>();
  registry.add<Carrotate>();
  registry.add<Keyrotate>();
  registry.add<ObjectRotaion>();
  registry.add<rotation>();
  registry.add<LaserBeam>();
  registry.add<FireLaser_Mine>();
}

}  // namespace game::world
