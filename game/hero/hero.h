#pragma once
// Hero control: the behaviour manager with ground movement (behaviour_manager.h,
// move_behaviour.h), flight and stamina (fly_behaviour.h), aiming (aim_behaviour.h),
// the orbit camera (orbit_camera.h), the giant form (transform_manager.h) and the
// touch-only controls (touch_controls.h).
#include "engine/core/reflect.h"

namespace game::hero {

// BasicBehaviour, MoveBehaviour, FlyBehaviour, Stamina_Controls, AimBehaviour,
// ThirdPersonOrbitCam, MovementCamera, VuraTransformManager, EffectEvent,
// TouchOnlyControls.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::hero
