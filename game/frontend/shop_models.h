#pragma once
// What the hero shop tells about its models, beside Player_Selection: the shown model's
// name (locked ones too, so the player knows what a price buys), the price in the
// purchase confirmation, and which owned model the hero wears in the missions
// ("WornModel", read by game/hero/worn_model.h): the one just bought, or the owned one
// shown when the player goes on to the missions.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game::frontend {

class Player_Selection;

class ShopModels : public engine::Component {
  IH_COMPONENT(ShopModels)
 public:
  std::vector<std::string> names;              // by model number, as Player_Selection.Players
  engine::Ref<engine::ui::Text> nameText;      // the shown model's name
  engine::Ref<engine::ui::Text> confirmText;   // the confirmation's line: name and price

  void update() override;
  // Play with the shown model: worn from now on when it is owned.
  void WearShown();
  // After a purchase: the model bought is worn.
  void WearBought();

 private:
  Player_Selection* shop() const;
  std::string shownName_;
  int shownModel_ = -1;
};

// The mission screen's answer to a tap on a locked mission: a line that says which win
// opens it, shown for a moment.
class LockedMissionHint : public engine::Component {
  IH_COMPONENT(LockedMissionHint)
 public:
  engine::Ref<engine::ui::Text> hint;
  float showSeconds = 2.5f;  // unscaled

  void update() override;
  // Mission `mission` (1..15) is locked and was tapped.
  void TellLocked(int mission);

 private:
  double hideAt_ = -1;
};

}  // namespace game::frontend
