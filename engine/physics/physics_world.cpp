/*
 * Keeps a Bullet dynamics world in step with the scene's Rigidbody and Collider components and
 * turns Bullet's contacts into enter, stay and exit hooks. Changes to components mostly just mark
 * them dirty, and flush() later builds their shapes and Bullet objects. Each step() reads the
 * scene, simulates, writes poses back, and only then collects touching pairs and sends events, so
 * hooks see the new transforms. Version numbers stored with each pose tell the game's writes apart
 * from our own. The pair list of the last step, sorted by collider ids, is what the next one is
 * compared with.
 */
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {
// Bullet keeps (1 - damping)^dt of the velocity each step, so drag d decays it as
// e^(-d t). Past a drag of about 16, 1 - e^(-d) rounds to 1 in float and the body would
// stop dead every step: keep the largest damping below 1 instead.
btScalar dampingOf(float drag) {
  // Negative drag counts as none. A drag of 1 gives a damping of 1 - e^-1, about 0.632, which
  // leaves about 37% of the velocity after one second.
  if (drag <= 0) return 0;
  return std::min<btScalar>(btScalar(1) - std::exp(-drag), btScalar(1) - btScalar(1.2e-7));
}
}  // namespace

namespace {

using Clock = std::chrono::steady_clock;
double micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// Closer than this counts as touching (Bullet keeps points a little apart too).
constexpr float kTouchSlop = 0.01f;

// Per-child layer filtering inside compound bodies: each of our shapes carries its
// layer (user index) and the layers it touches (user index 2).
bool childShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
  // A shape that was given no layer still has Bullet's default user index of -1 and is let
  // through. Testing one direction is enough because the collision matrix is symmetric.
  int la = a->getUserIndex(), lb = b->getUserIndex();
  if (la < 0 || lb < 0) return true;
  return (uint32_t(a->getUserIndex2()) >> lb) & 1u;
}

// What the pair filter needs of one object: the body it belongs to (null for a collider on no
// body) and its ObjectBits.
struct FilterBits {
  const void* owner;
  int bits;
};

// A body's own object and a trigger riding on it both yield the same Rigidbody address, which is
// how the filter knows them as parts of one body.
FilterBits filterBits(const btCollisionObject* o) {
  if (o->getUserIndex() == kKindBody) return {o->getUserPointer(), o->getUserIndex3()};
  auto* c = static_cast<const Collider*>(o->getUserPointer());
  return {c ? c->attachedRigidbody() : nullptr, o->getUserIndex3()};
}

}  // namespace

// Group and mask of a body are the union over its solid colliders, so this first test passes if
// some part might touch; childShapesCollide then sorts out the single parts of compounds.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  FilterBits a = filterBits(static_cast<const btCollisionObject*>(p0->m_clientObject));
  FilterBits b = filterBits(static_cast<const btCollisionObject*>(p1->m_clientObject));
  // Two colliders without a body both have a null owner, which must not count as sharing one.
  if (a.owner && a.owner == b.owner) return false;
  if ((a.bits | b.bits) & kBitDynamic) return true;
  // No dynamic body is left here. A kinematic door against a static wall has only the moving bit
  // and is dropped; the same door against a static trigger has both bits and is kept; a static
  // trigger against a static wall lacks the moving bit and is dropped.
  return ((a.bits | b.bits) & kBitTrigger) && ((a.bits | b.bits) & kBitMoving);
}

Vec3 absScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// dims.x is the radius and dims.y the full height, caps included. Radius 0.5 and height 2 at scale
// 1 give a core half length of 2 * 0.5 - 0.5 = 0.5. A height below twice the radius gives 0, which
// is a sphere.
ScaledCapsule scaledCapsule(const ShapeParams& p, Vec3 s) {
  int axis = std::clamp(p.axis, 0, 2);
  float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
  float r = p.dims.x * across;
  return {axis, r, std::max(0.f, p.dims.y * s[axis] * 0.5f - r)};
}

// The centre goes through the whole transform, so the object's scale moves it too. Unlike
// shapeWorldPose this applies the centre to meshes as well.
void colliderPose(const Collider& c, Vec3& position, Quat& rotation) {
  const Transform& t = c.transform();
  position = t.transformPoint(c.center());
  rotation = t.rotation();
}

// Bullet works out every awake kinematic body's velocities from its last two poses each
// step, at the price of a matrix-to-rotation and an arc cosine each; most of ours (doors,
// props, parked hitboxes) stand still, and for those the answer is what it was.
void OwnDynamicsWorld::saveKinematicState(btScalar timeStep) {
  // Comparing bytes is stricter than comparing values (0 and -0 differ), so a mismatch can only
  // cause a needless recalculation, not a wrong skip.
  auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // Only bodies that are not static can be kinematic. An entry may outlive its body
  // (the list is compacted on removal); it is only used when all it holds matches.
  if (resting_.size() < size_t(m_nonStaticRigidBodies.size())) resting_.resize(size_t(m_nonStaticRigidBodies.size()));
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
    Resting& r = resting_[size_t(i)];
    const btTransform& pose = body->getWorldTransform();
    // A body with a motion state is not skipped, since Bullet reads a fresh pose from it. The
    // interpolation pose must equal the current one too, or the body has moved since the last step
    // and needs new velocities.
    if (timeStep == r.step && !body->getMotionState() && same(pose, r.pose) &&
        same(body->getInterpolationWorldTransform(), pose) && same(body->getLinearVelocity(), r.linear) &&
        same(body->getAngularVelocity(), r.angular) && same(body->getInterpolationLinearVelocity(), r.linear) &&
        same(body->getInterpolationAngularVelocity(), r.angular))
      continue;
    // Must be read before the call below, which copies the current pose into the interpolation
    // pose. A body that stops is therefore recalculated once more with equal poses, remembered
    // then, and skipped from the following step on.
    bool still = same(body->getInterpolationWorldTransform(), pose);
    body->saveKinematicState(timeStep);
    if (still && timeStep != btScalar(0)) {
      r.pose = pose;
      r.linear = body->getLinearVelocity();
      r.angular = body->getAngularVelocity();
      r.step = timeStep;
    } else {
      // No real step has this length, so the entry can't match until the body has stood still
      // through a step again.
      r.step = -1;
    }
  }
}

// Bullet damps and predicts every dynamic body, asleep or not. A sleeping one at rest
// keeps its zero velocity under damping and is not moved by the step; its prediction
// goes unread.
void OwnDynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
  const btVector3 zero(0, 0, 0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    // Both velocities must be exactly zero: a sleeping body that was given a velocity without
    // being woken still gets its damping and prediction.
    if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity() == zero &&
        body->getAngularVelocity() == zero)
      continue;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

// ---- PhysicsWorld --------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner) {
  dynamics.setGravity(toBt(owner.gravity_));
  // Bullet's AABB passes now skip objects that are not active, so code here that moves an object
  // calls updateSingleAabb itself.
  dynamics.setForceUpdateAllAabbs(false);
  // The filter is asked when the broadphase forms a pair, so it has to be in place before the
  // first object is added.
  dynamics.getPairCache()->setOverlapFilterCallback(&filter);
  // These two callbacks are globals of Bullet, shared by all physics worlds in the process. Each
  // world installs the same function, which reads only the shapes it is given.
  gCompoundChildShapePairCallback = childShapesCollide;
  gCompoundCompoundChildShapePairCallback = childShapesCollide;
  colliders.reserve(1024);
  bodies.reserve(1024);
  prev.reserve(1024);
  cur.reserve(1024);
  events.reserve(256);
  stack.reserve(256);
}

