#pragma once
// The front screens as the executable runs them: the real scenes, every module
// installed headless, presses delivered through the screen UI like a finger's.
#include "tests/game/game_fixture.h"

#include "engine/ui/controls.h"
#include "game/frontend/hero_selection.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/mission_rewards.h"
#include "game/frontend/mission_selection.h"

namespace fronttest {

class FrontScreens : public gametest::GameWorld {
 protected:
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
  engine::ui::Button& button(const std::string& path) {
    auto* b = obj(path).getComponent<engine::ui::Button>();
    if (!b) ADD_FAILURE() << path << " has no button";
    return *b;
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
