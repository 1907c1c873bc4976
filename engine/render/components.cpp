/*
 * Keeps the enabled renderers, cameras, lights, fogs and skies in lists to draw from, and works
 * out colours, matrices and screen points from their fields. Enabling a component enters it in its
 * type's ListSlot list and disabling takes it out, with slot_ holding its index there. Those lists
 * mix the components of different worlds, so the current() functions go through pick(), which
 * filters by world. Camera results are computed afresh on each call, so they follow field and
 * transform changes at once.
 */
#include "engine/render/components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/draw2d.h"
#include "engine/render/list_slot.h"
#include "engine/render/mesh.h"

namespace engine {
namespace {

// The enabled component of `list` in `world` that wins: highest `rank`, then made first.
template <class T, class Rank>
T* pick(const std::vector<T*>& list, const World& world, Rank rank) {
  T* best = nullptr;
  for (T* c : list) {
    if (&c->world() != &world) continue;
    // The serial settles ties because list order cannot: removal swaps the last entry into the
    // gap. With depths 0, 5, 5 and serials 1, 9, 4, the camera on serial 4 wins.
    if (!best || rank(c) > rank(best) ||
        (rank(c) == rank(best) && c->object().serial() < best->object().serial()))
      best = c;
  }
  return best;
}

}  // namespace

// ---- MeshRenderer ----

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("color", &MeshRenderer::color)
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("drawDistance", &MeshRenderer::drawDistance)
      .field("drawLast", &MeshRenderer::drawLast);
}

const std::vector<MeshRenderer*>& MeshRenderer::all() { return ListSlot<MeshRenderer>::list; }

void MeshRenderer::onEnable() { ListSlot<MeshRenderer>::add(this, slot_); }

void MeshRenderer::onDisable() {
  // The lambda is written here because slot_ is private, and ListSlot must also rewrite the slot
  // of the component it moves into the gap.
  ListSlot<MeshRenderer>::remove(this, slot_, [](MeshRenderer* m) -> size_t& { return m->slot_; });
}

int MeshRenderer::meshIndex() {
  // A failed lookup is cached like a good one, so an unknown name is logged once and not searched
  // for again until `mesh` changes. resolved_ is needed because an empty name would otherwise
  // match the initial resolvedMesh_.
  if (!resolved_ || resolvedMesh_ != mesh) {
    resolved_ = true;
    resolvedMesh_ = mesh;
    meshIndex_ = MeshLibrary::global().find(mesh);
    if (meshIndex_ < 0) logLine("MeshRenderer on '", object().path(), "': unknown mesh '", mesh, "'");
  }
  return meshIndex_;
}

Material* MeshRenderer::material(size_t index) const {
  return index < materials.size() ? materials[index].get() : nullptr;
}

void MeshRenderer::setMaterialColor(size_t index, Color c) {
  // Both arrays grow together, so materialColor needs to check only the flags' size. Setting slot
  // 2 first leaves 0 and 1 unflagged, still drawn with their material's colour.
  if (index >= ownColors_.size()) {
    ownColors_.resize(index + 1);
    hasOwnColor_.resize(index + 1, false);
  }
  ownColors_[index] = c;
  hasOwnColor_[index] = true;
}

Color MeshRenderer::materialColor(size_t index) const {
  if (index < hasOwnColor_.size() && hasOwnColor_[index]) return ownColors_[index];
  const Material* m = material(index);
  Color base = m ? m->color : Color{1, 1, 1, 1};
  // A material red of 0.5 under a `color` red of 0.5 gives 0.25 here; a colour from
  // setMaterialColor has already returned above, untinted.
  if (index == 0) base = {base.r * color.r, base.g * color.g, base.b * color.b, base.a * color.a};
  return base;
}

// ---- Camera ----

void Camera::describe(TypeBuilder<Camera>& t) {
  // viewOffset and viewRoll are not described: they are a momentary shake, not scene data.
  t.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("depth", &Camera::depth)
      .field("background", &Camera::background);
}

const std::vector<Camera*>& Camera::all() { return ListSlot<Camera>::list; }
void Camera::onEnable() { ListSlot<Camera>::add(this, slot_); }
void Camera::onDisable() {
  ListSlot<Camera>::remove(this, slot_, [](Camera* c) -> size_t& { return c->slot_; });
}

Camera* Camera::current(const World& world) {
  return pick(all(), world, [](const Camera* c) { return c->depth; });
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  Quat rot = t.rotation();
  if (viewRoll != 0) rot = rot * quatAngleAxis(viewRoll, {0, 0, 1});
  // The roll is multiplied on the right, so it turns about the camera's own z axis. The offset
  // uses the unrolled rotation, so rolling does not swing its direction.
  Mat4 pose = glm::translate(Mat4(1), t.position() + t.rotation() * viewOffset) * glm::mat4_cast(rot);
  return glm::inverse(pose);
}

