/*
 * Solid contacts and trigger entries both end in reached, which filters the toucher before it
 * tells the objective handler.
 */
#include "game/rescue/checkpoint.h"

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/mission/objectives.h"

namespace game::rescue {

void CheckPoint::describe(engine::TypeBuilder<CheckPoint>&) {}

void CheckPoint::onContactEnter(const engine::Contact& contact) {
  if (contact.collider) reached(contact.collider->object());
}

void CheckPoint::onTriggerEnter(engine::Collider& other) { reached(other.object()); }

void CheckPoint::reached(engine::GameObject& by) {
  // The active check drops a second touch that arrives after the first has switched the object
  // off.
  if (!by.compareTag("Player") || !object().activeInHierarchy()) return;
  if (auto* objectives = game::ObjectiveHandler_ZI3::get()) objectives->Progressed();
  object().setActive(false);
}

}  // namespace game::rescue