PhysicsWorld::Impl::~Impl() = default;

namespace {
// Bullet's allocations go through the recycling pool from before the first Bullet object.
std::unique_ptr<PhysicsWorld::Impl> makeImpl(PhysicsWorld& owner) {
  physics::recycleBulletMemory();
  return std::make_unique<PhysicsWorld::Impl>(owner);
}
}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(makeImpl(*this)) {}

// Colliders leave before bodies, so a leaving body has no parts left to mark dirty. Each remove()
// takes one entry off its list, which ends the loops, and quiet_ keeps exits from being sent.
PhysicsWorld::~PhysicsWorld() {
  // Components may outlive us (the world tears its objects down later): leave them
  // detached so their onDisable finds nothing to do.
  quiet_ = true;
  while (!impl_->colliders.empty()) remove(*impl_->colliders.back());
  while (!impl_->bodies.empty()) remove(*impl_->bodies.back());
}

// A missing file is no error and leaves the defaults. The current gravity is passed in, so a file
// without a gravity line keeps it, and when some lines are bad the good ones are applied even
// though the result is false.
bool PhysicsWorld::loadSettings(const std::string& path) {
  if (!std::filesystem::exists(path)) return true;
  Vec3 g = gravity_;
  bool ok = matrix_.loadFile(path, Layers::global(), &g);
  setGravity(g);
  collisionMatrixChanged();
  return ok;
}

void PhysicsWorld::collisionMatrixChanged() {
  // Groups and masks reach Bullet only when an object is added, so everything is rebuilt. Bodies
  // are marked as well, because a dirty solid collider does not by itself rebuild a body that is
  // in Bullet.
  for (Collider* c : impl_->colliders) c->built_ = false;
  for (Collider* c : impl_->colliders) impl_->markDirty(*c);
  for (Rigidbody* b : impl_->bodies) impl_->markDirty(*b);
}

void PhysicsWorld::setGravity(Vec3 g) {
  gravity_ = g;
  impl_->dynamics.setGravity(toBt(g));
  // Storing the opposite of the wanted value makes the next syncSettings see a difference and call
  // applySettings. Bullet's own setGravity reaches only the bodies that are awake.
  for (Rigidbody* b : impl_->bodies) b->applied_.useGravity = !b->useGravity;  // re-apply
}

void PhysicsWorld::flush() const { impl_->flush(); }

// ---- membership ----------------------------------------------------------------------

uint32_t PhysicsWorld::Impl::allocId() {
  // Freed ids are used again, the latest first. New ones start at 1, as remove() sets the id of a
  // collider that has left to 0.
  if (!freeIds.empty()) {
    uint32_t id = freeIds.back();
    freeIds.pop_back();
    return id;
  }
  return nextId++;
}

void PhysicsWorld::Impl::freeId(uint32_t id) { freeIds.push_back(id); }

// The first Rigidbody found on the way up decides, starting at the collider's own object. If that
// one is not in this physics world the result is null, even if a body further up is.
Rigidbody* PhysicsWorld::Impl::nearestBody(Collider& c) const {
  for (GameObject* o = &c.object(); o; o = o->parent())
    if (auto* rb = o->getComponent<Rigidbody>()) return rb->physics_ == &self ? rb : nullptr;
  return nullptr;
}

// The flag keeps each body in the list at most once. remove() relies on that: it erases a single
// entry, and a second one would be left pointing at a body that is gone.
void PhysicsWorld::Impl::markDirty(Rigidbody& b) {
  dirty = true;
  if (!b.inDirtyList_) {
    b.inDirtyList_ = true;
    dirtyBodies.push_back(&b);
  }
}

void PhysicsWorld::Impl::markDirty(Collider& c) {
  dirty = true;
  if (!c.inDirtyList_) {
    c.inDirtyList_ = true;
    dirtyColliders.push_back(&c);
  }
}

// Takes the body out of the simulation at once but keeps its btRigidBody, and with it the
// velocities. It has to happen before a caller frees a shape the body still uses; the next flush
// adds it back.
void PhysicsWorld::Impl::detachFromBullet(Rigidbody& b) {
  if (b.inBullet_) {
    dynamics.removeRigidBody(b.body_.get());
    b.inBullet_ = false;
  }
  markDirty(b);
}

void PhysicsWorld::Impl::removeStandalone(Collider& c) {
  if (!c.object_) return;
  // An object without a broadphase handle was not added to the world, so there is nothing to take
  // out before freeing it.
  if (c.object_->getBroadphaseHandle()) dynamics.removeCollisionObject(c.object_.get());
  c.object_.reset();
}

// Keeps `interested` equal to the number of colliders whose counted_ is set. A trigger counts even
// if nothing listens, and the counter moves only when the answer changes, so repeated calls are
// harmless.
void PhysicsWorld::Impl::setInterest(Collider& c, bool contacts, bool triggers) {
  c.wantsContacts_ = contacts;
  c.wantsTriggers_ = triggers;
  bool want = c.wantsContacts_ || c.isTrigger();
  if (want != c.counted_) {
    interested += want ? 1 : -1;
    c.counted_ = want;
  }
}

void PhysicsWorld::Impl::forgetInterest(Collider& c) {
  // No object has this many components, so the next refreshInterest can't take its early return.
  c.componentCount_ = ~size_t(0);
  interestStale = true;
}

void PhysicsWorld::Impl::refreshInterest(Collider& c) {
  GameObject& own = c.object();
  GameObject* bodyObject = c.owner_ && &c.owner_->object() != &own ? &c.owner_->object() : nullptr;
  // Folds both component counts into one number to compare. Three own components give 3; with four
  // more on a separate body object they give 3 + 4 + 1000003 = 1000010, so gaining or losing a
  // body object shows up as well.
  size_t count = own.components().size() + (bodyObject ? bodyObject->components().size() + 1000003 : 0);
  if (count == c.componentCount_) return;
  c.componentCount_ = count;
  bool contacts = false, triggers = false;
  for (GameObject* o : {&own, bodyObject}) {
    if (!o) continue;
    for (auto& k : o->components()) {
      contacts |= (k->type().hooks & kHookContact) != 0;
      triggers |= (k->type().hooks & kHookTrigger) != 0;
    }
  }
  setInterest(c, contacts, triggers);
}

// Joins the collider to this world; one already in a physics world is left alone. No shape is
// built here, since that waits for flush().
void PhysicsWorld::add(Collider& c) {
  if (c.physics_) return;
  Impl& m = *impl_;
  c.physics_ = this;
  c.id_ = m.allocId();
  c.layer_ = c.object().layer();
  c.built_ = false;
  c.poseVersion_ = ~0u;
  m.forgetInterest(c);
  c.wantsContacts_ = c.wantsTriggers_ = false;
  c.builtTrigger_ = c.isTrigger();
  c.listIndex_ = m.colliders.size();
  m.colliders.push_back(&c);
  if (Rigidbody* rb = m.nearestBody(c)) {
    c.owner_ = rb;
    rb->colliders_.push_back(&c);
    // A trigger gets a Bullet object of its own, so the body can stay in the simulation. A solid
    // collider changes the body's shape, and the whole body has to be rebuilt.
    if (c.isTrigger()) m.markDirty(c);
    else m.detachFromBullet(*rb);
  } else {
    m.markDirty(c);
  }
  // Comes after the owner is known, because hooks on the body's object count as interest too.
  m.refreshInterest(c);
}