Mat4 Camera::projectionMatrix(float aspect) const {
  // The limits keep the projection finite: equal clip distances would divide by zero, and 180
  // degrees has no finite tangent. Near 0.1 with far 0.05 gives a far of 0.1001.
  float n = std::max(nearClip, 1e-3f);
  float f = std::max(farClip, n * 1.001f);
  float fov = std::clamp(fieldOfView, 1.f, 179.f);
  return glm::perspectiveLH_NO(fov * kDeg2Rad, std::max(aspect, 1e-3f), n, f);
}

Vec2 Camera::screenSize() const {
  if (auto* d = world().service<Draw2D>()) return d->screenSize();
  return {1280, 720};
}

Vec3 Camera::worldToScreen(Vec3 p) const {
  Vec2 size = screenSize();
  Vec4 view = viewMatrix() * Vec4(p, 1);
  Vec4 clip = projectionMatrix(size.x / size.y) * view;
  // clip.w is the distance along the view axis, so a point level with the camera would divide by
  // zero. A point behind has a negative w and lands mirrored on the screen; the returned z tells
  // the caller.
  float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  Vec2 ndc(clip.x / w, clip.y / w);
  return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y, view.z};
}

Vec3 Camera::screenToWorld(Vec3 s) const {
  Vec2 size = screenSize();
  float tanHalf = std::tan(std::clamp(fieldOfView, 1.f, 179.f) * 0.5f * kDeg2Rad);
  // At 1280 x 720 and 60 degrees, the point (1280, 360) at distance 1 has ndc (1, 0) and lies
  // 0.577 * 1.778 = 1.03 to the right.
  Vec2 ndc(s.x / size.x * 2 - 1, 1 - s.y / size.y * 2);
  Vec3 view(ndc.x * tanHalf * (size.x / size.y) * s.z, ndc.y * tanHalf * s.z, s.z);
  const Transform& t = transform();
  return t.position() + t.rotation() * view;
}

void Camera::screenRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
  origin = transform().position();
  // Distance 1 keeps the point away from the origin, so there is a length to normalise.
  direction = glm::normalize(screenToWorld(Vec3(screen, 1)) - origin);
}

// ---- Light ----

void Light::describe(TypeBuilder<Light>& t) {
  t.field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("ambient", &Light::ambient)
      .field("shadows", &Light::shadows)
      .field("shadowStrength", &Light::shadowStrength);
}

const std::vector<Light*>& Light::all() { return ListSlot<Light>::list; }
void Light::onEnable() { ListSlot<Light>::add(this, slot_); }
void Light::onDisable() {
  ListSlot<Light>::remove(this, slot_, [](Light* l) -> size_t& { return l->slot_; });
}
Light* Light::current(const World& world) {
  // A constant rank makes every light tie, which leaves the choice to the lowest serial.
  return pick(all(), world, [](const Light*) { return 0; });
}

// ---- Fog ----

void Fog::describe(TypeBuilder<Fog>& t) {
  t.field("color", &Fog::color).field("start", &Fog::start).field("end", &Fog::end);
}

const std::vector<Fog*>& Fog::all() { return ListSlot<Fog>::list; }
void Fog::onEnable() { ListSlot<Fog>::add(this, slot_); }
void Fog::onDisable() {
  ListSlot<Fog>::remove(this, slot_, [](Fog* f) -> size_t& { return f->slot_; });
}
Fog* Fog::current(const World& world) {
  return pick(all(), world, [](const Fog*) { return 0; });
}

// ---- Sky ----

void Sky::describe(TypeBuilder<Sky>& t) {
  t.field("zenith", &Sky::zenith)
      .field("horizon", &Sky::horizon)
      .field("ground", &Sky::ground)
      .field("sunColor", &Sky::sunColor)
      .field("sunGlow", &Sky::sunGlow)
      .field("hills", &Sky::hills)
      .field("skyline", &Sky::skyline)
      .field("silhouette", &Sky::silhouette);
}
const std::vector<Sky*>& Sky::all() { return ListSlot<Sky>::list; }
void Sky::onEnable() { ListSlot<Sky>::add(this, slot_); }
void Sky::onDisable() {
  ListSlot<Sky>::remove(this, slot_, [](Sky* s) -> size_t& { return s->slot_; });
}
Sky* Sky::current(const World& world) {
  // Null when this world has no enabled sky, even if another world has one.
  return pick(all(), world, [](const Sky*) { return 0; });
}

}  // namespace engine
