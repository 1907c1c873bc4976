/*
 * Keeps the guide arrow on the closest standing guard by searching the group's tree again in late
 * updates. Enabling drops the old target; after that a visible target that is no guard holds the
 * arrow, and otherwise nearest() walks the tree and guardIsDown() rules out the fallen.
 */
#include "game/mission/guide_to_guards.h"

#include "engine/core/reflect.h"
#include "game/mission/target_pod.h"

namespace game {
using namespace engine;

void GuideToGuards::describe(TypeBuilder<GuideToGuards>& t) {
  t.field("pod", &GuideToGuards::pod).field("from", &GuideToGuards::from).field("group", &GuideToGuards::group);
}

// Looks the flag up by its reflected name, so it needs no guard class; an object without such a
// field counts as standing.
bool guardIsDown(GameObject& guard) {
  for (auto& c : guard.components()) {
    const FieldInfo* f = c->type().findField("dead");
    if (f && !f->isStatic && !f->isArray && f->kind == ValueKind::Bool && f->read(c.get()).b) return true;
  }
  return false;
}

void GuideToGuards::nearest(GameObject& o, Vec3 at, GameObject*& best, float& bestDist) const {
  if (!o.activeInHierarchy() || o.destroyed()) return;
  if (o.compareTag("Enemy")) {
    if (guardIsDown(o)) return;  // nor is the body of a fallen one worth a walk
    Vec3 d = o.transform().position() - at;
    // Squared ground distance, height ignored: 3 across and 4 ahead gives 25, enough for
    // comparing.
    float dist = d.x * d.x + d.z * d.z;
    if (!best || dist < bestDist) {
      best = &o;
      bestDist = dist;
    }
    return;  // a guard's own parts are not guards
  }
  for (GameObject* ch : o.children()) nearest(*ch, at, best, bestDist);
}

// Without this reset, a visible target such as the gate would make lateUpdate() return early.
void GuideToGuards::onEnable() {
  if (TargetPod* target = pod.get() ? pod->getComponent<TargetPod>() : nullptr) target->setarowtarget(nullptr);
}

void GuideToGuards::lateUpdate() {
  GameObject* arrow = pod.get();
  GameObject* root = group.get();
  TargetPod* target = arrow ? arrow->getComponent<TargetPod>() : nullptr;
  if (!target || !root) return;
  if (GameObject* now = target->arrowTarget.get(); now && now->activeInHierarchy() && !now->compareTag("Enemy")) return;
  GameObject* best = nullptr;
  float bestDist = 0;
  Vec3 at = from.get() ? from->transform().position() : arrow->transform().position();
  nearest(*root, at, best, bestDist);
  // With no guard left standing the arrow's target stays as it was.
  if (best) target->setarowtarget(best);
}

}  // namespace game