void PhysicsWorld::remove(Collider& c) {
  if (c.physics_ != this) return;
  Impl& m = *impl_;
  // Exits are sent first, while the collider still has its body, id and world for the hooks to
  // look at.
  m.dropPairsOf(c);
  if (Rigidbody* rb = c.owner_) {
    rb->colliders_.erase(std::find(rb->colliders_.begin(), rb->colliders_.end(), &c));
    // A trigger is normally no part of the body's shape. One whose isTrigger was switched on since
    // the last build still is, as a compound child or as the body's only shape, so the body must
    // leave Bullet before that shape is freed below.
    if (!c.isTrigger() || c.childIndex_ >= 0 || (rb->body_ && rb->body_->getCollisionShape() == c.shape_.get()))
      m.detachFromBullet(*rb);
    c.owner_ = nullptr;
  }
  // Order matters from here: the Bullet object goes before the shape it points at, and the shape
  // before the mesh array it reads its triangles from.
  m.removeStandalone(c);
  c.shape_.reset();
  c.meshArray_.reset();
  c.childIndex_ = -1;
  if (c.inDirtyList_) {
    m.dirtyColliders.erase(std::find(m.dirtyColliders.begin(), m.dirtyColliders.end(), &c));
    c.inDirtyList_ = false;
  }
  if (c.inWakingList_) {
    m.wakingStatics.erase(std::find(m.wakingStatics.begin(), m.wakingStatics.end(), &c));
    c.inWakingList_ = false;
  }
  if (c.counted_) --m.interested;
  c.counted_ = false;
  c.wantsContacts_ = c.wantsTriggers_ = false;
  // Swap-remove from the list.
  Collider* last = m.colliders.back();
  // The last entry takes the freed place and learns its new index: removing B from A, B, C leaves
  // A, C with C at index 1. If the collider is itself the last entry, this assigns it to itself
  // and the pop removes it.
  m.colliders[c.listIndex_] = last;
  last->listIndex_ = c.listIndex_;
  m.colliders.pop_back();
  m.freeId(c.id_);
  c.id_ = 0;
  c.physics_ = nullptr;
  c.built_ = false;
}

void PhysicsWorld::add(Rigidbody& b) {
  if (b.physics_) return;
  Impl& m = *impl_;
  b.physics_ = this;
  b.listIndex_ = m.bodies.size();
  m.bodies.push_back(&b);
  b.applied_ = {};
  b.poseVersion_ = ~0u;
  b.colliders_.clear();
  // Claim the colliders below that already joined: as statics, or as parts of a body
  // further up.
  std::vector<GameObject*> walk{&b.object()};
  while (!walk.empty()) {
    GameObject* o = walk.back();
    walk.pop_back();
    // A nested body keeps its own colliders, so the walk does not go below it.
    if (o != &b.object() && o->getComponent<Rigidbody>()) continue;
    for (auto& k : o->components()) {
      auto* c = dynamic_cast<Collider*>(k.get());
      if (!c || c->physics_ != this) continue;
      if (Rigidbody* outer = c->owner_) {
        // The collider passes from a body further up to this one. The outer body is detached too,
        // since its compound may still hold the shape.
        outer->colliders_.erase(std::find(outer->colliders_.begin(), outer->colliders_.end(), c));
        m.detachFromBullet(*outer);
      }
      m.removeStandalone(*c);
      c->childIndex_ = -1;
      c->built_ = false;  // a mesh becomes a hull on a body
      c->owner_ = &b;
      m.forgetInterest(*c);
      b.colliders_.push_back(c);
      if (c->isTrigger()) m.markDirty(*c);
    }
    for (GameObject* ch : o->children())
      if (ch->activeInHierarchy()) walk.push_back(ch);
  }
  m.markDirty(b);
}

// The colliders stay in the world without an owner. Bullet lets go of the body first, because the
// shapes it uses change hands below.
void PhysicsWorld::remove(Rigidbody& b) {
  if (b.physics_ != this) return;
  Impl& m = *impl_;
  if (b.inBullet_) {
    m.dynamics.removeRigidBody(b.body_.get());
    b.inBullet_ = false;
  }
  for (Collider* c : b.colliders_) {
    c->owner_ = nullptr;
    c->childIndex_ = -1;
    c->built_ = false;
    m.forgetInterest(*c);
    m.markDirty(*c);  // becomes static at the next flush (unless it leaves too)
  }
  b.colliders_.clear();
  if (b.body_) {
    // Saved so that a body added again starts with the velocities it left with; rebuildBody gives
    // them to the new btRigidBody.
    b.pendingVelocity_ = toVec(b.body_->getLinearVelocity());
    b.pendingAngularVelocity_ = toVec(b.body_->getAngularVelocity());
  }
  b.body_.reset();
  b.compound_.reset();
  if (b.inDirtyList_) {
    m.dirtyBodies.erase(std::find(m.dirtyBodies.begin(), m.dirtyBodies.end(), &b));
    b.inDirtyList_ = false;
  }
  Rigidbody* last = m.bodies.back();
  m.bodies[b.listIndex_] = last;
  last->listIndex_ = b.listIndex_;
  m.bodies.pop_back();
  b.physics_ = nullptr;
}

// ---- building the Bullet side --------------------------------------------------------

