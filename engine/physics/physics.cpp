#include "engine/physics/physics.h"

#include <functional>

#include "engine/core/object.h"

namespace engine::physics {

Installation::Installation(World& world)
    : world_(world), physics_(std::make_unique<PhysicsWorld>(world)), system_(std::make_unique<PhysicsSystem>(*physics_)) {
  physics_->loadSettings(world.contentDir() + "/physics.txt");
  world.setService<PhysicsWorld>(physics_.get());
  world.addSystem(system_.get());
  // Objects made before the install join now.
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    if (!o->activeInHierarchy() || o->destroyed()) return;
    for (auto& c : o->components()) {
      if (!c->isActiveAndEnabled()) continue;
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get())) physics_->add(*rb);
      else if (auto* col = dynamic_cast<Collider*>(c.get())) physics_->add(*col);
    }
    for (GameObject* ch : o->children()) walk(ch);
  };
  for (auto* list : {&world.sceneRoots(), &world.persistentRoots()})
    for (GameObject* r : *list) walk(r);
}

Installation::~Installation() {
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
