/*
 * Small helpers for the mission components: finding the camera's audio source, playing a one-shot
 * sound and writing event-log lines. Absent objects make them do nothing or return nullptr.
 */
#include "game/mission/mission_common.h"

#include "engine/core/events.h"
#include "engine/core/world.h"

namespace game::mission {
using namespace engine;

AudioSource* mainCameraAudio(World& world) {
  GameObject* cam = world.findWithTag("MainCamera");
  return cam ? cam->getComponent<AudioSource>() : nullptr;
}

// The event is recorded after both checks, so a missing source or clip leaves no "sound" line.
void playOnOwnSource(Component& owner, const AssetRef<AudioClip>& clip) {
  auto* source = owner.object().getComponent<AudioSource>();
  if (!source || !clip) return;
  source->playOneShot(clip);
  auto& log = EventLog::global();
  if (log.isOpen())
    log.record("sound", "\"clip\":" + EventLog::quote(clip.name()) + ",\"object\":" + EventLog::quote(owner.object().path()));
}

// Logs only; switching the panel is the caller's job.
void recordPanel(const Ref<GameObject>& panel, bool shown) {
  auto& log = EventLog::global();
  GameObject* p = panel.get();
  if (!p || !log.isOpen()) return;
  log.record("panel", "\"panel\":" + EventLog::quote(p->name()) + ",\"shown\":" + (shown ? "true" : "false"));
}

}  // namespace game::mission
