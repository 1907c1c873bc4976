/*
 * Adds the hero's component classes to the registry the caller hands in. GenericBehaviour is
 * absent because it is abstract: each behaviour derived from it describes the shared fields itself
 * and needs its own line here.
 */
#include "game/hero/hero.h"

#include "game/hero/aim_behaviour.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/fly_behaviour.h"
#include "game/hero/move_behaviour.h"
#include "game/hero/orbit_camera.h"
#include "game/hero/touch_controls.h"
#include "game/hero/transform_manager.h"
#include "game/hero/worn_model.h"

namespace game::hero {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<BasicBehaviour>();
  registry.add<WornModel>();
  registry.add<MoveBehaviour>();
  registry.add<FlyBehaviour>();
  registry.add<Stamina_Controls>();
  registry.add<AimBehaviour>();
  registry.add<ThirdPersonOrbitCam>();
  registry.add<MovementCamera>();
  registry.add<VuraTransformManager>();
  registry.add<EffectEvent>();
  registry.add<TouchOnlyControls>();
}

}  // namespace game::hero
