/*
 * Turns an avatar into a tree of joint objects under the component's own object, then moves those
 * objects to match poses. build() has to succeed before a pose has any effect: one pass finds,
 * adopts or creates the joints and records them in joints_, a second hangs the mesh parts on them.
 * The recorded references go empty when an object is destroyed; applyPose() skips such joints and
 * the next build() fills them again. carriesThings() walks the same joints and caches its answer
 * against the world's hierarchy version.
 */
#include "engine/anim/figure.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine::anim {
namespace {

// Skips objects marked destroyed, which can still be listed as children; build() would otherwise
// take one for a live joint.
GameObject* directChild(GameObject& parent, std::string_view name) {
  for (GameObject* c : parent.children())
    if (!c->destroyed() && c->name() == name) return c;
  return nullptr;
}

// One live child with the prefix is enough: build() then leaves the joint's parts alone. rfind at
// position 0 is a prefix test.
bool hasParts(GameObject& joint) {
  for (GameObject* c : joint.children())
    if (!c->destroyed() && c->name().rfind("mesh:", 0) == 0) return true;
  return false;
}

// Writes a reflected field by name; the render module is reached through its reflected
// types so that the animation module does not link against it.
void writeField(Component& c, const char* field, const Value& v) {
  // An unknown or array field is passed over silently, and the error text of a failed write is
  // dropped.
  const FieldInfo* f = c.type().findField(field);
  std::string err;
  if (f && !f->isArray) f->write(&c, v, err);
}

// Without a registered renderer type the part object stays as a bare transform, and hasParts()
// still counts it.
void addRenderer(GameObject& part, const AvatarPart& p) {
  const TypeInfo* type = TypeRegistry::global().find("MeshRenderer");
  if (!type || !type->create) return;
  Component* r = part.addComponent(*type);
  if (!r) return;
  writeField(*r, "mesh", Value::ofText(p.mesh));
  Value colour;
  colour.kind = ValueKind::Color;
  colour.c = p.color;
  writeField(*r, "color", colour);
  writeField(*r, "castShadows", Value::ofBool(p.castShadows));
  // Mesh and colour are written by now, so a part whose material is absent or fails to load keeps
  // those.
  if (p.material.empty() || !AssetLibrary::global().hasLoader("Material")) return;
  const FieldInfo* f = r->type().findField("materials");
  std::string err;
  auto m = AssetLibrary::global().load("Material", p.material, err);
  if (!m) {
    logLine("Figure: material \"", p.material, "\" of part \"", p.name, "\": ", err);
    return;
  }
  if (!f || !f->isArray || !f->resize || !f->element) return;
  void* array = f->addressIn(r);
  // The array needs its one slot before element 0 can be addressed and set.
  f->resize(array, 1);
  Value v;
  v.kind = ValueKind::Asset;
  v.asset = m;
  v.s = p.material;
  f->set(*f, f->element(array, 0), v, err);
}

}  // namespace

void Figure::describe(TypeBuilder<Figure>& t) { t.field("avatar", &Figure::avatar); }

void Figure::onStart() { build(); }

Transform* Figure::joint(Joint j) const {
  GameObject* o = joints_[index(j)].get();
  return o ? &o->transform() : nullptr;
}

GameObject* Figure::jointObject(Joint j) const { return joints_[index(j)].get(); }

bool Figure::build() {
  if (built_) {
    bool intact = true;
    for (const auto& r : joints_) intact = intact && bool(r);
    // Leaving here keeps the transforms untouched, so calling build() again does not throw a posed
    // figure back to rest.
    if (intact) return true;
    built_ = false;  // a joint was destroyed: find or make it again
  }
  const Avatar* a = avatar.get();
  if (!a) {
    if (!reported_) logLine("Figure on \"", object().name(), "\": no avatar");
    reported_ = true;
    return false;
  }
  GameObject& self = object();
  // Parents come before children in the joint order.
  for (size_t j = 0; j < kJointCount; ++j) {
    Joint joint = static_cast<Joint>(j);
    Joint parentJoint = jointParent(joint);
    // Only the pelvis is its own parent, which places it under the figure's object. For handR this
    // reads the entry of lowerArmR, filled earlier in this loop.
    GameObject* parent = (parentJoint == joint) ? &self : joints_[index(parentJoint)].get();
    const char* name = jointName(joint);
    GameObject* o = directChild(*parent, name);
    if (!o && parent != &self) {
      o = directChild(self, name);  // declared by the scene
      if (o) o->setParent(parent, false);
    }
    if (!o) o = world().createObject(name, parent);
    // Adopted and found joints are reset as well as new ones, so the avatar's offsets win over any
    // placement the scene gave them.
    o->transform().setLocalPosition(a->offsets[j]);
    o->transform().setLocalRotation(quatIdentity());
    o->transform().setLocalScale(Vec3(1));
    joints_[j] = Ref<GameObject>(o);
  }
  for (size_t j = 0; j < kJointCount; ++j) {
    GameObject* o = joints_[j].get();
    // Tested per joint: after a repair only a joint without parts gets them, and the others do not
    // receive a second set.
    if (hasParts(*o)) continue;
    for (const AvatarPart& p : a->parts) {
      if (index(p.joint) != j) continue;
      GameObject* part = world().createObject("mesh:" + p.name, o);
      part->transform().setLocalPosition(p.position);
      part->transform().setLocalRotation(quatFromEuler(p.rotation));
      part->transform().setLocalScale(meshScaleFor(p.mesh, p.size));
      addRenderer(*part, p);
    }
  }
  built_ = true;
  return true;
}

void Figure::applyPose(const Pose& pose) {
  const Avatar* a = avatar.get();
  if (!built_ || !a) return;
  for (size_t j = 0; j < kJointCount; ++j) {
    GameObject* o = joints_[j].get();
    if (!o) continue;
    o->transform().setLocalRotation(pose.rotation[j]);
  }
  // The position is set, not added to, so the rest offset goes in each time. The pose's offset is
  // at reference size: with scale 2, a rise of 0.1 lifts the pelvis by 0.2.
  if (GameObject* pelvis = joints_[0].get())
    pelvis->transform().setLocalPosition(a->offsets[0] + pose.pelvisOffset * a->scale);
}

void Figure::resetPose() { applyPose(Pose()); }

bool Figure::carriesThings() const {
  const uint64_t version = world().hierarchyVersion();
  if (version == carriesVersion_) return carries_;
  // Version and a false answer are stored before the search, so the cache is right whichever
  // return is taken.
  carriesVersion_ = version;
  carries_ = false;
  for (const auto& j : joints_) {
    const GameObject* o = j.get();
    if (!o) continue;
    for (const GameObject* c : o->children()) {
      if (c->destroyed() || c->name().rfind("mesh:", 0) == 0) continue;
      bool isJoint = false;
      // A joint's children include other joints, such as lowerArmR under upperArmR; these are told
      // apart by identity, not by name.
      for (const auto& k : joints_) isJoint = isJoint || k.get() == c;
      if (!isJoint) return carries_ = true;
    }
  }
  return false;
}

}  // namespace engine::anim
