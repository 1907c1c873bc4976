/*
 * Supplies shared steps of a hand-to-hand exchange: finding the character behind a collider,
 * testing whether its animator is open to a blow, and passing it a numbered reaction. FrameBlows
 * keeps the record that spares a struck character for the rest of a rendered frame; beginStep has
 * to run before struckEarlier and mark in each physics step, or their step numbers mean nothing.
 */
#include "game/combat/melee.h"

#include "engine/core/layers.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace game::combat::melee {
using namespace engine;

GameObject* characterRoot(GameObject& o, std::string_view tag) {
  for (GameObject* g = &o; g; g = g->parent())
    if (g->tag() == tag) return g;
  return nullptr;
}

bool takesBlow(anim::Animator& a, std::string_view open) {
  if (a.isState(open)) return true;
  if (!a.hasTag("HitTag")) return false;
  a.setTrigger("ActionToReaction");
  return true;
}

void sendReaction(anim::Animator& a, int number) {
  a.setInteger("ReactionNumber", number);
  a.setTrigger("ReactionTrigger");
}

void limbOverlap(World& world, const Collider& limb, std::string_view layer, std::vector<Collider*>& out) {
  out.clear();
  const auto* physics = world.service<PhysicsWorld>();
  const int index = Layers::global().indexOf(layer);
  // An unknown layer gives a negative index, which must not reach the shift below; the caller then
  // gets the empty list.
  if (!physics || index < 0) return;
  physics->overlapSphere(limb.bounds().center, 0.2f, 1u << index, out);
}

bool* walkerSwitch() {
  // The walkers live in the enemies' room, which builds on this one: the switch is
  // reached as a scene file reaches it, by its reflected name.
  static bool* found = [] {
    // Looked up once, on the first call, and a null result is kept too, so the type must be
    // registered before then.
    const TypeInfo* t = TypeRegistry::global().find("NavMeshMovement");
    const FieldInfo* f = t ? t->findField("canMove") : nullptr;
    return f && f->isStatic ? static_cast<bool*>(f->staticAddress) : nullptr;
  }();
  return found;
}

void FrameBlows::beginStep(uint64_t frame) {
  if (frame != frame_) {
    frame_ = frame;
    step_ = 0;
    entries_.clear();
  }
  ++step_;
}

// A mark made in step 1 answers true in step 2 and false in step 1, until a new frame clears it.
bool FrameBlows::struckEarlier(const void* who) const {
  for (const Entry& e : entries_)
    if (e.who == who && e.step != step_) return true;
  return false;
}

void FrameBlows::mark(const void* who) { entries_.push_back({who, step_}); }

}  // namespace game::combat::melee
