// Raycasts and sphere overlaps: the broadphase tree is walked directly (nearest
// branches first, the ray shortened by every hit), and boxes, spheres and capsules are
// tested in closed form. Only meshes and hulls go through Bullet's own routines.
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {

constexpr float kBig = 1e30f;

struct Ray {
  btVector3 origin, dir, inv;
  float tmax;
};

// Entry distance of the ray into an AABB, or a negative number when it misses.
inline float rayBox(const Ray& r, const btVector3& mn, const btVector3& mx) {
  float t0 = 0, t1 = r.tmax;
  for (int a = 0; a < 3; ++a) {
    float n = (mn[a] - r.origin[a]) * r.inv[a];
    float f = (mx[a] - r.origin[a]) * r.inv[a];
    if (n > f) std::swap(n, f);
    t0 = n > t0 ? n : t0;
    t1 = f < t1 ? f : t1;
    if (t0 > t1) return -1;
  }
  return t0;
}

inline bool boxOverlap(const btVector3& amn, const btVector3& amx, const btVector3& bmn, const btVector3& bmx) {
  return amn.x() <= bmx.x() && amx.x() >= bmn.x() && amn.y() <= bmx.y() && amx.y() >= bmn.y() &&
         amn.z() <= bmx.z() && amx.z() >= bmn.z();
}

// ---- closed-form ray tests in the shape's local space (origin o, unit direction d) ----

bool rayLocalBox(const btVector3& o, const btVector3& d, const btVector3& h, float tmax, float& t, btVector3& n) {
  float t0 = -kBig, t1 = kBig;
  int axis = -1;
  float sign = 1;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(d[a]) < 1e-12f) {
      if (o[a] < -h[a] || o[a] > h[a]) return false;
      continue;
    }
    float inv = 1.f / d[a];
    float n0 = (-h[a] - o[a]) * inv, f0 = (h[a] - o[a]) * inv;
    float s = -1;
    if (n0 > f0) {
      std::swap(n0, f0);
      s = 1;
    }
    if (n0 > t0) {
      t0 = n0;
      axis = a;
      sign = s;
    }
    t1 = std::min(t1, f0);
    if (t0 > t1) return false;
  }
  if (axis < 0 || t0 < 0 || t0 > tmax) return false;  // inside, or beyond reach
  t = t0;
  n = btVector3(0, 0, 0);
  n[axis] = sign;
  return true;
}

bool rayLocalSphere(const btVector3& o, const btVector3& d, float r, float tmax, float& t, btVector3& n) {
  float b = o.dot(d);
  float c = o.length2() - r * r;
  if (c <= 0) return false;  // origin inside
  if (b > 0) return false;   // pointing away
  float disc = b * b - c;
  if (disc < 0) return false;
  float tt = -b - std::sqrt(disc);
  if (tt < 0 || tt > tmax) return false;
  t = tt;
  n = (o + d * tt) / r;
  return true;
}

// Squared distance from p to the segment along `axis` from -half to +half.
inline float segmentDistance2(const btVector3& p, int axis, float half) {
  btVector3 c(0, 0, 0);
  c[axis] = std::clamp(float(p[axis]), -half, half);
  return (p - c).length2();
}

// Capsule along local `axis`, segment from -half to +half.
bool rayLocalCapsule(const btVector3& o, const btVector3& d, int axis, float half, float r, float tmax, float& t,
                     btVector3& n) {
  if (segmentDistance2(o, axis, half) <= r * r) return false;  // origin inside
  float best = kBig;
  btVector3 bestN;
  // The cylinder part: drop the axis component.
  btVector3 o2 = o, d2 = d;
  o2[axis] = 0;
  d2[axis] = 0;
  float a = d2.length2();
  if (a > 1e-12f) {
    float b = o2.dot(d2);
    float c = o2.length2() - r * r;
    float disc = b * b - a * c;
    if (disc >= 0) {
      float tt = (-b - std::sqrt(disc)) / a;
      float y = o[axis] + d[axis] * tt;
      if (tt >= 0 && y >= -half && y <= half) {
        best = tt;
        bestN = (o2 + d2 * tt) / r;
      }
    }
  }
  // The two caps.
  for (float s : {-half, half}) {
    btVector3 c(0, 0, 0);
    c[axis] = s;
    float tt;
    btVector3 nn;
    if (rayLocalSphere(o - c, d, r, std::min(best, tmax), tt, nn) && tt < best) {
      best = tt;
      bestN = nn;
    }
  }
  if (best > tmax) return false;
  t = best;
  n = bestN;
  return true;
}

