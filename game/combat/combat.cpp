/*
 * Registers the combat component types with the engine and describes the fields of damageGiver,
 * whose header holds only data.
 */
#include "game/combat/combat.h"

#include "game/combat/damage_giver.h"
#include "game/combat/fighter.h"
#include "game/combat/fighter_enemy.h"
#include "game/combat/health_manager.h"
#include "game/combat/shooter_health.h"
#include "game/combat/weapons.h"

namespace game {

void damageGiver::describe(engine::TypeBuilder<damageGiver>& t) {
  t.field("DamageToGive", &damageGiver::DamageToGive).field("HitFx", &damageGiver::HitFx);
}

}  // namespace game

namespace game::combat {

// A new combat component needs a line here and a describe function of its own; the list in the
// header names the same ten types.
void registerTypes(engine::TypeRegistry& registry) {
  registry.add<HealthManager>();
  registry.add<HitBoxEnemy>();
  registry.add<damageGiver>();
  registry.add<ShooterHealth>();
  registry.add<Projectile>();
  registry.add<ProjectileLauncher>();
  registry.add<DamageReceiver>();
  registry.add<Fighter>();
  registry.add<FighterEnemy>();
  registry.add<ActionReactionAnim>();
}

}  // namespace game::combat
