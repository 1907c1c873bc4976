/*
 * Measures trigger pairs with one contact point each in place of Bullet's full contact generation.
 * OwnDispatcher::findAlgorithm picks TriggerAlgorithm when either object has no contact response
 * and both shapes are of a kind convexTouch can take; other pairs go to Bullet. Each step
 * processCollision readies the manifold, leaves early if neither collider hears trigger events,
 * and otherwise adds what convexTouch returns. That function uses closed formulas for spheres,
 * capsules and ball against box, and GJK for the rest. Normals point from B toward A and a
 * negative distance means overlap.
 */
#include "engine/physics/trigger_contacts.h"

#include "engine/physics/physics_internal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <new>

namespace engine {

namespace {

// Compared with lengths in some places and squared lengths in others: a segment counts as a point
// once its squared length is at most 1e-6, that is, 1 mm or shorter.
constexpr btScalar kTiny = btScalar(1e-6);

// The fallback keeps the normal at unit length when two points coincide and there is no direction
// to normalise.
btVector3 directionOr(const btVector3& d, const btVector3& fallback) {
  btScalar len = d.length();
  return len > kTiny ? d / len : fallback;
}

// A sphere or capsule is a point or segment grown by its radius (Bullet's margin).
struct Round {
  btVector3 from, to;
  btScalar radius;
};

// Returns false and leaves `out` untouched for other shapes. A sphere gives from == to, which
// convexTouch uses to tell a ball from a capsule.
bool roundCore(const btConvexShape& s, const btTransform& t, Round& out) {
  switch (s.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      out = {t.getOrigin(), t.getOrigin(), static_cast<const btSphereShape&>(s).getRadius()};
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(s);
      btVector3 half(0, 0, 0);
      // The half height leaves out the round caps: 0.5 with radius 0.3 gives a segment 1 long and
      // a capsule 1.6 tall.
      half[c.getUpAxis()] = c.getHalfHeight();
      btVector3 w = t.getBasis() * half;
      out = {t.getOrigin() - w, t.getOrigin() + w, c.getRadius()};
      return true;
    }
    default: return false;
  }
}

// Nearest points of segments p0-p1 and q0-q1.
void nearestOnSegments(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1,
                       btVector3& onP, btVector3& onQ) {
  btVector3 u = p1 - p0, v = q1 - q0, w = p0 - q0;
  btScalar uu = u.dot(u), vv = v.dot(v), vw = v.dot(w);
  btScalar s = 0, t = 0;
  // Both are points: s and t stay 0, and no division by a zero length happens.
  if (uu <= kTiny && vv <= kTiny) {
  } else if (uu <= kTiny) {
    t = std::clamp(vw / vv, btScalar(0), btScalar(1));
  } else {
    btScalar uw = u.dot(w);
    if (vv <= kTiny) {
      s = std::clamp(-uw / uu, btScalar(0), btScalar(1));
    } else {
      btScalar uv = u.dot(v), det = uu * vv - uv * uv;
      // Parallel segments have det near 0 and many equally near pairs; s = 0 picks one, and t
      // follows from it.
      s = det > kTiny ? std::clamp((uv * vw - uw * vv) / det, btScalar(0), btScalar(1)) : 0;
      t = (uv * s + vw) / vv;
      // When t leaves its segment it is clamped and s is solved again for that end. With P from
      // (0,0,0) to (2,0,0) and Q from (1,1,0) to (1,3,0), s = 0.5 and t = -0.5; t becomes 0, s
      // stays 0.5, and the points are (1,0,0) and (1,1,0).
      if (t < 0) {
        t = 0;
        s = std::clamp(-uw / uu, btScalar(0), btScalar(1));
      } else if (t > 1) {
        t = 1;
        s = std::clamp((uv - uw) / uu, btScalar(0), btScalar(1));
      }
    }
  }
  onP = p0 + u * s;
  onQ = q0 + v * t;
}

// A ball at `centre` against a box (its core grown by its margin). The normal points
// from the box toward the ball; `onBox` is the box's surface point.
void ballOnBox(const btVector3& centre, btScalar radius, const btBoxShape& box, const btTransform& tb,
               btVector3& normal, btVector3& onBox, btScalar& distance) {
  const btVector3& h = box.getHalfExtentsWithoutMargin();
  btScalar m = box.getMargin();
  // In the box's own axes the nearest core point is a plain clamp per axis.
  btVector3 local = tb.invXform(centre);
  btVector3 clamped(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                    std::clamp(local.z(), -h.z(), h.z()));
  btVector3 away = local - clamped;
  btScalar len = away.length();
  btVector3 n(0, 1, 0), surface;
  if (len > kTiny) {
    n = away / len;
    // With core half extent 0.96, margin 0.04 and a ball of radius 0.5 centred at x = 2, len is
    // 1.04, the distance 0.5 and the surface point x = 1.
    distance = len - m - radius;
    surface = clamped + n * m;
  } else {
    // The centre is inside the core: out through the nearest face.
    int axis = 0;
    btScalar room = h[0] - btFabs(local[0]);
    for (int i = 1; i < 3; ++i)
      if (h[i] - btFabs(local[i]) < room) room = h[axis = i] - btFabs(local[i]);
    btScalar sign = local[axis] >= 0 ? 1 : -1;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    // The depth is the way out for the whole ball: at x = 0.5 in that same box, room is 0.46 and
    // the distance -1, which would put the centre at 1.5. On equal room the earlier axis wins.
    distance = -room - m - radius;
    surface = local;
    surface[axis] = sign * (h[axis] + m);
  }
  // The normal is a direction, so it is only rotated; the surface point takes the full transform.
  normal = tb.getBasis() * n;
  onBox = tb * surface;
}

}  // namespace

