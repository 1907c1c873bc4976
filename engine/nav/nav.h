#pragma once
// The navigation module: Recast bakes, Detour crowds, NavMeshAgent and NavMeshSurface.
//
//   auto nav = engine::nav::install(world);   // keep it while the world lives
//   nav->navigation().setCacheDir(dataDir + "/navcache");  // the game keeps bakes there
//
// The system bakes when a scene has loaded and moves agents in the animate phase.
#include <memory>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/navigation.h"

namespace engine::nav {

class NavigationSystem : public System {
 public:
  explicit NavigationSystem(Navigation& nav) : nav_(nav) {}
  void animate(World&, float dt) override { nav_.update(dt); }
  void sceneWillUnload(World&) override { nav_.clear(); }
  void sceneLoaded(World&) override { nav_.bake(); }

 private:
  Navigation& nav_;
};

// Owns the navigation service and its system; removes them on destruction. Destroy it
// before the World it was installed in.
class Installation {
 public:
  explicit Installation(World& world);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;
  Navigation& navigation() { return *nav_; }

 private:
  World& world_;
  std::unique_ptr<Navigation> nav_;
  std::unique_ptr<NavigationSystem> system_;
};

std::unique_ptr<Installation> install(World& world);

// NavMeshAgent, NavMeshSurface.
void registerTypes(TypeRegistry& registry);

}  // namespace engine::nav
