#pragma once
// damageGiver: data on anything that hurts a character with integer health — the
// hero's striking volumes, the guards' fists, bullets. HealthManager reads it from the
// object of the collider that touched (a contact's other object, a trigger's collider).
#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace game {

class damageGiver : public engine::Component {
  IH_COMPONENT(damageGiver)

 public:
  int DamageToGive = 0;       // points taken per hit
  engine::PrefabRef HitFx;    // optional: spawned where a collision hit lands, gone 0.5 s later
};

}  // namespace game
