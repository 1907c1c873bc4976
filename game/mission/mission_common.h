#pragma once
// Helpers the mission-flow components share: optional objects switched on and off, the
// main camera's audio source, sounds on a component's own source, and the event-log
// lines for panels and sounds.
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::mission {

// Shows or hides an object the scene may leave unset.
inline void setActive(const engine::Ref<engine::GameObject>& o, bool active) {
  if (engine::GameObject* g = o.get()) g->setActive(active);
}

// The audio source of the active object tagged "MainCamera", or nullptr.
engine::AudioSource* mainCameraAudio(engine::World& world);

// Plays `clip` once on the AudioSource of `owner`'s object (a "sound" event); silent
// without a source or a clip.
void playOnOwnSource(engine::Component& owner, const engine::AssetRef<engine::AudioClip>& clip);

// A "panel" event: a mission panel was shown or hidden.
void recordPanel(const engine::Ref<engine::GameObject>& panel, bool shown);

}  // namespace game::mission
