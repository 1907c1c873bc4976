/*
 * Gives the front-end screens their shared actions: click sounds, unlocking list entries, opening
 * pages, stepping between scenes and requesting interstitials. Each helper checks what it depends
 * on first and gives up quietly or with a log line, so callers need no checks of their own.
 */
#include "game/frontend/front_common.h"

#include <set>
#include <string>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/ui/controls.h"
#include "game/ads/ads_mediation.h"

namespace game::frontend {

void playButtonSound(engine::Component& owner, const engine::AssetRef<engine::AudioClip>& clip) {
  auto* source = owner.object().getComponent<engine::AudioSource>();
  if (source && clip) {
    source->playOneShot(clip);
    auto& events = engine::EventLog::global();
    if (events.isOpen())
      events.record("sound", "\"clip\":" + engine::EventLog::quote(clip.name()) +
                                 ",\"object\":" + engine::EventLog::quote(owner.object().path()));
    return;
  }
  // Keyed by type and object path and kept for the whole run, so a component that lacks first a
  // source and later a clip is logged only once.
  static std::set<std::string> warned;
  std::string where = std::string(owner.type().name) + " on '" + owner.object().path() + "'";
  if (warned.insert(where).second)
    engine::logLine(where, ": ", source ? "no buttonSound clip" : "no AudioSource", " for the click sound");
}

void unlockListButton(engine::GameObject* entry, size_t lockChild) {
  if (!entry) return;
  if (auto* b = entry->getComponent<engine::ui::Button>()) b->interactable = true;
  if (engine::GameObject* lock = entry->child(lockChild); lock && lock->activeSelf()) lock->setActive(false);
}

void openPageFromSetting(std::string_view key) {
  std::string address = engine::Settings::global().getString(key);
  // A setting that is present but empty is treated like a missing one.
  if (address.empty()) {
    engine::logLine("no page address in the setting ", key);
    return;
  }
  engine::openPage(address);
}

void loadSceneByOffset(engine::World& world, int offset) {
  int here = world.activeSceneIndex();
  // Without this check an index of -1 and an offset of +1 would load scene 0.
  if (here < 0) {
    engine::logLine("scene '", world.activeSceneName(), "' is not in the build order; no scene ", offset > 0 ? "after" : "before", " it");
    return;
  }
  world.loadScene(here + offset);
}

void showInterstitial() {
  if (game::AdsMediation* ads = game::AdsMediation::instance()) {
    ads->ShowInterstitial();
    return;
  }
  engine::logLine("no AdsMediation in the scene: interstitial skipped");
}

}  // namespace game::frontend
