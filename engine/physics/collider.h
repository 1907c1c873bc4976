#pragma once
// Colliders: the shapes objects have in the physics world.
//
// A collider under an object with a Rigidbody (on itself or an ancestor) is part of that
// body: all solid colliders of one body form one compound shape that moves together.
// A collider with no body is static; moving its transform moves it, but nothing
// pushes it. A trigger (isTrigger) never pushes or is pushed: it reports what enters,
// stays in and leaves it, through onTriggerEnter/Stay/Exit.
//
// Shape fields may change at any time, through their setters or by name (scene data,
// scenarios): either way the collider notes the edit and the next physics step rebuilds
// it, so the step need not read every collider's fields. Sizes are in the object's
// local space and follow its scale.
// Enabling and disabling (Component::setEnabled, or the object's active flag) adds and
// removes the collider; its contacts and trigger overlaps end with an exit event.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace engine {

class PhysicsWorld;
class Rigidbody;

// Plain parameters a shape is built from; compared each step to see edits.
struct ShapeParams {
  int kind = 0;
  Vec3 center{0};
  Vec3 dims{0};
  int axis = 1;
  uint64_t meshRevision = 0;
  friend bool operator==(const ShapeParams&, const ShapeParams&) = default;
};

class Collider : public Component {
 public:
  // Not registered itself (abstract); named so that fields can hold any collider.
  static constexpr const char* kTypeName = "Collider";

  // World-space axis-aligned box.
  struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};  // half sizes
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.f; }
  };

  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool trigger) { isTrigger_ = trigger; edited(); }
  Vec3 center() const { return center_; }  // shape centre in the object's local space
  void setCenter(Vec3 center) { center_ = center; edited(); }

  // The body this collider belongs to (nearest Rigidbody on the object or an ancestor),
  // or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World bounds of the shape as it is now (computed from the transform).
  Bounds bounds() const;
  // True while the collider is part of the physics world.
  bool inWorld() const { return physics_ != nullptr; }
  // Creation order: the order overlap queries return colliders in.
  uint64_t serial() const { return serial_; }

  // World-space triangles of the shape (spheres and capsules as coarse solids), for
  // navigation bakes and debug drawing. Appends; indices refer to `vertices`.
  void appendTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;

  void onEnable() override;
  void onDisable() override;

 protected:
  Collider();
  virtual ShapeParams params() const = 0;
  // Every change to what params() or isTrigger says goes through here.
  void edited() { edited_ = true; }

 private:
  template <class T>
  friend void describeColliderBase(TypeBuilder<T>& t);
  static void fieldWritten(Component& c) { static_cast<Collider&>(c).edited(); }

  bool isTrigger_ = false;
  Vec3 center_{0};
  bool edited_ = true;  // since the physics world last compared the fields with the shape

  friend class PhysicsWorld;
  friend class Rigidbody;
  friend struct PhysicsAccess;
  friend struct QueryAccess;

  PhysicsWorld* physics_ = nullptr;
  Rigidbody* owner_ = nullptr;  // live body this collider belongs to
  int childIndex_ = -1;         // in the owner's compound; -1 when standalone or the body's only shape
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;  // own Bullet object when static or a trigger
  std::unique_ptr<btTriangleIndexVertexArray> meshArray_;
  std::vector<float> meshVertices_;  // what meshArray_ points into
  std::vector<int> meshIndices_;
  uint32_t id_ = 0;             // small number for contact-pair keys; 0 when not in the world
  uint64_t serial_ = 0;
  size_t listIndex_ = 0;        // place in the world's collider list
  bool inDirtyList_ = false;
  bool inWakingList_ = false;
  // What the Bullet side was last built from, to notice edits.
  ShapeParams builtParams_;
  Vec3 builtScale_{1};
  bool builtTrigger_ = false;
  bool built_ = false;
  int layer_ = 0;
  uint32_t poseVersion_ = ~0u;
  // Scaled dimensions for queries (local space of the shape centre).
  int kind_ = 0;
  Vec3 half_{0};
  float radius_ = 0;
  float segmentHalf_ = 0;
  int axis_ = 1;
  // Hook interest of the components on our object and our body's object.
  size_t componentCount_ = ~size_t(0);
  bool wantsContacts_ = false;
  bool wantsTriggers_ = false;
  bool counted_ = false;        // counted in the world's tally of colliders that want events
};

// A box of `size` (full extents) around `center`.
class BoxCollider : public Collider {
  IH_COMPONENT(BoxCollider)
 public:
  Vec3 size() const { return size_; }
  void setSize(Vec3 size) { size_ = size; edited(); }

 protected:
  ShapeParams params() const override;

 private:
  Vec3 size_{1};
};

class SphereCollider : public Collider {
  IH_COMPONENT(SphereCollider)
 public:
  float radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius; edited(); }

 protected:
  ShapeParams params() const override;

 private:
  float radius_ = 0.5f;
};

// A capsule along local axis `direction` (0 x, 1 y, 2 z); `height` includes both caps.
class CapsuleCollider : public Collider {
  IH_COMPONENT(CapsuleCollider)
 public:
  float radius() const { return radius_; }
  void setRadius(float radius) { radius_ = radius; edited(); }
  float height() const { return height_; }
  void setHeight(float height) { height_ = height; edited(); }
  int direction() const { return direction_; }
  void setDirection(int direction) { direction_ = direction; edited(); }

 protected:
  ShapeParams params() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// A triangle mesh: static level geometry. Built from a primitive (a plane or a box of
// `size`) or from triangles given with setMesh (generated meshes). On a body the mesh
// is used as its convex hull.
class MeshCollider : public Collider {
  IH_COMPONENT(MeshCollider)
 public:
  enum class Primitive { Plane, Box, Custom };
  Primitive primitive() const { return primitive_; }
  void setPrimitive(Primitive primitive) { primitive_ = primitive; edited(); }
  Vec3 size() const { return size_; }  // plane: x by z; box: full extents
  void setSize(Vec3 size) { size_ = size; edited(); }

  // Replaces the mesh (local space, three indices a triangle) and sets primitive to Custom.
  void setMesh(std::vector<Vec3> vertices, std::vector<int> indices);
  // The mesh in local space (primitives are expanded to triangles), appended.
  void localMesh(std::vector<Vec3>& vertices, std::vector<int>& indices) const;

 protected:
  ShapeParams params() const override;

 private:
  Primitive primitive_ = Primitive::Plane;
  Vec3 size_{10, 0, 10};
  std::vector<Vec3> vertices_;
  std::vector<int> indices_;
  uint64_t revision_ = 0;
};

// Fields every collider type shares; each type's describe() starts with this.
template <class T>
void describeColliderBase(TypeBuilder<T>& t) {
  t.whenWritten(&Collider::fieldWritten).field("isTrigger", &Collider::isTrigger_).field("center", &Collider::center_);
}

}  // namespace engine
