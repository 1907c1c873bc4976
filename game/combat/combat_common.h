#pragma once
// Helpers the combat components share: random hit sounds at the listener, the giant
// form switch, the bullet-name test, and reaching components of other folders (the
// guards) by type and operation name without their headers.
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::combat {

// The copies of the three bullet templates, the only contacts hit boxes take as bullets.
bool isBulletName(std::string_view name);

// A guard's own striking part (a brawler's fist): it lies inside a character tagged
// "Enemy". Guards take no blows from guards; such strikes are for the hero.
bool guardsOwnStrike(engine::GameObject& striker);

// The hero is in (or growing into) its giant form.
bool heroIsGiant();

// Plays one of `clips`, picked at random, at the main camera's position at full volume
// (a "sound" event); nothing when the list is empty.
void playRandomClipAtCamera(engine::Component& owner, const std::vector<engine::AssetRef<engine::AudioClip>>& clips);

// The first live component of the type named `typeName` on `object`, or nullptr.
engine::Component* componentOfType(engine::GameObject& object, std::string_view typeName);

// Runs the parameterless operation `op` of `c`; false when `c` is null or lacks it.
bool runOperation(engine::Component* c, std::string_view op);

// Shows or hides the parent of `o` (a bar holder), when both are there.
void setParentActive(engine::GameObject* o, bool active);

}  // namespace game::combat
