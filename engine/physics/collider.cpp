/*
 * Turns the fields of each collider kind into one plain ShapeParams record, and works out world
 * bounds and triangles from it. bounds() and appendTriangles() read params() and the transform
 * afresh on every call, so they need no physics world, then branch on the kind. Meshes also go
 * through localMesh(), since the record holds no vertices. Enabling and disabling hand the
 * collider to the PhysicsWorld service and take it back.
 */
#include "engine/physics/collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace engine {

namespace {
uint64_t gNextSerial = 1;

enum : int { kPlane = 0, kBox = 1 };

void boxTriangles(Vec3 c, Vec3 h, std::vector<Vec3>& v, std::vector<int>& idx) {
  int base = int(v.size());
  // Bits 0, 1 and 2 of the corner number pick the sign on x, y and z, and the face table relies on
  // that numbering: corner 5 is +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    v.push_back(c + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  // Two triangles per face, wound outward.
  static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (auto& f : faces)
    for (int k : f) idx.push_back(base + k);
}

// A coarse solid around a segment (a sphere when the segment is a point): an octagonal
// prism with pyramid caps, enough for a navigation bake to see the obstacle.
void roundTriangles(Vec3 a, Vec3 b, float r, std::vector<Vec3>& v, std::vector<int>& idx) {
  Vec3 axis = b - a;
  float len = glm::length(axis);
  // A zero-length segment (a sphere) has no direction, so up is used; both rings then coincide and
  // the side triangles have no area.
  Vec3 dir = len > 1e-6f ? axis / len : Vec3(0, 1, 0);
  // Near vertical, the cross product with up shrinks towards zero and normalizes badly, so the x
  // axis takes its place.
  Vec3 u = std::fabs(dir.y) < 0.9f ? glm::normalize(glm::cross(dir, Vec3(0, 1, 0))) : Vec3(1, 0, 0);
  Vec3 w = glm::cross(dir, u);
  int base = int(v.size());
  const int n = 8;
  for (int ring = 0; ring < 2; ++ring)
    for (int i = 0; i < n; ++i) {
      float ang = float(i) * 2 * kPi / n;
      v.push_back((ring ? b : a) + (u * std::cos(ang) + w * std::sin(ang)) * r);
    }
  // The tips must follow both rings, as tipA and tipB count on it (base + 16 and base + 17). Each
  // lies a radius beyond its end of the segment.
  v.push_back(a - dir * r);
  v.push_back(b + dir * r);
  int tipA = base + 2 * n, tipB = tipA + 1;
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    int a0 = base + i, a1 = base + j, b0 = base + n + i, b1 = base + n + j;
    idx.insert(idx.end(), {a0, b0, a1, a1, b0, b1, tipA, a0, a1, tipB, b1, b0});
  }
}

}  // namespace

Collider::Collider() : serial_(gNextSerial++) {}

// The derived part is already gone here, so the removal must not call params().
Collider::~Collider() {
  if (physics_) physics_->remove(*this);
}

void Collider::onEnable() {
  if (auto* pw = world().service<PhysicsWorld>()) pw->add(*this);
}

void Collider::onDisable() {
  if (physics_) physics_->remove(*this);
}

// In the world the cached owner answers, null meaning static; outside it the hierarchy is
// searched.
Rigidbody* Collider::attachedRigidbody() const {
  if (physics_) return owner_;
  return object().getComponentInParent<Rigidbody>();
}

Collider::Bounds Collider::bounds() const {
  ShapeParams p = params();
  const Transform& t = transform();
  Vec3 s = absScale(t.lossyScale());
  Quat q = t.rotation();
  Vec3 c = t.transformPoint(p.center);
  Mat4 rot = glm::mat4_cast(q);
  auto rotatedExtents = [&](Vec3 h) {
    // Absolute matrix entries give the box around the turned box: half sizes of 1 turned 45
    // degrees about z reach 0.707 + 0.707 = 1.414 on x and y, and 1 on z.
    Vec3 e(0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) e[i] += std::fabs(rot[j][i]) * h[j];
    return e;
  };
  Bounds b;
  b.center = c;
  switch (ShapeKind(p.kind)) {
    case ShapeKind::Box: b.extents = rotatedExtents(p.dims * 0.5f * s); break;
    // The largest scale wins, so the shape stays a sphere: radius 0.5 under scale (1, 2, 3) gives
    // 1.5.
    case ShapeKind::Sphere: b.extents = Vec3(p.dims.x * std::max({s.x, s.y, s.z})); break;
    case ShapeKind::Capsule: {
      ScaledCapsule cap = scaledCapsule(p, s);
      // Only the inner segment is rotated; the radius reaches equally far in all directions and is
      // added afterwards.
      Vec3 h(0);
      h[cap.axis] = cap.segmentHalf;
      b.extents = rotatedExtents(h) + Vec3(cap.radius);
      break;
    }
    case ShapeKind::Mesh: {
      std::vector<Vec3> verts;
      std::vector<int> idx;
      static_cast<const MeshCollider*>(this)->localMesh(verts, idx);
      // Without vertices the bounds stay a zero-sized box at the transformed centre, not the
      // inverted start limits below.
      if (verts.empty()) break;
      Vec3 mn(1e30f), mx(-1e30f);
      for (Vec3 lv : verts) {
        Vec3 wv = t.transformPoint(lv + p.center);
        mn = glm::min(mn, wv);
        mx = glm::max(mx, wv);
      }
      b.center = (mn + mx) * 0.5f;
      b.extents = (mx - mn) * 0.5f;
      break;
    }
    case ShapeKind::None: break;
  }
  return b;
}

