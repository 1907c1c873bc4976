#pragma once
// The game's look and feel on top of the renderer: what makes blows land and the hero
// read as a hero. Scenes and prefabs put these on objects; combat and world code reach
// their operations by name (`HitFlash.Blow`, `CameraShake.Shake`, `CameraShake.Thump`,
// `ScreenEffects.Hurt`),
// so they need none of these headers.
//   feedback.h  HitFlash (a struck body flashes, strong blows spark and shake),
//               CameraShake (on the camera), ScreenEffects (low-life vignette,
//               slow-motion tint)
//               Footfalls (a giant's steps shake the ground)
//   cape.h      Cape (a cloth of a few segments that hangs and sways from a joint)
//   marker.h    HoverOver (the guide arrow over the hero's head), TargetIndicator (an
//               arrow at the screen's edge toward an unseen target, with its distance),
//               MissionDressing (a mission's kit pieces show in that mission only)
//   passing_text.h PassingText (the mission's task shows, then gives way to the play)
#include "engine/core/reflect.h"

namespace game::look {

// HitFlash, CameraShake, Footfalls, ScreenEffects, Cape, HoverOver, TargetIndicator,
// MissionDressing, PassingText;
// and the mesh "guide_arrow" (an arrow along +z, 1.5 m long).
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::look
