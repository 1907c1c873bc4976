#pragma once
// A world set up the way the executable sets it up (every module installed, headless,
// settings from content/settings.ini, preferences in a temp folder), with helpers to
// load the real mission scene, run game time and read the event log.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/modules.h"
#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/platform/prefs.h"
#include "engine/ui/components.h"
#include "engine/ui/ui.h"
#include "game/ads/ads_mediation.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/objectives.h"
#include "game/mission/time_controller.h"
#include "game/state/global_scripts.h"
#include "tests/support/event_log_capture.h"
#include "tests/support/test_support.h"

namespace gametest {

inline void registerOnce() {
  static bool done = false;
  if (done) return;
  app::registerAllTypes();
  done = true;
}

class GameWorld : public testing::Test {
 protected:
  void SetUp() override {
    registerOnce();
    engine::Settings::global() = engine::Settings();
    engine::Settings::global().loadFile(std::string(IRONHOLD_SOURCE_CONTENT) + "/settings.ini", true);
    engine::PageOpener::setHeadless(true);
    engine::Log::clear();
    game::GlobalScripts::reset();
    engine::Prefs::open(dir.str());
    events.open(dir.str() + "/events.jsonl");
  }
  void TearDown() override {
    modules.reset();
    world.reset();
    engine::EventLog::global().close();
    engine::Prefs::close();
  }
  // The world is made on first use, so a test can change settings before.
  engine::World& w() {
    if (!world) {
      world = std::make_unique<engine::World>();
      app::ModuleOptions o;
      o.headless = true;
      modules = std::make_unique<app::Modules>(*world, o);
    }
    return *world;
  }

  // Loads the mission scene for mission index `level` and runs its first frame: the
  // start screen is up.
  void play(int level) {
    game::GlobalScripts::CurrLevelIndex = level;
    w().loadScene("M_GamePlay");
    frames(1);
    ASSERT_EQ(w().activeSceneName(), "M_GamePlay") << w().lastLoadError();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w().frame(1.f / 60);
  }
  // Runs frames until `s` seconds of game time passed, or time stopped (a panel).
  void seconds(double s) {
    double until = w().time().time() + s - 1e-6;
    while (w().time().time() < until) {
      w().frame(1.f / 60);
      if (w().time().timeScale() == 0) break;
    }
  }
  // Frames until a background scene load has switched scenes.
  void waitForReload() {
    uint64_t before = w().sceneSwitchCount();
    for (int i = 0; i < 600 && w().sceneSwitchCount() == before; ++i) {
      frames(1);
      if (w().sceneSwitchCount() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(w().sceneSwitchCount(), before) << "the scene did not reload";
  }

  game::GameManager_ZI3& gm() { return *game::GameManager_ZI3::get(); }
  game::GameDialogs_ZI3& dialogs() { return *game::GameDialogs_ZI3::get(); }
  game::ObjectiveHandler_ZI3& objectives() { return *game::ObjectiveHandler_ZI3::get(); }
  // The countdown rides on the time display, which only the timed missions show.
  game::TimeController_ZI3& timer() { return *w().findComponent<game::TimeController_ZI3>(true); }

  // An object by path from a scene root, active or not.
  engine::GameObject& obj(const std::string& path) {
    std::string root = path.substr(0, path.find('/'));
    engine::GameObject* o = nullptr;
    for (engine::GameObject* r : w().sceneRoots())
      if (r->name() == root) o = root.size() == path.size() ? r : r->findChild(path.substr(root.size() + 1));
    if (!o) ADD_FAILURE() << "no object " << path;
    return *o;
  }
  bool active(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
  bool active(const std::string& path) { return obj(path).activeInHierarchy(); }
  std::string text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text : "<none>"; }

  // Event-log lines since the last drainEvents() holding every one of `parts`.
  int countEvents(std::initializer_list<std::string> parts) { return events.count(parts); }
  void drainEvents() { events.drain(); }

  testing_support::TempDir dir;
  testing_support::EventLogCapture events;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<app::Modules> modules;

};

}  // namespace gametest
