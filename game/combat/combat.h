#pragma once
// Combat: integer health and hit detection for the hero and the guards, the armed
// guards' bar health, and the weapon pack the guards fire.
//
//   health_manager.h   HealthManager (a character's hit points, reactions, bar and
//                      defeat) and HitBoxEnemy (a hit collider that forwards blows to it)
//   damage_giver.h     damageGiver: points per hit on fists, strikes and bullets
//   shooter_health.h   ShooterHealth: the armed guards' bar, a fifth per hit
//   melee.h            the duel: Fighter (the hero's six attacks), FighterEnemy (the
//                      opponents' brain), ActionReactionAnim (attacks without hits)
//   weapons.h          ProjectileLauncher, Projectile (pooled bullets with tracers and
//                      impacts) and DamageReceiver (hit points for props)
//
// Who calls in: the physics contact and trigger events (strikes, fists, bullets), the
// guards of game/enemies (they fire launchers, and their reactions and defeats are
// reached back by operation name: onHit, Die), blasts in game/world (ondamage,
// EnemyHealth, TakeDamage, by name). Who is called: the objectives (EnemyKilled, once
// per defeated character) and the game manager (OnFailAfter at the hero's defeat).
#include "engine/core/reflect.h"

namespace game::combat {

// HealthManager, HitBoxEnemy, damageGiver, ShooterHealth, Fighter, FighterEnemy,
// ActionReactionAnim, ProjectileLauncher,
// Projectile, DamageReceiver.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::combat
