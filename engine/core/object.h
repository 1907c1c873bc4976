#pragma once
// Objects: a name, a tag, a layer, an active flag, a transform, a place in a hierarchy
// and a list of components. Objects are made and destroyed through the World.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;
class World;

enum class Space { Self, World };

// Local pose relative to the parent, world pose derived and cached.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& object() const { return owner_; }

  Vec3 localPosition() const { return localPos_; }
  Quat localRotation() const { return localRot_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRot_); }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 degrees) { setRotation(quatFromEuler(degrees)); }
  void setPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  void setForward(Vec3 f) { setRotation(quatLookRotation(f)); }

  void lookAt(Vec3 target, Vec3 worldUp = {0, 1, 0});
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void rotateAround(Vec3 point, Vec3 axis, float degrees);
  void translate(Vec3 delta, Space space = Space::Self);

  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
  Vec3 transformVector(Vec3 v) const;

  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

  // Bumped by every write to this transform or an ancestor: lets physics and rendering
  // see that a pose changed without comparing matrices.
  uint32_t version() const {
    if (dirty_) localToWorld();  // a read version must see a later write below it (markDirty)
    return version_;
  }

 private:
  friend class GameObject;
  friend class World;
  friend class SceneBuilder;
  void markDirty();
  void markDirtyAll();  // this one even if dirty (edits made behind markDirty's back), and all below
  GameObject& owner_;
  Vec3 localPos_{0};
  Quat localRot_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1};
  mutable bool dirty_ = true;
  uint32_t version_ = 0;
};

class GameObject : public Referable {
 public:
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t);
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activation runs onEnable/onDisable (and first-time onCreate) down the hierarchy.
  void setActive(bool active);

  // ---- hierarchy ----
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // Keeps the world pose by default, like dragging in an editor.
  void setParent(GameObject* parent, bool keepWorldPose = true);
  // A direct child by name, or a path "Body/Head" through descendants.
  GameObject* findChild(std::string_view path) const;
  GameObject* root();
  bool isDescendantOf(const GameObject* other) const;
  // "Canvas/HUD/Pause"
  std::string path() const;
  size_t siblingIndex() const;

  // ---- components ----
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* addComponent();
  template <class T>
  T* getComponent() const;
  Component* getComponent(const TypeInfo& type) const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  template <class T>
  void getComponents(std::vector<T*>& out) const;
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

  // Calls `operation` on every component of this object that has it (types without it
  // are skipped). Returns how many components took it. The built-in "SetActive" (bool)
  // reaches the object itself.
  int sendOperation(std::string_view operation, const Value& argument = {});
  bool hasOperation(std::string_view operation) const;

  bool persistent() const { return persistent_; }
  bool destroyed() const { return destroyed_; }
  // Creation order: the stable order of finds by tag and of scene iteration.
  uint64_t serial() const { return serial_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend class SceneBuilder;
  explicit GameObject(World& world) : world_(&world), transform_(*this) {}
  void updateActiveInHierarchy(bool parentActive);
  void setParentRaw(GameObject* p, size_t index);

  World* world_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // false until the world brings it to life
  bool persistent_ = false;
  bool destroyed_ = false;
  bool inScene_ = false;            // built and handed to the world (not staging)
  uint64_t serial_ = 0;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ----

template <class T>
T* GameObject::addComponent() {
  const TypeInfo* t = TypeRegistry::global().find(T::kTypeName);
  assert(t && "component type not registered");
  return static_cast<T*>(addComponent(*t));
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = getComponent<T>()) return t;
  for (auto* ch : children_)
    if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* t = o->getComponent<T>()) return t;
  return nullptr;
}

template <class T>
void GameObject::getComponents(std::vector<T*>& out) const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  getComponents(out);
  for (auto* ch : children_) ch->getComponentsInChildren(out, includeInactive);
}

}  // namespace engine
