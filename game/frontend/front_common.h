#pragma once
// Small helpers the front-end screens share: the click sound on a component's own audio
// source, optional objects switched on and off, pages opened from settings, scene steps
// by build index and the interstitial request.
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::frontend {

// Plays `clip` once on the AudioSource of `owner`'s object. A screen without a source
// (or without a clip) stays silent; the first such press is logged once per component.
void playButtonSound(engine::Component& owner, const engine::AssetRef<engine::AudioClip>& clip);

// Shows or hides an object the scene may leave unset.
inline void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->setActive(active);
}

// A list button opened: interactable, and its lock overlay (child number `lockChild`)
// hidden. A missing button or child is skipped; the other half still happens.
void unlockListButton(engine::GameObject* entry, size_t lockChild);

// Opens the page whose address is the setting `key` (e.g. "pages.publisher"). A missing
// setting is logged and nothing opens.
void openPageFromSetting(std::string_view key);

// Asks for the scene `offset` steps away in the build order (next: +1, previous: -1).
void loadSceneByOffset(engine::World& world, int offset);

// Asks the ad wrapper to show an interstitial. Logged and skipped when no wrapper lives.
void showInterstitial();

}  // namespace game::frontend