bool PhysicsWorld::Impl::buildShape(Collider& c) {
  ShapeParams p = c.params();
  Vec3 scale = absScale(c.transform().lossyScale());
  // Same parameters and scale mean the old shape can stay, which spares a mesh its hull or tree.
  // Layer and mask are refreshed all the same, as they may have changed without the shape.
  if (c.built_ && c.shape_ && p == c.builtParams_ && scale == c.builtScale_) {
    c.shape_->setUserIndex(c.layer_);
    c.shape_->setUserIndex2(maskOf(c.layer_));
    return false;
  }
  c.builtParams_ = p;
  c.builtScale_ = scale;
  c.built_ = true;
  c.kind_ = p.kind;
  // The old shape is freed before the mesh array, because a triangle mesh shape only points into
  // it.
  c.shape_.reset();
  c.meshArray_.reset();
  switch (ShapeKind(p.kind)) {
    case ShapeKind::Box: {
      // dims holds full sizes, so they are halved here. A flat box of 2 x 0 x 2 becomes half sizes
      // 1, 0.0001 and 1 instead of having no thickness.
      Vec3 h = glm::max(p.dims * 0.5f * scale, Vec3(1e-4f));
      c.half_ = h;
      auto box = std::make_unique<btBoxShape>(toBt(h));
      float minHalf = std::min({h.x, h.y, h.z});
      // A fifth of the thinnest half size, at most 0.04: a box 0.1 thick has a half size of 0.05
      // and gets a margin of 0.01. A fixed margin of 0.04 would fill most of it.
      box->setMargin(std::min(0.04f, minHalf * 0.2f));
      c.shape_ = std::move(box);
      break;
    }
    case ShapeKind::Sphere: {
      // Under uneven scale the sphere stays round and takes the largest factor: radius 0.5 at
      // scale 1, 3, 2 becomes 1.5.
      float r = std::max(p.dims.x * std::max({scale.x, scale.y, scale.z}), 1e-4f);
      c.radius_ = r;
      c.shape_ = std::make_unique<btSphereShape>(r);
      break;
    }
    case ShapeKind::Capsule: {
      ScaledCapsule cap = scaledCapsule(p, scale);
      const int axis = cap.axis;
      float r = std::max(cap.radius, 1e-4f);
      // Bullet wants the length between the cap centres, not the full height: radius 0.5 and
      // height 2 give 1. It is worked out again from the radius after its lower limit, so the
      // cached sizes match the Bullet shape.
      float seg = std::max(0.f, p.dims.y * scale[axis] - 2 * r);
      c.radius_ = r;
      c.segmentHalf_ = seg * 0.5f;
      c.axis_ = axis;
      if (axis == 0) c.shape_ = std::make_unique<btCapsuleShapeX>(r, seg);
      else if (axis == 1) c.shape_ = std::make_unique<btCapsuleShape>(r, seg);
      else c.shape_ = std::make_unique<btCapsuleShapeZ>(r, seg);
      break;
    }
    case ShapeKind::Mesh: {
      std::vector<Vec3> verts;
      std::vector<int> idx;
      static_cast<const MeshCollider&>(c).localMesh(verts, idx);
      // Kept in the collider because Bullet's triangle array stores only pointers into these
      // vectors. They must not change while a shape built on them is alive.
      c.meshVertices_.clear();
      c.meshIndices_.clear();
      for (Vec3 v : verts) {
        Vec3 s = (v + p.center) * scale;  // centre folded in: the mesh shape sits at the object
        c.meshVertices_.insert(c.meshVertices_.end(), {s.x, s.y, s.z});
      }
      // Needs whole triangles and indices inside the vertex list, negative ones refused, since
      // Bullet would read past the vertices otherwise.
      bool valid = idx.size() >= 3 && idx.size() % 3 == 0;
      for (int i : idx) valid &= i >= 0 && size_t(i) < verts.size();
      if (!valid) {
        logLine("physics: MeshCollider on '", c.object().path(), "' has no usable triangles");
        // With kind None, raycasts and sphere overlaps pass the collider by. built_ stays true, so
        // the message is not logged again until the parameters, the scale or something else forces
        // a build.
        c.kind_ = int(ShapeKind::None);
        c.shape_ = std::make_unique<btEmptyShape>();
        break;
      }
      c.meshIndices_ = idx;
      // Bullet's triangle mesh shape is meant for objects that don't move, so a mesh on a body,
      // triggers included, becomes a convex hull. This is why a change of owner clears built_.
      if (nearestBody(c)) {
        auto hull = std::make_unique<btConvexHullShape>(c.meshVertices_.data(), int(verts.size()), int(sizeof(float) * 3));
        hull->optimizeConvexHull();
        c.shape_ = std::move(hull);
      } else {
        c.meshArray_ = std::make_unique<btTriangleIndexVertexArray>(
            int(c.meshIndices_.size() / 3), c.meshIndices_.data(), int(sizeof(int) * 3), int(verts.size()),
            c.meshVertices_.data(), int(sizeof(float) * 3));
        c.shape_ = std::make_unique<btBvhTriangleMeshShape>(c.meshArray_.get(), true);
      }
      break;
    }
    case ShapeKind::None:
      c.shape_ = std::make_unique<btEmptyShape>();
      break;
  }
  // The pointer leads from a contact or a query back to the collider; the two indices are what
  // childShapesCollide reads.
  c.shape_->setUserPointer(&c);
  c.shape_->setUserIndex(c.layer_);
  c.shape_->setUserIndex2(maskOf(c.layer_));
  return true;
}

Vec3 PhysicsAccess::shapeOffset(const Collider& c) {
  return c.kind_ == int(ShapeKind::Mesh) ? Vec3(0) : c.center();
}

void PhysicsAccess::shapeWorldPose(const Collider& c, Vec3& p, Quat& q) {
  const Transform& t = c.transform();
  p = t.transformPoint(shapeOffset(c));
  q = t.rotation();
}

namespace {
inline Vec3 shapeOffset(const Collider& c) { return PhysicsAccess::shapeOffset(c); }
inline void shapeWorldPose(const Collider& c, Vec3& p, Quat& q) { PhysicsAccess::shapeWorldPose(c, p, q); }
}  // namespace

// Gives a trigger, or a collider on no body, a Bullet object of its own. Solid colliders on a body
// don't come here, as they are part of the body's shape.
void PhysicsWorld::Impl::rebuildStandalone(Collider& c) {
  removeStandalone(c);
  buildShape(c);
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(c.shape_.get());
  obj->setUserPointer(&c);
  obj->setUserIndex(kKindCollider);
  int flags = 0, bits = 0;
  if (c.isTrigger()) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    bits |= kBitTrigger;
  }
  // A trigger on a body moves with it, so it is kinematic and never falls asleep. As a static
  // object it would not be tested against other static ones.
  if (c.owner_) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    bits |= kBitMoving;
    obj->setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  }
  obj->setCollisionFlags(flags);
  obj->setUserIndex3(bits);
  Vec3 p;
  Quat q;
  shapeWorldPose(c, p, q);
  obj->setWorldTransform(toBt(p, q));
  obj->setInterpolationWorldTransform(obj->getWorldTransform());
  // Records the transform version this pose came from, so followTransform does nothing until the
  // transform changes again.
  c.poseVersion_ = c.transform().version();
  c.builtTrigger_ = c.isTrigger();
  c.childIndex_ = -1;
  c.object_ = std::move(obj);
  dynamics.addCollisionObject(c.object_.get(), groupOf(c.layer_), maskOf(c.layer_));
  dynamics.updateSingleAabb(c.object_.get());
  if (!c.owner_) wakeStatic(c);
}

// Static colliders sleep, like the bodies resting on them: Bullet then skips the pairs
// where neither side is awake (a parked car on the ground), as it does for static
// bodies. One that is new or moved stays awake through the next step, so what it now
// overlaps is found even if that is asleep.
void PhysicsWorld::Impl::wakeStatic(Collider& c) {
  // The state is set on each call, but the collider is listed only once, since remove() erases a
  // single entry.
  c.object_->setActivationState(ACTIVE_TAG);
  if (c.inWakingList_) return;
  c.inWakingList_ = true;
  wakingStatics.push_back(&c);
}

void PhysicsWorld::Impl::sleepStatics() {
  for (Collider* c : wakingStatics) {
    c->inWakingList_ = false;
    // The collider may have lost its object or been claimed by a body since it was listed. A
    // trigger on a body has to stay awake, so those are only taken off the list.
    if (c->object_ && !c->owner_) c->object_->setActivationState(ISLAND_SLEEPING);
  }
  wakingStatics.clear();
}

