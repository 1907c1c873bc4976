/*
 * Small stateless helpers for the combat components: tests on names, tags and the hero's form, a
 * random hit sound, and calls to components known only by type and operation name. For the last,
 * componentOfType finds the component and runOperation accepts its null result.
 */
#include "game/combat/combat_common.h"

#include "engine/audio/audio.h"
#include "engine/core/events.h"
#include "engine/core/world.h"
#include "game/combat/melee.h"
#include "game/hero/transform_manager.h"

namespace game::combat {
using namespace engine;

// The match is exact, "(Clone)" included, so a renamed template or copy no longer counts as a
// bullet.
bool isBulletName(std::string_view name) {
  return name == "bullet_normal(Clone)" || name == "bullet_normal spider(Clone)" || name == "bullet_normal 1(Clone)";
}

bool guardsOwnStrike(GameObject& striker) { return melee::characterRoot(striker, "Enemy") != nullptr; }

bool heroIsGiant() { return hero::VuraTransformManager::isVura; }

void playRandomClipAtCamera(Component& owner, const std::vector<AssetRef<AudioClip>>& clips) {
  if (clips.empty()) return;
  World& world = owner.world();
  const AssetRef<AudioClip>& clip = clips[size_t(world.random().range(0, int(clips.size())))];
  // An empty slot in the list can be picked; the hit is then silent and no event is written.
  if (!clip) return;
  GameObject* cam = world.findWithTag("MainCamera");
  Vec3 at = cam ? cam->transform().position() : owner.transform().position();
  if (Audio* audio = world.service<Audio>()) audio->playClipAtPoint(clip.get(), at, 1);
  auto& log = EventLog::global();
  if (log.isOpen())
    log.record("sound", "\"clip\":" + EventLog::quote(clip.name()) + ",\"object\":" + EventLog::quote(owner.object().path()));
}

Component* componentOfType(GameObject& object, std::string_view typeName) {
  for (const auto& c : object.components())
    if (!c->destroyed() && c->type().name == typeName) return c.get();
  return nullptr;
}

bool runOperation(Component* c, std::string_view op) {
  if (!c) return false;
  const OpInfo* info = c->type().findOp(op, Value{});
  // An operation that takes an argument is refused, since there is no value to pass.
  if (!info || info->argument != ValueKind::None) return false;
  info->call(*c, Value{});
  return true;
}

void setParentActive(GameObject* o, bool active) {
  if (o && o->parent()) o->parent()->setActive(active);
}

}  // namespace game::combat
