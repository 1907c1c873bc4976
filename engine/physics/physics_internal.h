#pragma once
// Inside the physics module only: the Bullet side of PhysicsWorld and the conversions.
#include <btBulletDynamicsCommon.h>

#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/trigger_contacts.h"

namespace engine {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
inline btTransform toBt(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

// What a Bullet collision object stands for: its user pointer is the Collider or the
// Rigidbody, its user index says which, and these bits (user index 3) let the pair
// filter decide without touching our objects.
enum ObjectKind : int { kKindCollider = 1, kKindBody = 2 };
enum ObjectBits : int {
  kBitDynamic = 1 << 0,   // a body that is not kinematic
  kBitTrigger = 1 << 1,
  kBitMoving = 1 << 2,    // belongs to a body (dynamic or kinematic)
};

enum class ShapeKind : int { None = 0, Box = 1, Sphere = 2, Capsule = 3, Mesh = 4 };

// Skips the second AABB pass Bullet makes at the start of each step: the physics
// world keeps every AABB current itself (after integration, and when it moves things).
class OwnDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    if (!aabbsCurrent) btDiscreteDynamicsWorld::updateAabbs();
  }
  void saveKinematicState(btScalar timeStep) override;
  void predictUnconstraintMotion(btScalar timeStep) override;
  bool aabbsCurrent = false;

 private:
  // A kinematic body that stood still through the last step, by body array index: its
  // velocities were worked out from that pose against itself, so while pose, step and
  // velocities stay bit for bit the same, working them out again gives the same bits.
  struct Resting {
    btTransform pose;
    btVector3 linear, angular;
    btScalar step = -1;
  };
  std::vector<Resting> resting_;
};

// Pairs that can matter: layers that touch, not two parts of one body, and at least
// one dynamic body (or a trigger meeting anything that moves).
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& self;
  btDefaultCollisionConfiguration config;
  OwnDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  OwnDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  btEmptyShape emptyShape;

  std::vector<Collider*> colliders;  // every collider in the world
  std::vector<Rigidbody*> bodies;    // every body in the world
  std::vector<Rigidbody*> dirtyBodies;
  std::vector<Collider*> dirtyColliders;
  std::vector<Collider*> wakingStatics;  // static colliders awake until the step's end
  bool dirty = false;
  int interested = 0;                // colliders that want events (or are triggers)
  bool interestStale = false;        // a collider's interest must be worked out again
  uint64_t seenHierarchy = ~uint64_t(0);  // the world's hierarchy version at the last check

  std::vector<uint32_t> freeIds;
  uint32_t nextId = 1;

  // ---- events ----
  struct Pair {
    uint64_t key = 0;
    Collider* a = nullptr;  // lower id
    Collider* b = nullptr;
    uint32_t idA = 0, idB = 0;
    bool trigger = false;
    bool dead = false;
    Vec3 relativeVelocity{0};  // b's minus a's
    int pointCount = 0;
    std::array<ContactPoint, 4> points{};  // normals from b toward a
  };
  enum class EventKind : uint8_t { ContactEnter, ContactExit, TriggerEnter, TriggerStay, TriggerExit };
  struct Event {
    EventKind kind;
    Pair pair;
  };
  std::vector<Pair> prev, cur;
  std::vector<Event> events;

  // Per body, by list index, for the triggers riding on it: how the step moved it
  // (kStill; kCarried: from poseBefore, its pose entering the step, kept for awake and
  // moved bodies; kPlaced: woken by the step, so from a pose not kept).
  enum : uint8_t { kStill, kCarried, kPlaced };
  std::vector<uint8_t> stepMove;
  std::vector<btTransform> poseBefore;
  int dispatching = 0;

  // ---- query scratch ----
  // A queued tree node with the ray's entry distance into its box, worked out when it
  // was queued (unused by queries that are not rays).
  struct QueuedNode {
    const btDbvtNode* node;
    float entry;
  };
  mutable std::vector<QueuedNode> stack;

  // membership helpers
  uint32_t allocId();
  void freeId(uint32_t id);
  Rigidbody* nearestBody(Collider& c) const;
  void markDirty(Rigidbody& b);
  void markDirty(Collider& c);
  void detachFromBullet(Rigidbody& b);
  void removeStandalone(Collider& c);
  void flush();
  void rebuildBody(Rigidbody& b);
  void rebuildStandalone(Collider& c);
  void wakeStatic(Collider& c);
  void sleepStatics();
  bool buildShape(Collider& c);
  void applySettings(Rigidbody& b);
  int groupOf(int layer) const { return int(1u << (layer & 31)); }
  int maskOf(int layer) const { return int(self.matrix_.row(layer)); }
  void refreshInterest(Collider& c);
  void forgetInterest(Collider& c);
  void setInterest(Collider& c, bool contacts, bool triggers);

  // the step
  void syncFromScene();
  void syncEdits();
  void syncSettings();
  void syncPoses();
  void writeBack();
  // A collider with a Bullet object of its own (a trigger, or one on no body) to where
  // its transform is now, if that moved.
  void followTransform(Collider& c);
  // A trigger on a body the step carried goes along with it (its transform, which the
  // next step reads, is left to be worked out when something asks).
  void carryRider(Collider& c, const btTransform& before, const btTransform& after);
  void collectPairs();
  void dispatchEvents();
  void dropPairsOf(Collider& c);
  void deliver(const Event& e);
};

// Access to the private parts of components for the module's own code.
struct PhysicsAccess {
  static void prepare(Rigidbody& b);  // pending edits taken in, so calls act at once
  // A mesh's vertices already hold the centre; other shapes are placed at it.
  static Vec3 shapeOffset(const Collider& c);
  static void shapeWorldPose(const Collider& c, Vec3& p, Quat& q);
  static Vec3 impactVelocity(const Collider& c, Vec3 point);
  // Does anything on the collider's object or its body's object hear trigger events?
  static bool hearsTriggers(const Collider& c) { return c.wantsTriggers_; }
};

// World pose of a collider's shape centre, from its transform (Bullet not involved).
void colliderPose(const Collider& c, Vec3& position, Quat& rotation);
// Absolute scale components (negative scales mirror nothing in physics).
Vec3 absScale(Vec3 s);
// A capsule at absolute scale `s`: its axis (0..2), its radius (scaled by the larger
// of the two scales across the axis) and half the length of its core segment.
struct ScaledCapsule {
  int axis;
  float radius, segmentHalf;
};
ScaledCapsule scaledCapsule(const ShapeParams& p, Vec3 s);

}  // namespace engine
