#pragma once
// World objects: what makes the prison and its streets answer the hero's strength, and
// the small animators that keep the scenery moving.
//
//   props.h       ProbAI (crates, signs, trees knocked away by a blow), GenomeCollisionDetector
//                 (barrels and gas tanks that blow up when the hero runs into them),
//                 Kickcollidercontrols (a kick that lands on a traffic car), Change_Color
//                 (a wreck's tint), and two scene bindings: OnDeactivated (calls when its
//                 own object is switched off) and TriggerCalls (calls when something enters)
//   explosions.h  Explosion_G_Controllers (the scene's explosion service, on the object
//                 tagged "GameController") and MyExplosion (the area blast carried by an
//                 explosion effect: damage, loose car parts, push)
//   gates.h       PickHammer (a gate struck by the hammer) and RotationTween (turns an
//                 object to its open pose over a time)
//   animators.h   the sliding movers MovementToX..MovementToZ2, MovementToY and the spinners
//                 Carrotate, Keyrotate, ObjectRotaion, rotation
//   laser.h       LaserBeam (a beam weapon: visible beam, hit test, damage) and the switch
//                 FireLaser_Mine that drives it
//   named_calls.h reaching the combat components' operations by type and operation name, and
//                 layer masks from layer names
//
// Nothing here is called by other game code: the engine's hooks (contacts, triggers,
// first frames, delayed calls) and scene bindings drive it all. The traffic cars, props,
// gates and effects these work on are prefabs (content/prefabs/World_*.prefab).
#include "engine/core/reflect.h"

namespace game::world {

void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::world
