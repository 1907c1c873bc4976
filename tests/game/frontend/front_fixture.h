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
#include "tests/game/game_fixture.h"

namespace fronttest {

// The mission suite's world, with the front screens' own helpers.
class FrontScreens : public gametest::GameWorld {
 protected:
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
  template <class T>
  T& the() {
    T* c = w().findComponent<T>(true);
    if (!c) ADD_FAILURE() << "no " << T::kTypeName << " in " << w().activeSceneName();
    return *c;
  }
  bool logged(const std::string& line) { return engine::Log::contains(line); }
  int pref(const char* key) { return engine::Prefs::getInt(key); }
};

}  // namespace fronttest
