#pragma once
// The physics world: one Bullet dynamics world per game World, shared as a service
// (world.service<PhysicsWorld>()). Colliders and bodies join and leave it by
// themselves (onEnable/onDisable); game code uses it for queries.
//
// Each fixed step (PhysicsWorld::step, run by the physics system after the fixedUpdate
// hooks):
//   1. scene edits are taken in: new and removed colliders and bodies, moved
//      transforms, changed fields, layers and shapes
//   2. Bullet advances by the fixed time step
//   3. bodies that moved write their pose to their transforms (dynamic ones, and
//      kinematic ones sent by movePosition/moveRotation); triggers on bodies follow
//   4. contact and trigger events go out (enter/exit, trigger enter/stay/exit) in a
//      stable order, to the components of the collider's object and of its body's
//      object. Hooks may activate, deactivate and destroy objects; a collider that
//      leaves the world while touching something sends exit to the other side at once.
//
// Queries see colliders where the last step left them; colliders and bodies added,
// removed or reshaped since are taken in first (a transform moved since the step is
// seen at the next one). They do not allocate and never call back into game code.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collision_matrix.h"

namespace engine {

class World;
class GameObject;
class Collider;
class Rigidbody;

// Every layer.
inline constexpr uint32_t kAllLayers = 0xffffffffu;
// Every layer but "Ignore Raycast" (layer 2): what queries use unless told otherwise.
inline constexpr uint32_t kDefaultRaycastMask = ~(1u << 2);

// Whether queries see trigger colliders. They do by default, like solid ones.
enum class TriggerHits { Collide, Ignore };

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0};
  Vec3 normal{0};     // surface normal at the hit, facing the ray
  float distance = 0; // from the ray origin
  Rigidbody* rigidbody() const;
};

// One touching point of a contact.
struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};         // from the other collider toward this one
  float separation = 0;   // negative while penetrating
};

// What onContactEnter/onContactExit receive. Valid only during the call: keep a
// Ref<> to the collider, never the pointer.
struct Contact {
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other collider's body; nullptr if static
  Collider* thisCollider = nullptr;  // ours (the child collider that touched)
  Vec3 point{0};                     // first contact point, world
  Vec3 normal{0};                    // from the other collider toward this one
  Vec3 relativeVelocity{0};          // the other's velocity minus ours, at first touch
  int pointCount = 0;
  std::array<ContactPoint, 4> points{};
  GameObject& otherObject() const;   // the other collider's object
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  World& world() const { return world_; }

  // ---- settings ----
  // Reads the collision matrix and gravity (see collision_matrix.h). A missing file is
  // not an error (everything collides); bad lines are reported and skipped.
  bool loadSettings(const std::string& path);
  CollisionMatrix& collisionMatrix() { return matrix_; }
  // Call after editing the matrix in code so existing pairs are filtered anew.
  void collisionMatrixChanged();
  void setGravity(Vec3 g);
  Vec3 gravity() const { return gravity_; }

  // ---- queries ----
  // Nearest collider the ray meets within maxDistance, on a layer of `layerMask`.
  // A collider that holds the origin is not hit. `direction` need not be unit length.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = kDefaultRaycastMask, TriggerHits triggers = TriggerHits::Collide) const;
  // Whether the ray meets anything (no hit details).
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
               uint32_t layerMask = kDefaultRaycastMask, TriggerHits triggers = TriggerHits::Collide) const;
  // Colliders on `layerMask` layers that touch the sphere, in creation order (stable).
  // Clears `out` first; returns the count. Reserve `out` to keep this allocation-free.
  size_t overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<Collider*>& out,
                       TriggerHits triggers = TriggerHits::Collide) const;

  // ---- the step ----
  void step(float dt);
  // Scene teardown: colliders that leave now send no exit events.
  void sceneWillUnload() { quiet_ = true; }
  void sceneLoaded() { quiet_ = false; }

  struct Stats {
    double stepMicros = 0;     // the whole last step
    double bulletMicros = 0;   // Bullet's part of it
    double eventMicros = 0;    // collecting and sending events
    int bodies = 0;
    int sleepingBodies = 0;
    int colliders = 0;
    int contactPairs = 0;      // touching pairs tracked for events
    int triggerPairs = 0;
  };
  const Stats& stats() const { return stats_; }

  // ---- membership (colliders and bodies call these from onEnable/onDisable) ----
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  // Takes in pending edits now (queries do this themselves).
  void flush() const;

  struct Impl;

 private:
  friend class Rigidbody;
  friend class Collider;
  friend struct PhysicsAccess;

  World& world_;
  CollisionMatrix matrix_;
  Vec3 gravity_{0, -9.81f, 0};
  bool quiet_ = false;
  Stats stats_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
