#pragma once
// The front screens as the executable runs them: the real scenes, every module
// installed headless, settings from content/settings.ini, preferences and the event
// log in a temp folder, presses delivered through the screen UI like a finger's.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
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
#include "engine/ui/controls.h"
#include "engine/ui/ui.h"
#include "game/frontend/hero_selection.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/mission_rewards.h"
#include "game/frontend/mission_selection.h"
#include "game/state/global_scripts.h"
#include "tests/support/test_support.h"

namespace fronttest {

class FrontScreens : public testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) app::registerAllTypes();
    registered = true;
    engine::Settings::global() = engine::Settings();
    engine::Settings::global().loadFile(std::string(IRONHOLD_SOURCE_CONTENT) + "/settings.ini", true);
    engine::PageOpener::setHeadless(true);
    engine::Log::clear();
    game::GlobalScripts::reset();
    engine::Prefs::open(dir.str());
    eventsPath = dir.str() + "/events.jsonl";
    engine::EventLog::global().open(eventsPath);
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
      modules = std::make_unique<app::Modules>(*world, app::ModuleOptions{});
    }
    return *world;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w().frame(1.f / 60);
  }
  // Frames until `s` seconds of game time passed (time must be running).
  void seconds(double s) {
    double until = w().time().time() + s - 1e-6;
    for (int guard = 0; w().time().time() < until && guard < 100000; ++guard) w().frame(1.f / 60);
  }

  // Switches to `scene` and runs its first frame.
  void open(const std::string& scene) {
    w().loadScene(scene);
    frames(1);
    ASSERT_EQ(w().activeSceneName(), scene) << w().lastLoadError();
  }
  // A tap on the button at `path`, then the frame that delivers it.
  void tap(const std::string& path) {
    std::string why;
    ASSERT_TRUE(engine::ui::click(w(), obj(path), why)) << why;
    frames(1);
  }
  // An object by path from a scene root, active or not.
  engine::GameObject& obj(const std::string& path) {
    std::string root = path.substr(0, path.find('/'));
    engine::GameObject* o = nullptr;
    for (engine::GameObject* r : w().sceneRoots())
      if (r->name() == root) o = root.size() == path.size() ? r : r->findChild(path.substr(root.size() + 1));
    if (!o) ADD_FAILURE() << "no object " << path;
    return *o;
  }
  template <class T>
  T& the() {
    T* c = w().findComponent<T>(true);
    if (!c) ADD_FAILURE() << "no " << T::kTypeName << " in " << w().activeSceneName();
    return *c;
  }
  bool active(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
  bool active(const std::string& path) { return obj(path).activeInHierarchy(); }
  std::string text(const engine::Ref<engine::ui::Text>& t) { return t ? t->text : "<none>"; }
  bool logged(const std::string& line) { return engine::Log::contains(line); }
  int pref(const char* key) { return engine::Prefs::getInt(key); }

  // Event-log lines since the last drainEvents() holding every one of `parts`.
  int countEvents(std::initializer_list<std::string> parts) {
    readEvents();
    int n = 0;
    for (auto& line : events_) {
      bool all = true;
      for (auto& p : parts) all = all && line.find(p) != std::string::npos;
      n += all;
    }
    return n;
  }
  void drainEvents() {
    readEvents();
    events_.clear();
  }

  testing_support::TempDir dir;
  std::string eventsPath;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<app::Modules> modules;

 private:
  // The log is closed to read it and reopened empty; what was read is kept here.
  void readEvents() {
    auto& log = engine::EventLog::global();
    log.close();
    std::ifstream in(eventsPath);
    std::string line;
    while (std::getline(in, line)) events_.push_back(line);
    log.open(eventsPath);
  }
  std::vector<std::string> events_;
};

}  // namespace fronttest