ConvexTouch convexTouch(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  ConvexTouch out;
  Round ra, rb;
  bool roundA = roundCore(a, ta, ra), roundB = roundCore(b, tb, rb);
  if (roundA && roundB) {
    btVector3 onA, onB;
    nearestOnSegments(ra.from, ra.to, rb.from, rb.to, onA, onB);
    out.normalOnB = directionOr(onA - onB, btVector3(0, 1, 0));
    out.pointOnB = onB + out.normalOnB * rb.radius;
    out.distance = (onA - onB).length() - ra.radius - rb.radius;
    return out;
  }
  // A ball and a box.
  if (roundA && ra.from == ra.to && b.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 onBox;
    ballOnBox(ra.from, ra.radius, static_cast<const btBoxShape&>(b), tb, out.normalOnB, onBox, out.distance);
    out.pointOnB = onBox;
    return out;
  }
  if (roundB && rb.from == rb.to && a.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 n, onBox;
    ballOnBox(rb.from, rb.radius, static_cast<const btBoxShape&>(a), ta, n, onBox, out.distance);
    // Here the box is A, so the normal is turned round and the point is taken on the ball, which
    // is B.
    out.normalOnB = -n;
    out.pointOnB = rb.from - n * rb.radius;
    return out;
  }
  // Anything else: Bullet's own distance search, without the depth search it runs
  // when the cores overlap; then the shapes simply touch.
  btVoronoiSimplexSolver simplex;
  // The null argument is the penetration depth solver; without it, overlapping cores give no
  // result and fall through to the estimate below.
  btGjkPairDetector gjk(&a, &b, &simplex, nullptr);
  btGjkPairDetector::ClosestPointInput in;
  in.m_transformA = ta;
  in.m_transformB = tb;
  btPointCollector found;
  gjk.getClosestPoints(in, found, nullptr);
  if (found.m_hasResult) {
    out.normalOnB = found.m_normalOnBInWorld;
    out.pointOnB = found.m_pointInWorld;
    out.distance = found.m_distance;
    return out;
  }
  // An estimate, not a measured depth: the normal follows the line between origins, the point lies
  // midway, and the margins make the distance negative so the pair counts as touching.
  out.normalOnB = directionOr(ta.getOrigin() - tb.getOrigin(), btVector3(0, 1, 0));
  out.pointOnB = (ta.getOrigin() + tb.getOrigin()) * btScalar(0.5);
  out.distance = -(a.getMargin() + b.getMargin());
  return out;
}

namespace {

// Owns its manifold only when none was handed in. A shared one is neither cleared, released nor
// listed here, as that belongs to its owner.
class TriggerAlgorithm : public btCollisionAlgorithm {
 public:
  TriggerAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, btPersistentManifold* shared)
      : btCollisionAlgorithm(ci), manifold_(shared) {}
  ~TriggerAlgorithm() override {
    if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                        btManifoldResult* out) override {
    if (!manifold_) {
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
      own_ = true;
    }
    out->setPersistentManifold(manifold_);
    // A manifold of our own says what touches now, nothing older (a compound body's
    // shared one is kept up by its owner).
    if (own_) manifold_->clearManifold();
    // Where nobody on either side hears trigger events the pair is not measured: it
    // touches nothing. Someone starting to listen meets it at the next step.
    auto* ca = static_cast<const Collider*>(a->getCollisionShape()->getUserPointer());
    auto* cb = static_cast<const Collider*>(b->getCollisionShape()->getUserPointer());
    if (ca && cb && !PhysicsAccess::hearsTriggers(*ca) && !PhysicsAccess::hearsTriggers(*cb)) return;
    ConvexTouch t = convexTouch(*static_cast<const btConvexShape*>(a->getCollisionShape()), a->getWorldTransform(),
                                *static_cast<const btConvexShape*>(b->getCollisionShape()), b->getWorldTransform());
    // Bullet drops a point farther than the manifold's breaking threshold, so a separated pair
    // adds none.
    out->addContactPoint(t.normalOnB, t.pointOnB, t.distance);
  }
  // 1 means the whole step is free: triggers never shorten a continuous motion.
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override {
    return 1;
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (own_ && manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_;
  bool own_ = false;
};

// convexTouch casts to btConvexShape, so compounds and meshes must stay out. Bullet's compound
// algorithm asks the dispatcher again for each child, which can then qualify.
bool measurable(const btCollisionShape* s) {
  switch (s->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
    case CAPSULE_SHAPE_PROXYTYPE:
    case BOX_SHAPE_PROXYTYPE:
    case CONVEX_HULL_SHAPE_PROXYTYPE: return true;
    default: return false;
  }
}

}  // namespace

btCollisionAlgorithm* OwnDispatcher::findAlgorithm(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                                   btPersistentManifold* sharedManifold, ebtDispatcherQueryType queryType) {
  bool trigger = !body0->getCollisionObject()->hasContactResponse() || !body1->getCollisionObject()->hasContactResponse();
  // Two balls keep Bullet's own test: it is as cheap.
  bool balls = body0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
               body1->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  if (queryType == BT_CONTACT_POINT_ALGORITHMS && trigger && !balls && measurable(body0->getCollisionShape()) &&
      measurable(body1->getCollisionShape())) {
    btCollisionAlgorithmConstructionInfo ci;
    ci.m_dispatcher1 = this;
    ci.m_manifold = sharedManifold;
    // Bullet destroys algorithms and returns their memory through the dispatcher, so it must come
    // from there and not from plain new.
    void* mem = allocateCollisionAlgorithm(sizeof(TriggerAlgorithm));
    return new (mem) TriggerAlgorithm(ci, sharedManifold);
  }
  return btCollisionDispatcher::findAlgorithm(body0, body1, sharedManifold, queryType);
}

}  // namespace engine
