/*
 * Recorder turns its hook calls into "label.hook" strings in one process-wide journal, so a test
 * can compare the order of hooks across objects. The journal and the type registry outlive any
 * single World, so tests call registerTestTypes() first and clear the journal before the part they
 * check.
 */
#pragma once
// Test components shared by the core tests: one that records every hook it gets, and
// one with a field of each kind the scene loader must fill.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace coretest {

inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public engine::Component {
  IH_COMPONENT(Recorder)
 public:
  std::string label = "r";
  int calls = 0;
  // The label is read at call time: hooks that run inside addComponent still show the default "r".
  void note(const char* hook) { journal().push_back(label + "." + hook); }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void onStart() override { note("start"); }
  void update() override { note("update"); }
  void fixedUpdate() override { note("fixed"); }
  void lateUpdate() override { note("late"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { ++calls; note("Ping"); }
  // Unlike Ping, this changes calls without leaving a journal entry.
  void Add(int n) { calls += n; }
  engine::Sequence Blink() {
    note("blink0");
    co_await engine::wait(1.0f);
    note("blink1");
    co_await engine::nextFrame();
    note("blink2");
  }
};

enum class Mood { Calm, Angry };

class Everything : public engine::Component {
  IH_COMPONENT(Everything)
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string text;
  int end = 0;
  engine::Vec3 offset{0};
  engine::Color tint;
  Mood mood = Mood::Calm;
  engine::Ref<engine::GameObject> target;
  engine::Ref<Recorder> recorder;
  std::vector<float> speeds;
  std::vector<engine::Ref<engine::GameObject>> targets;
  std::vector<engine::CallBinding> onClick;
  engine::PrefabRef spawn;
  // Static, so a scene that sets it changes it for later tests in the process too.
  static int shared;
};

inline void registerTestTypes() {
  auto& r = engine::TypeRegistry::global();
  r.add<Recorder>();
  r.add<Everything>();
}

}  // namespace coretest
