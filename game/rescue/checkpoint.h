#pragma once
// Objective checkpoints: the hero walking into one advances the current objective.
// Recognises the hero by the tag "Player" on the touching collider's object, works as
// a solid contact or as a trigger, and switches its own object off, so it counts once
// until something shows it again.
#include "engine/core/component.h"

namespace game::rescue {

class CheckPoint : public engine::Component {
  IH_COMPONENT(CheckPoint)
 public:
  void onContactEnter(const engine::Contact& contact) override;
  void onTriggerEnter(engine::Collider& other) override;

 private:
  void reached(engine::GameObject& by);
};

}  // namespace game::rescue