// Pushes to Bullet only what differs from applied_, the record of what it was last given. Callers
// that need a value sent again spoil that record first, as rebuildBody does with the mass.
void PhysicsWorld::Impl::applySettings(Rigidbody& b) {
  btRigidBody& r = *b.body_;
  Rigidbody::Applied want;
  // Bullet takes a mass of 0 as immovable, so a dynamic body keeps at least 0.001.
  want.mass = std::max(b.mass, 1e-3f);
  want.drag = std::max(b.drag, 0.f);
  want.angularDrag = std::max(b.angularDrag, 0.f);
  want.useGravity = b.useGravity;
  want.isKinematic = b.isKinematic;
  want.freeze = b.freezeBits();
  Rigidbody::Applied& have = b.applied_;
  if (want.isKinematic != have.isKinematic || want.mass != have.mass) {
    if (want.isKinematic) {
      r.setMassProps(0, btVector3(0, 0, 0));
      // No mass marks a body static: unmarked, Bullet keeps it among the moving bodies
      // whose velocities and sleep it tracks.
      r.setCollisionFlags((r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                          ~btCollisionObject::CF_STATIC_OBJECT);
      r.setLinearVelocity(btVector3(0, 0, 0));
      r.setAngularVelocity(btVector3(0, 0, 0));
      // Falls asleep after standing still like a dynamic body (the step wakes it when
      // it moves), so parked parts cost nothing and let what rests on them sleep too.
      r.forceActivationState(ACTIVE_TAG);
      r.activate(true);
    } else {
      r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      btVector3 inertia(0, 0, 0);
      const btCollisionShape* s = r.getCollisionShape();
      // A body without solid colliders has no shape to take inertia from and gets a tenth of its
      // mass on each axis: mass 10 gives 1.
      if (s && s->getShapeType() != EMPTY_SHAPE_PROXYTYPE) s->calculateLocalInertia(want.mass, inertia);
      else inertia = btVector3(1, 1, 1) * (0.1f * want.mass);
      r.setMassProps(want.mass, inertia);
      if (have.isKinematic || r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
      r.activate(true);
    }
    r.updateInertiaTensor();
  }
  if (want.drag != have.drag || want.angularDrag != have.angularDrag)
    r.setDamping(dampingOf(want.drag), dampingOf(want.angularDrag));
  if (want.useGravity != have.useGravity || want.isKinematic != have.isKinematic) {
    if (want.useGravity) {
      r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      r.setGravity(toBt(self.gravity_));
    } else {
      r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      r.setGravity(btVector3(0, 0, 0));
    }
  }
  if (want.freeze != have.freeze) {
    uint8_t f = want.freeze;
    // A factor of 0 blocks an axis. Bits 1, 2 and 4 are movement along x, y and z, and 8, 16 and
    // 32 rotation about them: a freeze of 5 is 1 + 4 and gives linear factors 0, 1, 0.
    r.setLinearFactor(btVector3(f & 1 ? 0 : 1, f & 2 ? 0 : 1, f & 4 ? 0 : 1));
    r.setAngularFactor(btVector3(f & 8 ? 0 : 1, f & 16 ? 0 : 1, f & 32 ? 0 : 1));
  }
  // The pair filter reads these bits when pairs form, so a body that changes between kinematic and
  // dynamic also has to be added again.
  r.setUserIndex3(want.isKinematic ? kBitMoving : (kBitMoving | kBitDynamic));
  have = want;
}

// Makes the body's shape from its solid colliders and puts it back into Bullet. The btRigidBody is
// created once and then reused, so velocities last through later rebuilds.
void PhysicsWorld::Impl::rebuildBody(Rigidbody& b) {
  if (b.inBullet_) {
    dynamics.removeRigidBody(b.body_.get());
    b.inBullet_ = false;
  }
  Collider* solo = nullptr;
  int solids = 0;
  int layerBits = 0, layerMask = 0;
  for (Collider* c : b.colliders_) {
    c->layer_ = c->object().layer();
    if (c->isTrigger()) {
      // A trigger's object is kept unless it is missing, out of date, of the other kind, or was
      // made while the collider had no body, which shows in the absent kinematic flag.
      if (!c->object_ || !c->built_ || c->builtTrigger_ != c->isTrigger() ||
          !(c->object_->getCollisionFlags() & btCollisionObject::CF_KINEMATIC_OBJECT))
        rebuildStandalone(*c);
      continue;
    }
    removeStandalone(*c);
    buildShape(*c);
    c->builtTrigger_ = false;
    ++solids;
    solo = c;
    layerBits |= groupOf(c->layer_);
    layerMask |= maskOf(c->layer_);
  }
  // A single solid collider on the body's own object with no offset can serve as the body's shape
  // directly, without a compound around it.
  bool direct = solids == 1 && &solo->object() == &b.object() && shapeOffset(*solo) == Vec3(0);
  btCollisionShape* shape = &emptyShape;
  // Held until the end of the function, because the btRigidBody points at the old compound until
  // setCollisionShape replaces it.
  std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound_);
  Vec3 bodyPos = b.transform().position();
  Quat bodyRot = b.transform().rotation();
  if (direct) {
    solo->childIndex_ = -1;
    solo->poseVersion_ = solo->transform().version();
    shape = solo->shape_.get();
  } else if (solids > 0) {
    // The first argument asks Bullet for a tree over the children, used here only above eight
    // parts.
    b.compound_ = std::make_unique<btCompoundShape>(solids > 8, solids);
    // Child poses are relative to the body: with no rotation, a body at x = 5 and a part at x = 6
    // give a child at x = 1.
    btTransform inv = toBt(bodyPos, bodyRot).inverse();
    for (Collider* c : b.colliders_) {
      if (c->isTrigger()) continue;
      Vec3 p;
      Quat q;
      shapeWorldPose(*c, p, q);
      c->childIndex_ = b.compound_->getNumChildShapes();
      c->poseVersion_ = c->transform().version();
      b.compound_->addChildShape(inv * toBt(p, q), c->shape_.get());
    }
    shape = b.compound_.get();
  }
  // With no solid collider to name a layer, the body filters by the layer of its own object.
  if (solids == 0) {
    layerBits = groupOf(b.object().layer());
    layerMask = maskOf(b.object().layer());
  }
  if (!b.body_) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
    b.body_ = std::make_unique<btRigidBody>(info);
    b.body_->setUserPointer(&b);
    b.body_->setUserIndex(kKindBody);
    b.body_->setLinearVelocity(toBt(b.pendingVelocity_));
    b.body_->setAngularVelocity(toBt(b.pendingAngularVelocity_));
    b.body_->setWorldTransform(toBt(bodyPos, bodyRot));
    b.body_->setInterpolationWorldTransform(b.body_->getWorldTransform());
  } else {
    b.body_->setCollisionShape(shape);
  }
  b.poseVersion_ = b.transform().version();
  b.usesCompound_ = shape == b.compound_.get() && b.compound_;
  b.applied_.mass = -1;  // inertia depends on the shape: recompute
  // The opposite value makes applySettings go through mass, activation and gravity again,
  // whichever kind the body is.
  b.applied_.isKinematic = !b.isKinematic;
  applySettings(b);
  dynamics.addRigidBody(b.body_.get(), layerBits, layerMask);
  b.inBullet_ = true;
  dynamics.updateSingleAabb(b.body_.get());
  for (Collider* c : b.colliders_) forgetInterest(*c);
}

void PhysicsWorld::Impl::flush() {
  if (!dirty) return;
  // In the order things were marked, so bodies enter Bullet in creation order (the
  // solver's order, and so the simulation, follows it). Building can mark more (a body
  // rebuild rebuilds its triggers): loop until quiet.
  while (!dirtyBodies.empty() || !dirtyColliders.empty()) {
    for (size_t i = 0; i < dirtyBodies.size(); ++i) {
      Rigidbody* b = dirtyBodies[i];
      b->inDirtyList_ = false;
      rebuildBody(*b);
    }
    dirtyBodies.clear();
    for (size_t i = 0; i < dirtyColliders.size(); ++i) {
      Collider* c = dirtyColliders[i];
      c->inDirtyList_ = false;
      c->layer_ = c->object().layer();
      // Bodies were rebuilt just before, so a solid part needs nothing more if its body is in
      // Bullet. If not, the body is marked and the outer loop runs again.
      if (c->isTrigger() || !c->owner_) rebuildStandalone(*c);
      else if (!c->owner_->inBullet_) markDirty(*c->owner_);
    }
    dirtyColliders.clear();
  }
  dirty = false;
}

// ---- the step ------------------------------------------------------------------------

void PhysicsWorld::Impl::syncFromScene() {
  // Edits and settings only detach and mark, and flush then rebuilds. Poses come after that
  // because they are written into the new objects and compounds.
  syncEdits();
  syncSettings();
  flush();
  syncPoses();
  for (Collider* c : colliders)
    if (c->object_) followTransform(*c);
}