void Collider::appendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
  ShapeParams p = params();
  const Transform& t = transform();
  Vec3 s = absScale(t.lossyScale());
  Quat q = t.rotation();
  Vec3 c = t.transformPoint(p.center);
  size_t first = vertices.size();
  switch (ShapeKind(p.kind)) {
    case ShapeKind::Box: {
      boxTriangles(Vec3(0), p.dims * 0.5f * s, vertices, indices);
      // Starts at `first`, so that triangles the caller had already gathered stay where they are.
      for (size_t i = first; i < vertices.size(); ++i) vertices[i] = c + q * vertices[i];
      break;
    }
    case ShapeKind::Sphere: {
      float r = p.dims.x * std::max({s.x, s.y, s.z});
      roundTriangles(c, c, r, vertices, indices);
      break;
    }
    case ShapeKind::Capsule: {
      ScaledCapsule cap = scaledCapsule(p, s);
      Vec3 local(0);
      local[cap.axis] = cap.segmentHalf;
      Vec3 d = q * local;
      roundTriangles(c - d, c + d, cap.radius, vertices, indices);
      break;
    }
    case ShapeKind::Mesh: {
      std::vector<Vec3> verts;
      std::vector<int> idx;
      static_cast<const MeshCollider*>(this)->localMesh(verts, idx);
      int base = int(vertices.size());
      // localMesh() leaves out the collider's centre, so it is added here, before the transform.
      for (Vec3 v : verts) vertices.push_back(t.transformPoint(v + p.center));
      for (int i : idx) indices.push_back(base + i);
      break;
    }
    case ShapeKind::None: break;
  }
}

// ---- the shapes ----

ShapeParams BoxCollider::params() const {
  return {int(ShapeKind::Box), center(), glm::max(size_, Vec3(0)), 1, 0};
}

ShapeParams SphereCollider::params() const {
  return {int(ShapeKind::Sphere), center(), Vec3(std::max(radius_, 0.f), 0, 0), 1, 0};
}

ShapeParams CapsuleCollider::params() const {
  // Negative sizes count as zero, and a direction of 5 reads as 2, keeping the axis a valid vector
  // index.
  return {int(ShapeKind::Capsule), center(), Vec3(std::max(radius_, 0.f), std::max(height_, 0.f), 0),
          std::clamp(direction_, 0, 2), 0};
}

ShapeParams MeshCollider::params() const {
  // The revision stands in for the triangles when records are compared; primitives are fully given
  // by kind and size, so theirs stays 0.
  return {int(ShapeKind::Mesh), center(), size_, int(primitive_), primitive_ == Primitive::Custom ? revision_ : 0};
}

void MeshCollider::setMesh(std::vector<Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  primitive_ = Primitive::Custom;
  ++revision_;
  edited();
}

void MeshCollider::localMesh(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
  switch (primitive_) {
    case Primitive::Plane: {
      int base = int(vertices.size());
      float hx = size_.x * 0.5f, hz = size_.z * 0.5f;
      vertices.insert(vertices.end(), {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}});
      // Facing up.
      indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
      break;
    }
    case Primitive::Box: boxTriangles(Vec3(0), size_ * 0.5f, vertices, indices); break;
    case Primitive::Custom: {
      int base = int(vertices.size());
      // Custom vertices are taken as given; size_ does not scale them.
      vertices.insert(vertices.end(), vertices_.begin(), vertices_.end());
      for (int i : indices_) indices.push_back(base + i);
      break;
    }
  }
}

// ---- reflection ----

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  describeColliderBase(t);
  t.field("size", &BoxCollider::size_);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
  describeColliderBase(t);
  t.field("radius", &SphereCollider::radius_);
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
  describeColliderBase(t);
  t.field("radius", &CapsuleCollider::radius_).field("height", &CapsuleCollider::height_).field("direction", &CapsuleCollider::direction_);
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
  describeColliderBase(t);
  // The names follow the order of the enum. Triangles are not a field, so choosing Custom by name
  // without setMesh() gives an empty mesh.
  t.field("primitive", &MeshCollider::primitive_, {"Plane", "Box", "Custom"}).field("size", &MeshCollider::size_);
}

}  // namespace engine
