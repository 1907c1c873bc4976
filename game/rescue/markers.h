#pragma once
// The small triggers of the rescue missions. Each recognises the hero by the tag
// "Player" on the object that touches it and ignores everything else.
//
//   DestinationPicker  trigger: the hero arriving advances the rescue (the
//                      RescueController on the "GameController" object), then the
//                      marker switches itself off; the rescue shows the next one.
//                      `onReach` then runs (a hint for the place the rescue shows
//                      next, where that place is shown more than once).
//   Firechecker        trigger: while the hero stands in a fire zone the spray may
//                      start (the shared Firecheck). Leaving any zone clears the flag,
//                      and so does a zone that goes away with the hero inside it, so
//                      the flag never outlives the scene that set it.
//   Textshower         solid contact: every new touch shows the hint `Text` in the
//                      objective banner.
//   camracontrol       trigger: the camera `Camra` sees 50 (inner) or 100 (outer) far.
//   Playtutorial       4 s after its first frame the model `player1` plays "playanim";
//                      at 6.6 s it is handed to `player` (game time: it waits while the
//                      game is stopped).
//   ReachTrigger       trigger: the hero's first arrival calls the bound operations.
//
// The objective checkpoint, CheckPoint, lives in checkpoint.h.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::rescue {

class DestinationPicker : public engine::Component {
  IH_COMPONENT(DestinationPicker)
 public:
  std::vector<engine::CallBinding> onReach;

  void onTriggerEnter(engine::Collider& other) override;
};

class Firechecker : public engine::Component {
  IH_COMPONENT(Firechecker)
 public:
  static bool Firecheck;

  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
  void onDisable() override;

 private:
  bool heroInside_ = false;
};

class Textshower : public engine::Component {
  IH_COMPONENT(Textshower)
 public:
  std::string Text;

  void onContactEnter(const engine::Contact& contact) override;
};

class camracontrol : public engine::Component {
  IH_COMPONENT(camracontrol)
 public:
  bool inner = false;
  bool outer = false;
  engine::Ref<engine::GameObject> Camra;

  void onTriggerEnter(engine::Collider& other) override;
};

class Playtutorial : public engine::Component {
  IH_COMPONENT(Playtutorial)
 public:
  engine::Ref<engine::GameObject> player;
  engine::Ref<engine::GameObject> player1;

  void onStart() override;
  void readytopick();
  void makechild();
};

// ReachTrigger: the first time the hero enters, calls `onReach` (operations by name,
// like a button's bindings) and switches itself off. The rescues without destinations
// of their own use it: the injured man's pick-up and his drop-off in mission 7, the
// ten-second warning at the wall in mission 4.
class ReachTrigger : public engine::Component {
  IH_COMPONENT(ReachTrigger)
 public:
  std::vector<engine::CallBinding> onReach;

  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game::rescue
