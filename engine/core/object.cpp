/*
 * Keeps a tree of objects with cached world poses, an active state and components whose hooks
 * follow that state. A transform stores its local pose and rebuilds its world matrix when
 * localToWorld next needs it; writes only mark it and what lies below as stale. Activating,
 * reparenting and adding a component lead to the same hooks: onCreate once, then going live
 * through the world, and onDisable when the object turns inactive. Hooks may change the object
 * while it is being walked, so flags are read again after they run.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// ---- Transform ----

void Transform::markDirty() {
  // Poses are computed from the root down, so a clean transform has clean ancestors:
  // below a dirty one everything is dirty already, and no version of it has been read
  // since (version() computes the pose first). A skeleton's joint writes each stop here
  // instead of walking the rest of the body again.
  if (dirty_) return;
  // Several writes between two reads raise the version once, because the later ones stop above.
  // Compare versions for a change; do not count writes with them.
  markDirtyAll();
}

void Transform::markDirtyAll() {
  dirty_ = true;
  ++version_;
  // Below a dirty child everything is dirty and unread already (see markDirty): a body
  // moved after its animator wrote the joints walks only the part that was read since.
  for (GameObject* c : owner_.children_)
    if (!c->transform_.dirty_) c->transform_.markDirtyAll();
}

void Transform::setLocalPosition(Vec3 p) {
  localPos_ = p;
  markDirty();
}
void Transform::setLocalRotation(Quat q) {
  localRot_ = glm::normalize(q);
  markDirty();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  markDirty();
}

const Mat4& Transform::localToWorld() const {
  if (dirty_) {
    // Translation · rotation · scale written out: the rotation's columns scaled, the
    // position as the last column (two matrix products fewer per pose).
    Mat4 local = glm::mat4_cast(localRot_);
    local[0] *= localScale_.x;
    local[1] *= localScale_.y;
    local[2] *= localScale_.z;
    local[3] = Vec4(localPos_, 1);
    // Asking the parent for its matrix cleans the ancestors before this transform, which is the
    // order markDirty relies on.
    world_ = owner_.parent_ ? owner_.parent_->transform_.localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vec3 Transform::position() const {
  if (!owner_.parent_) return localPos_;
  return Vec3(localToWorld()[3]);
}

// Composed from the local rotations rather than read off the world matrix, whose columns also
// carry scale.
Quat Transform::rotation() const {
  Quat q = localRot_;
  for (GameObject* p = owner_.parent_; p; p = p->parent_) q = p->transform_.localRot_ * q;
  return q;
}

// Multiplies axis by axis and ignores the rotations between levels, so below a turned, unevenly
// scaled parent it is only an approximation.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (GameObject* p = owner_.parent_; p; p = p->parent_) s *= p->transform_.localScale_;
  return s;
}

void Transform::setPosition(Vec3 p) {
  if (!owner_.parent_) return setLocalPosition(p);
  // The parent's inverse matrix takes the world point into its space: under an unrotated parent at
  // x = 10 with scale 2, world x = 14 is stored as 2.
  setLocalPosition(Vec3(glm::inverse(owner_.parent_->transform_.localToWorld()) * Vec4(p, 1)));
}

void Transform::setRotation(Quat q) {
  if (!owner_.parent_) return setLocalRotation(q);
  setLocalRotation(glm::inverse(owner_.parent_->transform_.rotation()) * q);
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
  setRotation(q);
  setPosition(p);
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 d = target - position();
  // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
  // was.
  if (glm::length2(d) < 1e-12f) return;
  setRotation(quatLookRotation(d, worldUp));
}

void Transform::rotate(Vec3 eulerDegrees, Space space) {
  Quat q = quatFromEuler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) setLocalRotation(localRot_ * q);
  else setRotation(q * rotation());
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  Quat q = quatAngleAxis(degrees, axis);
  if (space == Space::Self) setLocalRotation(localRot_ * q);
  else setRotation(q * rotation());
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = quatAngleAxis(degrees, axis);
  Vec3 p = position();
  setPosition(point + q * (p - point));
  setRotation(q * rotation());
}

void Transform::translate(Vec3 delta, Space space) {
  // The delta is rotated but not scaled, so its length stays in world units even on a scaled
  // object.
  if (space == Space::Self) setPosition(position() + transformDirection(delta));
  else setPosition(position() + delta);
}

Vec3 Transform::transformPoint(Vec3 p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
Vec3 Transform::inverseTransformPoint(Vec3 p) const { return Vec3(glm::inverse(localToWorld()) * Vec4(p, 1)); }
// w = 0 leaves out the translation but keeps the scale, unlike transformDirection, which only
// rotates.
Vec3 Transform::transformVector(Vec3 v) const { return Vec3(localToWorld() * Vec4(v, 0)); }

// ---- GameObject ----

GameObject::~GameObject() {
  // Components first (they may look at the object while going), then children.
  components_.clear();
  // children_ holds raw pointers owned by this object, so deleting a parent frees the whole
  // subtree.
  for (GameObject* c : children_) delete c;
}

// What follows layers (physics filters) rechecks them when the hierarchy version moves.
void GameObject::setLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  if (world_) world_->hierarchyChanged();
}

void GameObject::setTag(std::string t) {
  if (t == tag_) return;
  if (inScene_ && !destroyed_) {
    // The unlink comes first, while tag_ still holds the old name.
    world_->unlinkFromTags(this);
    tag_ = std::move(t);
    auto& list = world_->tagged_[tag_];
    // The list stays sorted by creation order: serial 5 goes between 3 and 9. The binary search
    // needs that order to hold already.
    auto it = std::lower_bound(list.begin(), list.end(), this,
                               [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
    list.insert(it, this);
  } else {
    tag_ = std::move(t);
  }
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Outside the scene only the flag is recorded; no hook runs.
  if (!inScene_ || destroyed_) return;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  updateActiveInHierarchy(parentActive);
}

void GameObject::updateActiveInHierarchy(bool parentActive) {
  if (destroyed_) return;
  bool now = parentActive && activeSelf_;
  // When the state does not change, the children already agree with it, so the walk ends here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  world_->hierarchyChanged();
  if (now) {
    // Index loops: a hook may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      // Disabled components get onCreate too. The flag is set before the call, so a hook that
      // toggles the object cannot run it twice.
      if (!c.destroyed_ && !c.created_) {
        c.created_ = true;
        c.onCreate();
      }
    }
    // Going live is a second pass, so the components present have had onCreate before the first
    // one is enabled. The loop stops if a hook deactivates the object.
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component& c = *components_[i];
      if (!c.destroyed_ && c.enabled_ && !c.live_) world_->componentBecameLive(c);
    }
  } else {
    for (size_t i = 0; i < components_.size(); ++i) {
      Component& c = *components_[i];
      if (!c.destroyed_ && c.live_) {
        c.live_ = false;
        c.onDisable();
      }
    }
  }
  // A hook above may have flipped the state again; children follow what is true now.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->updateActiveInHierarchy(activeInHierarchy_);
}

void GameObject::setParentRaw(GameObject* p, size_t index) {
  world_->hierarchyChanged();
  parent_ = p;
  // persistent_ picks the root list, so it must be right before this call. The caller must also
  // have detached the object from its old list.
  auto& list = p ? p->children_ : (persistent_ ? world_->persistentRoots_ : world_->roots_);
  if (index > list.size()) index = list.size();
  list.insert(list.begin() + long(index), this);
}

void GameObject::setParent(GameObject* p, bool keepWorldPose) {
  if (p == parent_) return;
  if (p && (p == this || p->isDescendantOf(this))) {
    logLine("setParent: '", name_, "' cannot go under its own descendant '", p->name_, "'");
    return;
  }
  // The world pose is read before detaching, since afterwards it would be worked out against the
  // new parent.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  Vec3 scale = transform_.lossyScale();
  world_->detach(this);
  if (inScene_ || !p) {
    if (p && p->persistent_ != persistent_) persistent_ = p->persistent_;
  }
  // An object that is not in the scene and has no parent belongs to no list.
  if (inScene_ || p) setParentRaw(p, SIZE_MAX);
  else parent_ = nullptr;
  if (keepWorldPose) {
    transform_.setRotation(rot);
    transform_.setPosition(pos);
    Vec3 ps = p ? p->transform_.lossyScale() : Vec3(1);
    // World scale 2 under a parent of scale 4 is stored as 0.5. On an axis where the parent's
    // scale is 0, the world value is kept to avoid dividing by zero.
    transform_.setLocalScale(Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                                  ps.z != 0 ? scale.z / ps.z : scale.z));
  } else {
    // The local values are unchanged, but the cached world matrix still belongs to the old parent.
    transform_.markDirty();
  }
  // The new parent may differ in active state, so this can run onCreate, enable or onDisable hooks
  // down the subtree.
  if (inScene_ && !destroyed_) updateActiveInHierarchy(p ? p->activeInHierarchy_ : true);
}

GameObject* GameObject::findChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts and "." are skipped, so "/Body//Head" finds the same object as "Body/Head", and
    // an empty path gives this object.
    if (part.empty() || part == ".") continue;
    const GameObject* next = nullptr;
    for (GameObject* c : cur->children_)
      if (!c->destroyed_ && c->name_ == part) {
        // The first live match is final: if the rest of the path fails below it, later siblings of
        // the same name are not tried.
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

bool GameObject::isDescendantOf(const GameObject* other) const {
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == other) return true;
  return false;
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

size_t GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (persistent_ ? world_->persistentRoots_ : world_->roots_);
  auto it = std::find(list.begin(), list.end(), this);
  // 0 also stands for an object that is not in its list.
  return it == list.end() ? 0 : size_t(it - list.begin());
}

Component* GameObject::addComponent(const TypeInfo& type) {
  if (!type.create) {
    logLine("addComponent: '", type.name, "' has no instances");
    return nullptr;
  }
  auto c = type.create();
  Component* raw = c.get();
  // The back pointers are filled in before any hook runs, so onCreate can already reach its object
  // and world.
  raw->object_ = this;
  raw->transform_ = &transform_;
  raw->world_ = world_;
  raw->type_ = &type;
  components_.push_back(std::move(c));
  world_->hierarchyChanged();
  if (inScene_ && !destroyed_) {
    world_->registerComponentHooks(*raw);
    // On an inactive object onCreate waits for updateActiveInHierarchy. After onCreate the flags
    // are tested again, because the hook may have disabled, destroyed or already enabled the
    // component.
    if (activeInHierarchy_) {
      raw->created_ = true;
      raw->onCreate();
      if (raw->enabled_ && !raw->live_ && activeInHierarchy_ && !raw->destroyed_) world_->componentBecameLive(*raw);
    }
  }
  return raw;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
  for (auto& c : components_)
    if (!c->destroyed_ && type.isInstance && type.isInstance(c.get())) return c.get();
  return nullptr;
}

Component* findComponentOn(GameObject& o, bool (*accepts)(const Component*)) {
  // Destroyed components are not filtered out here, unlike in getComponent; the accepts function
  // decides.
  for (auto& c : o.components())
    if (accepts(c.get())) return c.get();
  return nullptr;
}

int GameObject::sendOperation(std::string_view operation, const Value& argument) {
  if (operation == "SetActive") {
    if (argument.kind != ValueKind::Bool) {
      logLine("SetActive on '", name_, "' takes a bool");
      return 0;
    }
    setActive(argument.b);
    return 1;
  }
  int n = 0;
  // Index loop: an operation may add components to this object.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    const OpInfo* op = c->type_->findOp(operation, argument);
    if (!op) continue;
    Value arg;
    std::string err;
    // An argument that cannot be converted is logged and skipped, and does not count toward the
    // result.
    if (!coerceArgument(*op, argument, arg, err)) {
      logLine("call ", c->type_->name, ".", operation, " on '", name_, "': ", err);
      continue;
    }
    // The handle turns empty if the call destroys the component, so the raw pointer is not used
    // after that.
    Ref<Component> keep(c);
    op->call(*c, arg);
    ++n;
    if (!keep) break;  // the call destroyed its own component
  }
  return n;
}

// Matches by name alone, so sendOperation can still return 0 when the argument does not fit.
bool GameObject::hasOperation(std::string_view operation) const {
  if (operation == "SetActive") return true;
  for (auto& c : components_)
    if (c->type_->findOp(operation)) return true;
  return false;
}

}  // namespace engine