namespace {
// Bit for bit, which is all an edit check needs (and cheaper than comparing the vectors).
bool sameParams(const ShapeParams& a, const ShapeParams& b) {
  // Padding bytes could differ between equal values and make every check report an edit. A
  // difference in bytes alone, such as 0 against -0, costs no more than a needless rebuild.
  static_assert(sizeof(ShapeParams) == 40, "ShapeParams has no padding to compare");
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// Edits to fields, layers, shapes and hook interest. A collider's fields tell it when
// they are written; its scale can only change with its pose; layers and hook interest
// only with the hierarchy (GameObject::setLayer bumps it too).
void PhysicsWorld::Impl::syncEdits() {
  uint64_t hierarchy = self.world().hierarchyVersion();
  bool recheck = interestStale || hierarchy != seenHierarchy;
  // Cleared before the loop: interest forgotten later, such as by a rebuild in the flush that
  // follows, is left for the next step.
  interestStale = false;
  seenHierarchy = hierarchy;
  for (Collider* c : colliders) {
    const Transform& t = c->transform();
    bool moved = t.version() != c->poseVersion_;
    bool edited = c->edited_;
    if (!edited && !moved && !recheck) continue;
    c->edited_ = false;
    int layer = c->object().layer();
    bool changed = layer != c->layer_ || c->isTrigger() != c->builtTrigger_;
    if (!changed && c->built_) {
      if (edited) changed = !sameParams(c->params(), c->builtParams_);
      if (!changed && moved) changed = absScale(t.lossyScale()) != c->builtScale_;
    }
    if (changed) {
      c->layer_ = layer;
      c->built_ = false;
      // Even for a trigger the whole body is rebuilt, since a switch of isTrigger moves the shape
      // into or out of the body's shape.
      if (c->owner_) detachFromBullet(*c->owner_);
      else markDirty(*c);
    }
    if (recheck) refreshInterest(*c);
    if (recheck || edited) setInterest(*c, c->wantsContacts_, c->wantsTriggers_);  // isTrigger may have changed
  }
}

void PhysicsWorld::Impl::syncSettings() {
  for (Rigidbody* b : bodies) {
    if (!b->body_) continue;
    // The quick way out needs both halves: the bytes show that the game wrote nothing, and
    // applied_ shows that we did not spoil the record to force an update, as setGravity does.
    if (b->settingsSeen_ && b->applied_ == b->seenApplied_ &&
        std::memcmp(b->settingsBytes(), b->seenSettings_, Rigidbody::kSettingsBytes) == 0)
      continue;
    if (b->isKinematic != b->applied_.isKinematic) {
      detachFromBullet(*b);  // the pair filter must see the change: re-add
      continue;
    }
    Rigidbody::Applied& a = b->applied_;
    // Compared after the same limits applySettings uses. Otherwise a mass of 0 would differ from
    // the stored 0.001 at each check.
    if (std::max(b->mass, 1e-3f) != a.mass || std::max(b->drag, 0.f) != a.drag ||
        std::max(b->angularDrag, 0.f) != a.angularDrag || b->useGravity != a.useGravity || b->freezeBits() != a.freeze)
      applySettings(*b);
    std::memcpy(b->seenSettings_, b->settingsBytes(), Rigidbody::kSettingsBytes);
    b->seenApplied_ = b->applied_;
    b->settingsSeen_ = true;
  }
}

// Poses: transforms written by the game move bodies and their parts.
void PhysicsWorld::Impl::syncPoses() {
  // Sized by the capacity of the body list, so it need not grow with each body added.
  if (poseBefore.size() < bodies.size()) poseBefore.resize(bodies.capacity());
  for (Rigidbody* b : bodies) {
    if (!b->inBullet_) continue;
    btRigidBody& r = *b->body_;
    Transform& t = b->transform();
    uint32_t v = t.version();
    bool moved = v != b->poseVersion_;
    if (moved || b->hasMovePosition_ || b->hasMoveRotation_) {
      Vec3 p = b->hasMovePosition_ ? b->movePosition_ : t.position();
      Quat q = b->hasMoveRotation_ ? b->moveRotation_ : t.rotation();
      // Each half of the pose is chosen alone: a requested move wins, then a transform the game
      // wrote, then Bullet's own value. With only a position move pending, the rotation stays
      // exactly as Bullet has it.
      if (!b->hasMovePosition_ && !moved) p = toVec(r.getWorldTransform().getOrigin());
      if (!b->hasMoveRotation_ && !moved) q = toQuat(r.getWorldTransform().getRotation());
      r.setWorldTransform(toBt(p, q));
      // A kinematic body keeps its old interpolation pose, from which Bullet works out its
      // velocity: 0.1 units in a step of 0.02 s is 5 units a second. A dynamic body is simply put
      // there, without gaining speed from the jump.
      if (!b->isKinematic) r.setInterpolationWorldTransform(r.getWorldTransform());
      r.activate(true);
      dynamics.updateSingleAabb(&r);
    }
    if (b->usesCompound_) {
      bool childMoved = false;
      btTransform inv;
      for (Collider* c : b->colliders_) {
        if (c->childIndex_ < 0 || c->transform().version() == c->poseVersion_) continue;
        if (!childMoved) inv = toBt(t.position(), t.rotation()).inverse();
        childMoved = true;
        Vec3 p;
        Quat q;
        shapeWorldPose(*c, p, q);
        // The false puts off the compound's bounds, which are worked out once below after all
        // children have moved.
        b->compound_->updateChildTransform(c->childIndex_, inv * toBt(p, q), false);
        c->poseVersion_ = c->transform().version();
      }
      if (childMoved) {
        b->compound_->recalculateLocalAabb();
        r.activate(true);
        dynamics.updateSingleAabb(&r);
      }
    } else if (moved) {
      // Its only solid collider, if any, is on the body's own object.
      for (Collider* c : b->colliders_)
        if (!c->isTrigger()) c->poseVersion_ = c->transform().version();
    }
    b->poseVersion_ = v;
    // Noted before the step because a body can move and fall asleep in the same step; writeBack
    // must still copy that last movement.
    b->wasActive_ = r.isActive();
    // What riders were placed against: the transform, which a move has not reached yet.
    if (b->hasMovePosition_ || b->hasMoveRotation_) poseBefore[b->listIndex_] = toBt(t.position(), t.rotation());
    else if (b->wasActive_) poseBefore[b->listIndex_] = r.getWorldTransform();
    // impactVelocity reads these after the step, when the solver has already changed the body's
    // own velocities.
    b->stepVelocity_ = toVec(r.getLinearVelocity());
    b->stepAngularVelocity_ = toVec(r.getAngularVelocity());
  }
}

void PhysicsWorld::Impl::followTransform(Collider& c) {
  uint32_t v = c.transform().version();
  if (v == c.poseVersion_) return;
  c.poseVersion_ = v;
  Vec3 p;
  Quat q;
  shapeWorldPose(c, p, q);
  c.object_->setWorldTransform(toBt(p, q));
  dynamics.updateSingleAabb(c.object_.get());
  if (!c.owner_) wakeStatic(c);
}

void PhysicsWorld::Impl::carryRider(Collider& c, const btTransform& before, const btTransform& after) {
  // Keeps the rider's place relative to the body. Without rotation, a body going from x = 2 to x =
  // 5 takes a trigger at x = 3 to x = 6.
  c.object_->setWorldTransform(after * before.inverseTimes(c.object_->getWorldTransform()));
  dynamics.updateSingleAabb(c.object_.get());
}

void PhysicsWorld::Impl::writeBack() {
  stepMove.assign(bodies.size(), kStill);
  for (Rigidbody* b : bodies) {
    if (!b->inBullet_) continue;
    btRigidBody& r = *b->body_;
    bool placed = b->hasMovePosition_ || b->hasMoveRotation_;
    // A kinematic body's transform belongs to the game, so it is written only to carry out a
    // requested move. A dynamic one is written if it was awake on either side of the step.
    bool write = b->isKinematic ? placed : (b->wasActive_ || r.isActive());
    b->hasMovePosition_ = b->hasMoveRotation_ = false;
    if (!write) continue;
    // A body that slept before the step has no current entry in poseBefore. Its riders can't be
    // carried by the difference and are placed from their transforms instead.
    stepMove[b->listIndex_] = placed || b->wasActive_ ? kCarried : kPlaced;
    const btTransform& w = r.getWorldTransform();
    Transform& t = b->transform();
    t.setPositionAndRotation(toVec(w.getOrigin()), toQuat(w.getRotation()));
    // Our own write changes the versions, so they are recorded again here and for the solid parts
    // below. Otherwise the next step would take it for an edit by the game and wake the body.
    b->poseVersion_ = t.version();
    for (Collider* c : b->colliders_)
      if (!c->isTrigger()) c->poseVersion_ = c->transform().version();
    // Integration has just moved the body, and the next step skips Bullet's own pass over the
    // AABBs. Kinematic bodies had theirs updated when syncPoses placed them.
    if (!b->isKinematic) dynamics.updateSingleAabb(&r);
  }
  // Triggers riding on bodies follow them now, so queries before the next step agree.
  // Most ride on limbs that the next frame's animation moves anyway: carried along with
  // their body, they leave their transforms to be worked out when read (the next step
  // places them from those again).
  for (Collider* c : colliders) {
    if (!c->object_ || !c->owner_) continue;
    size_t i = c->owner_->listIndex_;
    if (stepMove[i] == kCarried) carryRider(*c, poseBefore[i], c->owner_->body_->getWorldTransform());
    else if (stepMove[i] == kPlaced) followTransform(*c);
  }
}

void PhysicsWorld::step(float dt) {
  Impl& m = *impl_;
  auto t0 = Clock::now();
  m.syncFromScene();
  auto t1 = Clock::now();
  m.dynamics.aabbsCurrent = true;
  // With 0 substeps Bullet advances once by exactly dt, without saving up time or interpolating;
  // the caller is expected to pass fixed steps.
  m.dynamics.stepSimulation(dt, 0, dt);
  m.sleepStatics();
  auto t2 = Clock::now();
  m.writeBack();
  auto t3 = Clock::now();
  m.collectPairs();
  m.dispatchEvents();
  auto t4 = Clock::now();
  stats_.bulletMicros = micros(t1, t2);
  stats_.eventMicros = micros(t3, t4);
  stats_.stepMicros = micros(t0, t4);
  stats_.bodies = int(m.bodies.size());
  stats_.colliders = int(m.colliders.size());
  int sleeping = 0;
  for (Rigidbody* b : m.bodies)
    if (b->inBullet_ && !b->isKinematic && !b->body_->isActive()) ++sleeping;
  stats_.sleepingBodies = sleeping;
}

// ---- events --------------------------------------------------------------------------

namespace {

Collider* colliderOf(const btCollisionObject* o, int index) {
  if (o->getUserIndex() == kKindCollider) return static_cast<Collider*>(o->getUserPointer());
  const btCollisionShape* s = o->getCollisionShape();
  if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* cs = static_cast<const btCompoundShape*>(s);
    // For a compound the contact's index names the child. One out of range gives null, and
    // collectPairs leaves that point out.
    if (index < 0 || index >= cs->getNumChildShapes()) return nullptr;
    s = cs->getChildShape(index);
  }
  return static_cast<Collider*>(s->getUserPointer());
}

bool isDynamic(const Collider* c) { return c->attachedRigidbody() && !c->attachedRigidbody()->isKinematic; }

}  // namespace

// Velocities from before the step: after it the solver has already stopped the impact.
Vec3 PhysicsAccess::impactVelocity(const Collider& c, Vec3 point) {
  Rigidbody* rb = c.attachedRigidbody();
  if (!rb || !rb->body_) return Vec3(0);
  // Adds the part due to spin: turning at 2 about z, a point 1 along x from the body moves at 2
  // along y. Colliders without a body count as standing still.
  return rb->stepVelocity_ + glm::cross(rb->stepAngularVelocity_, point - rb->position());
}

namespace {

}  // namespace

// Fills `cur` with one record for each touching pair that matters, sorted by key. Dead records
// leave first because their ids may already belong to new colliders, and an equal key would pass
// for a pair still touching.
void PhysicsWorld::Impl::collectPairs() {
  // Drop what removals marked dead since the last step.
  prev.erase(std::remove_if(prev.begin(), prev.end(), [](const Pair& p) { return p.dead; }), prev.end());
  cur.clear();
  // Earlier pairs still need their exits, so the shortcut is taken only when there are none.
  if (interested == 0 && prev.empty()) return;
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
    int points = mf->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* oa = mf->getBody0();
    const btCollisionObject* ob = mf->getBody1();
    Collider* lastA = nullptr;
    Collider* lastB = nullptr;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = mf->getContactPoint(k);
      // Distance is negative when the shapes overlap and positive across a gap, so a gap of up to
      // 0.01 still counts as touching.
      if (pt.getDistance() > kTouchSlop) continue;
      Collider* ca = colliderOf(oa, pt.m_index0);
      Collider* cb = colliderOf(ob, pt.m_index1);
      if (!ca || !cb || !ca->physics_ || !cb->physics_) continue;
      bool trigger = ca->isTrigger() || cb->isTrigger();
      // Trigger pairs are kept whether or not anyone listens; contact pairs only if one side has a
      // contact hook and, below, one side is dynamic.
      if (!trigger && !(ca->wantsContacts_ || cb->wantsContacts_)) continue;
      if (!trigger && !isDynamic(ca) && !isDynamic(cb)) continue;
      Vec3 normal = toVec(pt.m_normalWorldOnB);  // from b toward a
      Vec3 point = toVec((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      // Points of one manifold mostly share a pair, so a point with the same colliders as the one
      // before joins its record. Points beyond the fourth are dropped.
      if (ca == lastA && cb == lastB && !cur.empty()) {
        Pair& p = cur.back();
        if (p.pointCount < int(p.points.size())) {
          bool swapped = p.a != ca;
          p.points[size_t(p.pointCount++)] = {point, swapped ? -normal : normal, float(pt.getDistance())};
        }
        continue;
      }
      lastA = ca;
      lastB = cb;
      Pair p;
      // The lower id goes first so that a pair has the same key whichever way round Bullet reports
      // it: ids 7 and 3 become 3 and 7, key (3 << 32) | 7. The normal is turned to match.
      bool swap = ca->id_ > cb->id_;
      p.a = swap ? cb : ca;
      p.b = swap ? ca : cb;
      p.idA = p.a->id_;
      p.idB = p.b->id_;
      p.key = (uint64_t(p.idA) << 32) | p.idB;
      p.trigger = trigger;
      p.pointCount = 1;
      p.points[0] = {point, swap ? -normal : normal, float(pt.getDistance())};
      p.relativeVelocity = PhysicsAccess::impactVelocity(*p.b, point) - PhysicsAccess::impactVelocity(*p.a, point);
      cur.push_back(p);
    }
  }
  // Sorting puts duplicates side by side for the merge below and lets dispatchEvents compare both
  // lists in one pass.
  std::sort(cur.begin(), cur.end(), [](const Pair& x, const Pair& y) { return x.key < y.key; });
  // One record a pair: merge the points of duplicates (several manifolds, one pair).
  size_t w = 0;
  for (size_t r = 0; r < cur.size(); ++r) {
    if (w > 0 && cur[w - 1].key == cur[r].key) {
      // w counts the records kept so far: keys 5, 5, 9 end as 5, 9 with w = 2, the first one
      // holding the points of both.
      Pair& into = cur[w - 1];
      for (int k = 0; k < cur[r].pointCount && into.pointCount < int(into.points.size()); ++k)
        into.points[size_t(into.pointCount++)] = cur[r].points[size_t(k)];
      continue;
    }
    if (w != r) cur[w] = cur[r];
    ++w;
  }
  cur.resize(w);
}

// Walks both sorted lists together. Previous keys 3, 5 and current keys 5, 8 give an exit for 3,
// an enter for 8, and for 5 a stay if it is a trigger pair, nothing if it is a contact.
void PhysicsWorld::Impl::dispatchEvents() {
  events.clear();
  size_t i = 0, j = 0;
  int contacts = 0, triggers = 0;
  while (i < prev.size() || j < cur.size()) {
    if (j >= cur.size() || (i < prev.size() && prev[i].key < cur[j].key)) {
      const Pair& p = prev[i++];
      events.push_back({p.trigger ? EventKind::TriggerExit : EventKind::ContactExit, p});
    } else if (i >= prev.size() || cur[j].key < prev[i].key) {
      const Pair& p = cur[j++];
      events.push_back({p.trigger ? EventKind::TriggerEnter : EventKind::ContactEnter, p});
    } else {
      // Still touching. A pair whose kind flipped (a collider became a trigger) ends
      // and starts again.
      const Pair& before = prev[i++];
      const Pair& now = cur[j++];
      if (before.trigger != now.trigger) {
        events.push_back({before.trigger ? EventKind::TriggerExit : EventKind::ContactExit, before});
        events.push_back({now.trigger ? EventKind::TriggerEnter : EventKind::ContactEnter, now});
      } else if (now.trigger) {
        events.push_back({EventKind::TriggerStay, now});
      } else {
        // Keep the first-touch data for the eventual exit.
        cur[j - 1].relativeVelocity = before.relativeVelocity;
        cur[j - 1].points = before.points;
        cur[j - 1].pointCount = before.pointCount;
      }
    }
  }
  // The swap comes before any hook runs: a hook that removes a collider reaches dropPairsOf, which
  // has to find the pairs of this step in prev. The events hold copies, so they don't depend on
  // either list.
  prev.swap(cur);
  for (const Pair& p : prev) (p.trigger ? triggers : contacts)++;
  self.stats_.contactPairs = contacts;
  self.stats_.triggerPairs = triggers;
  ++dispatching;
  for (size_t e = 0; e < events.size(); ++e) deliver(events[e]);
  --dispatching;
}

namespace {

void sendContact(GameObject& o, const Contact& c, bool enter) {
  const auto& comps = o.components();
  // Index and size are read anew each turn, so the walk holds up if a hook adds to the list.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* k = comps[i].get();
    if (!(k->type().hooks & kHookContact) || !k->isActiveAndEnabled()) continue;
    if (enter) k->onContactEnter(c);
    else k->onContactExit(c);
  }
}

// `kind` is 0 for enter, 1 for stay, and otherwise exit.
void sendTrigger(GameObject& o, Collider& other, int kind) {
  const auto& comps = o.components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* k = comps[i].get();
    if (!(k->type().hooks & kHookTrigger) || !k->isActiveAndEnabled()) continue;
    if (kind == 0) k->onTriggerEnter(other);
    else if (kind == 1) k->onTriggerStay(other);
    else k->onTriggerExit(other);
  }
}

