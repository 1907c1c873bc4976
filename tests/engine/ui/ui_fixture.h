#pragma once
// A world with the real input module and UI installed, scenes written as text, and
// a component that counts the operations buttons call on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"

namespace uitest {

class Counter : public engine::Component {
  IH_COMPONENT(Counter)
 public:
  int clicks = 0, presses = 0, releases = 0;
  void Hit() { ++clicks; }
  void Press() { ++presses; }
  void Release() { ++releases; }
};
inline void Counter::describe(engine::TypeBuilder<Counter>& t) {
  t.field("clicks", &Counter::clicks).op("Hit", &Counter::Hit).op("Press", &Counter::Press).op("Release", &Counter::Release);
}

inline void registerOnce() {
  static bool done = false;
  if (done) return;
  engine::ui::registerTypes(engine::TypeRegistry::global());
  engine::TypeRegistry::global().add<Counter>();
  done = true;
}

class UiWorld : public testing::Test {
 protected:
  void SetUp() override {
    registerOnce();
    engine::Log::clear();
    inputModule = engine::input::install(world);
    ui = engine::ui::install(world);
  }
  // Loads a scene from text; the test stops if it does not load.
  void load(const std::string& text) {
    ASSERT_TRUE(world.loadSceneFromText("UiTest", text, "ui_test.scene")) << world.lastLoadError();
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(1.f / 60);
  }
  engine::Input& input() { return *world.service<engine::Input>(); }
  // By path from a root, active or not.
  engine::GameObject& obj(const std::string& path) {
    std::string root = path.substr(0, path.find('/'));
    engine::GameObject* o = nullptr;
    for (engine::GameObject* r : world.sceneRoots())
      if (r->name() == root) o = root.size() == path.size() ? r : r->findChild(path.substr(root.size() + 1));
    if (!o) ADD_FAILURE() << "no object " << path;
    return *o;
  }
  template <class T>
  T& get(const char* path) {
    T* c = obj(path).getComponent<T>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  // A finger tap: down and up before the next frame, which handles it.
  void tap(engine::Vec2 at, int finger = 1) {
    input().injectPointer(finger, at, true);
    input().injectPointer(finger, at, false);
    frames();
  }

  engine::World world;
  std::unique_ptr<engine::input::InputModule> inputModule;
  std::unique_ptr<engine::ui::UiSystem> ui;
};

}  // namespace uitest