struct MeshRayCallback : btTriangleRaycastCallback {
  MeshRayCallback(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
    if (fraction < m_hitFraction) {
      hitNormal = normal;
      hit = true;
      return fraction;
    }
    return m_hitFraction;
  }
  btVector3 hitNormal{0, 0, 0};
  bool hit = false;
};

// ---- closed-form sphere overlaps ----

// Closest point on triangle abc to p.
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

struct MeshSphereCallback : btTriangleCallback {
  btVector3 center;
  float r2;
  bool hit = false;
  void processTriangle(btVector3* t, int, int) override {
    if (hit) return;
    if ((closestOnTriangle(center, t[0], t[1], t[2]) - center).length2() <= r2) hit = true;
  }
};

// The world pose of a collider's shape, as Bullet has it now.
inline btTransform shapeTransform(const btCollisionObject* o, const btCollisionShape* parent, int child) {
  if (child >= 0) return o->getWorldTransform() * static_cast<const btCompoundShape*>(parent)->getChildTransform(child);
  return o->getWorldTransform();
}

// Every collider a broadphase object carries, with the compound child it is (or -1):
// a collider's own object, each child of a body's compound shape, or a body's one shape.
template <class F>
void forEachCollider(const btCollisionObject* obj, F&& test) {
  if (obj->getUserIndex() == kKindCollider) {
    test(*static_cast<const Collider*>(obj->getUserPointer()), nullptr, -1);
    return;
  }
  const btCollisionShape* s = obj->getCollisionShape();
  if (s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* cs = static_cast<const btCompoundShape*>(s);
    for (int i = 0; i < cs->getNumChildShapes(); ++i)
      test(*static_cast<const Collider*>(cs->getChildShape(i)->getUserPointer()), s, i);
  } else if (s->getUserPointer()) {
    test(*static_cast<const Collider*>(s->getUserPointer()), nullptr, -1);
  }
}

}  // namespace

// The collider-level tests, with access to the cached dimensions.
struct QueryAccess {
  static bool passes(const Collider& c, uint32_t mask, TriggerHits triggers) {
    return ((mask >> (c.layer_ & 31)) & 1u) && !(triggers == TriggerHits::Ignore && c.isTrigger());
  }

