/*
 * Hangs one Navigation and the system that drives it on a world for as long as an Installation
 * lives, and registers the two component types.
 */
#include "engine/nav/nav.h"

#include "engine/core/module_support.h"

namespace engine::nav {

Installation::Installation(World& world)
    : world_(world), nav_(std::make_unique<Navigation>(world)), system_(std::make_unique<NavigationSystem>(*nav_)) {
  world.setService<Navigation>(nav_.get());
  world.addSystem(system_.get());
  // Agents made before the install join now (they wait for a bake).
  forEachLiveComponent<NavMeshAgent>(world, [&](NavMeshAgent& a) { nav_->add(a); });
}

Installation::~Installation() {
  world_.removeSystem(system_.get());
  // The slot may hold another Navigation by now; only our own pointer is cleared.
  if (world_.service<Navigation>() == nav_.get()) world_.setService<Navigation>(nullptr);
  nav_.reset();
}

std::unique_ptr<Installation> install(World& world) { return std::make_unique<Installation>(world); }

void registerTypes(TypeRegistry& registry) {
  registry.add<NavMeshAgent>();
  registry.add<NavMeshSurface>();
}

}  // namespace engine::nav
