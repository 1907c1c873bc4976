#pragma once
// The physics module: Bullet behind Rigidbody, the colliders and PhysicsWorld.
//
//   auto physics = engine::physics::install(world);   // keep it while the world lives
//   auto* pw = world.service<engine::PhysicsWorld>();
//   engine::RaycastHit hit;
//   if (pw->raycast(origin, Vec3(0, -1, 0), 1.1f, hit)) ...
//
// install() reads content/physics.txt (collision matrix and gravity; see
// collision_matrix.h) and adds the system that steps the world after each round of
// fixedUpdate hooks. Layer names come from engine::Layers (content/layers.txt).
#include <memory>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics {

// Steps the physics world in the frame's fixed steps and keeps it quiet while a scene
// is torn down.
class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(PhysicsWorld& physics) : physics_(physics) {}
  void physicsStep(World&, float dt) override { physics_.step(dt); }
  void sceneWillUnload(World&) override { physics_.sceneWillUnload(); }
  void sceneLoaded(World&) override { physics_.sceneLoaded(); }

 private:
  PhysicsWorld& physics_;
};

// Owns the physics world and its system; removing them from the world on destruction.
// Destroy it before the World it was installed in.
class Installation {
 public:
  explicit Installation(World& world);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;
  PhysicsWorld& physics() { return *physics_; }

 private:
  World& world_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<PhysicsSystem> system_;
};

// Creates the physics world for `world`, registers it as its PhysicsWorld service and
// adds its system; colliders and bodies already alive join at once.
std::unique_ptr<Installation> install(World& world);

// Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider.
void registerTypes(TypeRegistry& registry);

}  // namespace engine::physics