  static bool ray(const Collider& c, const btCollisionObject* obj, const btTransform& w, const btVector3& o,
                  const btVector3& d, float tmax, float& t, btVector3& normal) {
    const btMatrix3x3& R = w.getBasis();
    btVector3 lo = (o - w.getOrigin()) * R;  // R^T (o - p)
    btVector3 ld = d * R;
    btVector3 ln;
    bool hit = false;
    switch (ShapeKind(c.kind_)) {
      case ShapeKind::Box: hit = rayLocalBox(lo, ld, toBt(c.half_), tmax, t, ln); break;
      case ShapeKind::Sphere: hit = rayLocalSphere(lo, ld, c.radius_, tmax, t, ln); break;
      case ShapeKind::Capsule: hit = rayLocalCapsule(lo, ld, c.axis_, c.segmentHalf_, c.radius_, tmax, t, ln); break;
      case ShapeKind::Mesh: {
        const btCollisionShape* s = c.shape_.get();
        if (s->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
          btVector3 to = lo + ld * tmax;
          MeshRayCallback cb(lo, to);
          const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(s))->performRaycast(&cb, lo, to);
          if (cb.hit) {
            t = cb.m_hitFraction * tmax;
            ln = cb.hitNormal.normalized();
            if (ln.dot(ld) > 0) ln = -ln;
            hit = true;
          }
        } else {
          btTransform from(btQuaternion::getIdentity(), o), to(btQuaternion::getIdentity(), o + d * tmax);
          btCollisionWorld::ClosestRayResultCallback cb(o, o + d * tmax);
          btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(obj), s, w, cb);
          if (cb.hasHit() && cb.m_closestHitFraction > 0) {
            t = cb.m_closestHitFraction * tmax;
            normal = cb.m_hitNormalWorld.normalized();
            return true;
          }
        }
        break;
      }
      case ShapeKind::None: break;
    }
    if (hit) normal = R * ln;
    return hit;
  }

  static bool sphere(const Collider& c, const btTransform& w, const btVector3& center, float r) {
    const btMatrix3x3& R = w.getBasis();
    btVector3 lc = (center - w.getOrigin()) * R;
    switch (ShapeKind(c.kind_)) {
      case ShapeKind::Box: {
        btVector3 h = toBt(c.half_);
        btVector3 q(std::clamp(float(lc.x()), float(-h.x()), float(h.x())),
                    std::clamp(float(lc.y()), float(-h.y()), float(h.y())),
                    std::clamp(float(lc.z()), float(-h.z()), float(h.z())));
        return (lc - q).length2() <= r * r;
      }
      case ShapeKind::Sphere: {
        float s = c.radius_ + r;
        return lc.length2() <= s * s;
      }
      case ShapeKind::Capsule: {
        float s = c.radius_ + r;
        return segmentDistance2(lc, c.axis_, c.segmentHalf_) <= s * s;
      }
      case ShapeKind::Mesh: {
        const btCollisionShape* s = c.shape_.get();
        if (s->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
          MeshSphereCallback cb;
          cb.center = lc;
          cb.r2 = r * r;
          btVector3 e(r, r, r);
          static_cast<const btBvhTriangleMeshShape*>(s)->processAllTriangles(&cb, lc - e, lc + e);
          return cb.hit;
        }
        btGjkEpaSolver2::sResults res;
        return btGjkEpaSolver2::SignedDistance(center, 0, static_cast<const btConvexShape*>(s), w, res) <= r;
      }
      case ShapeKind::None: return false;
    }
    return false;
  }
};