// The objects that hear about a collider's events: its own and its body's.
template <class Fn>
void forListeners(Collider& c, Fn&& fn) {
  GameObject& own = c.object();
  fn(own);
  // Read after the first call, because a hook on the collider's own object may have changed its
  // body. A body on that same object is not told twice.
  Rigidbody* rb = c.attachedRigidbody();
  if (rb && &rb->object() != &own) fn(rb->object());
}

}  // namespace

void PhysicsWorld::Impl::deliver(const Event& e) {
  const Pair& p = e.pair;
  bool exit = e.kind == EventKind::ContactExit || e.kind == EventKind::TriggerExit;
  // A hook before this one may have taken either side out of the world. Exits still
  // go out (the colliders exist until the frame ends); enters and stays do not.
  if (!exit) {
    // The id is compared as well as the world, to catch a collider that left and came back under
    // another id since the pair was recorded.
    bool aLive = p.a->physics_ == &self && p.a->id_ == p.idA;
    bool bLive = p.b->physics_ == &self && p.b->id_ == p.idB;
    if (!aLive || !bLive) return;
  }
  Collider* sides[2] = {p.a, p.b};
  for (int s = 0; s < 2; ++s) {
    Collider& me = *sides[s];
    Collider& other = *sides[1 - s];
    // Checked again for each side, because the first side's hooks may have removed either
    // collider.
    if (!exit && (me.physics_ != &self || other.physics_ != &self)) return;
    switch (e.kind) {
      case EventKind::ContactEnter:
      case EventKind::ContactExit: {
        Contact c;
        c.collider = &other;
        c.rigidbody = other.attachedRigidbody();
        c.thisCollider = &me;
        // Normals are stored from b toward a and the velocity as b minus a, so b's side gets both
        // negated. Each listener then sees the normal pointing toward itself: a ball landing at 5
        // down on a static floor is told (0, 5, 0), the floor (0, -5, 0).
        float sign = s == 0 ? 1.f : -1.f;
        c.pointCount = p.pointCount;
        for (int k = 0; k < p.pointCount; ++k) {
          c.points[size_t(k)] = p.points[size_t(k)];
          c.points[size_t(k)].normal *= sign;
        }
        c.point = c.points[0].point;
        c.normal = c.points[0].normal;
        c.relativeVelocity = p.relativeVelocity * sign;
        bool enter = e.kind == EventKind::ContactEnter;
        forListeners(me, [&](GameObject& o) { sendContact(o, c, enter); });
        break;
      }
      case EventKind::TriggerEnter:
        forListeners(me, [&](GameObject& o) { sendTrigger(o, other, 0); });
        break;
      case EventKind::TriggerStay:
        forListeners(me, [&](GameObject& o) { sendTrigger(o, other, 1); });
        break;
      case EventKind::TriggerExit:
        forListeners(me, [&](GameObject& o) { sendTrigger(o, other, 2); });
        break;
    }
  }
}

void PhysicsWorld::Impl::dropPairsOf(Collider& c) {
  // Exits go out now, while both colliders still exist; the dead records are dropped
  // at the next step.
  for (size_t i = 0; i < prev.size(); ++i) {
    Pair& p = prev[i];
    if (p.dead || (p.a != &c && p.b != &c)) continue;
    // Marked before the hooks run: if one of them removes the other collider, the nested call
    // skips this record and no second exit goes out.
    p.dead = true;
    if (self.quiet_) continue;
    Event e{p.trigger ? EventKind::TriggerExit : EventKind::ContactExit, p};
    ++dispatching;
    deliver(e);
    --dispatching;
  }
}

// Null when the ray hit nothing, or when the collider is on no body.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
GameObject& Contact::otherObject() const { return collider->object(); }

}  // namespace engine
