#pragma once
// Everything the executable plugs into a world: type registrations of every engine
// module and game subsystem, the modules' systems and services, and the scenario's
// hooks into input, UI and rendering.
#include <memory>
#include <string>

#include "app/frame_stats.h"
#include "app/scenario.h"
#include "engine/core/world.h"

namespace app {

struct ModuleOptions {
  bool headless = true;
  int width = 1280;
  int height = 720;
  std::string dataDir;  // navigation bake cache goes below it
  bool stats = false;   // frame statistics: the panel in a window, records in the event log
};

// Registers every component type once per process.
void registerAllTypes();

// Owns what the modules installed into a world; uninstalls in reverse order.
class Modules {
 public:
  Modules(engine::World& world, const ModuleOptions& options);
  ~Modules();
  ScenarioHooks scenarioHooks();
  // False when the window asked to close.
  bool pumpEvents();
  bool paused() const;  // app in the background: no frames
  void present();  // shows the frame drawn last now (else the next frame shows it)
  bool hasWindow() const;
  int frameCap() const;  // frames per second a window shows at most
  const FrameStats* frameStats() const;  // nullptr unless stats are on

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