namespace {

using QueuedNode = PhysicsWorld::Impl::QueuedNode;

// Depth first over both broadphase trees (static and moving). `reach(queued)` says
// whether a node's box matters (a root is queued with a negative entry: not yet tested);
// `push(node, stack)` queues an internal node's children (the last queued is visited
// first). Each collider of a reached leaf that the layer mask and the
// trigger rule let through goes to `test(collider, object, shape pose)`.
template <class Reach, class Push, class Test>
void walkColliders(const btDbvtBroadphase& bp, std::vector<QueuedNode>& stack, uint32_t layerMask,
                   TriggerHits triggers, Reach reach, Push push, Test test) {
  for (int set = 0; set < 2; ++set) {
    const btDbvtNode* root = bp.m_sets[set].m_root;
    if (!root) continue;
    stack.clear();
    stack.push_back({root, -1});
    while (!stack.empty()) {
      QueuedNode queued = stack.back();
      stack.pop_back();
      if (!reach(queued)) continue;
      const btDbvtNode* node = queued.node;
      if (node->isinternal()) {
        push(node, stack);
        continue;
      }
      auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
      if (!(uint32_t(proxy->m_collisionFilterGroup) & layerMask)) continue;
      auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      forEachCollider(obj, [&](const Collider& c, const btCollisionShape* parent, int child) {
        if (QueryAccess::passes(c, layerMask, triggers)) test(c, obj, shapeTransform(obj, parent, child));
      });
    }
  }
}

// The nearest hit; or, for a yes/no question, the first one met: the walk stops there
// (the answer is the same, as only a hit ever shortens the ray).
bool castRay(PhysicsWorld::Impl& m, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
             uint32_t layerMask, TriggerHits triggers, bool anyHit) {
  m.flush();
  float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return false;
  Vec3 dn = direction / len;
  Ray ray;
  ray.origin = toBt(origin);
  ray.dir = toBt(dn);
  for (int a = 0; a < 3; ++a) ray.inv[a] = std::fabs(dn[a]) > 1e-12f ? 1.f / dn[a] : (dn[a] < 0 ? -kBig : kBig);
  ray.tmax = std::isfinite(maxDistance) ? maxDistance : 1e9f;
  bool found = false;
  // A child's entry distance was worked out when its parent was opened; the ray has only
  // got shorter since, so it reaches the box exactly when that entry is within its length.
  auto reach = [&](const QueuedNode& q) {
    if (anyHit && found) return false;
    if (q.entry >= 0) return q.entry <= ray.tmax;
    return rayBox(ray, q.node->volume.Mins(), q.node->volume.Maxs()) >= 0;
  };
  auto push = [&](const btDbvtNode* node, std::vector<QueuedNode>& stack) {
    // Nearer child last, so it is visited first and shortens the ray for the other.
    float t0 = rayBox(ray, node->childs[0]->volume.Mins(), node->childs[0]->volume.Maxs());
    float t1 = rayBox(ray, node->childs[1]->volume.Mins(), node->childs[1]->volume.Maxs());
    const btDbvtNode* nearC = node->childs[0];
    const btDbvtNode* farC = node->childs[1];
    if (t1 >= 0 && (t0 < 0 || t1 < t0)) {
      std::swap(nearC, farC);
      std::swap(t0, t1);
    }
    if (t1 >= 0) stack.push_back({farC, t1});
    if (t0 >= 0) stack.push_back({nearC, t0});
  };
  auto test = [&](const Collider& c, const btCollisionObject* obj, const btTransform& pose) {
    if (anyHit && found) return;
    float t;
    btVector3 n;
    if (QueryAccess::ray(c, obj, pose, ray.origin, ray.dir, ray.tmax, t, n)) {
      ray.tmax = t;
      found = true;
      hit.collider = const_cast<Collider*>(&c);
      hit.distance = t;
      hit.point = origin + dn * t;
      hit.normal = toVec(n);
    }
  };
  walkColliders(m.broadphase, m.stack, layerMask, triggers, reach, push, test);
  return found;
}

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                           TriggerHits triggers) const {
  return castRay(*impl_, origin, direction, maxDistance, hit, layerMask, triggers, false);
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           TriggerHits triggers) const {
  RaycastHit hit;
  return castRay(*impl_, origin, direction, maxDistance, hit, layerMask, triggers, true);
}

size_t PhysicsWorld::overlapSphere(Vec3 center, float radius, uint32_t layerMask, std::vector<Collider*>& out,
                                   TriggerHits triggers) const {
  impl_->flush();
  out.clear();
  if (!(radius >= 0)) return 0;
  btVector3 c = toBt(center);
  btVector3 e(radius, radius, radius);
  btVector3 mn = c - e, mx = c + e;
  walkColliders(
      impl_->broadphase, impl_->stack, layerMask, triggers,
      [&](const QueuedNode& q) { return boxOverlap(q.node->volume.Mins(), q.node->volume.Maxs(), mn, mx); },
      [](const btDbvtNode* node, std::vector<QueuedNode>& stack) {
        stack.push_back({node->childs[0], -1});
        stack.push_back({node->childs[1], -1});
      },
      [&](const Collider& col, const btCollisionObject*, const btTransform& pose) {
        if (QueryAccess::sphere(col, pose, c, radius)) out.push_back(const_cast<Collider*>(&col));
      });
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
  return out.size();
}

}  // namespace engine
