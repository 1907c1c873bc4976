/*
 * Installs physics into a World and takes it out again. The constructor loads the settings,
 * publishes the service and the system, then adds the components already alive.
 */
#include "engine/physics/physics.h"

#include "engine/core/module_support.h"

namespace engine::physics {

Installation::Installation(World& world)
    : world_(world), physics_(std::make_unique<PhysicsWorld>(world)), system_(std::make_unique<PhysicsSystem>(*physics_)) {
  physics_->loadSettings(world.contentDir() + "/physics.txt");
  world.setService<PhysicsWorld>(physics_.get());
  world.addSystem(system_.get());
  // Objects made before the install join now.
  forEachLiveComponent<Component>(world, [&](Component& c) {
    if (auto* rb = dynamic_cast<Rigidbody*>(&c)) physics_->add(*rb);
    else if (auto* col = dynamic_cast<Collider*>(&c)) physics_->add(*col);
  });
}

Installation::~Installation() {
  // The system goes first because it holds a reference to the physics world freed below. The
  // service is cleared only if it is still ours, so another world's registration survives.
  world_.removeSystem(system_.get());
  if (world_.service<PhysicsWorld>() == physics_.get()) world_.setService<PhysicsWorld>(nullptr);
  physics_.reset();
}

std::unique_ptr<Installation> install(World& world) { return std::make_unique<Installation>(world); }

void registerTypes(TypeRegistry& registry) {
  registry.add<Rigidbody>();
  registry.add<BoxCollider>();
  registry.add<SphereCollider>();
  registry.add<CapsuleCollider>();
  registry.add<MeshCollider>();
}

}  // namespace engine::physics
