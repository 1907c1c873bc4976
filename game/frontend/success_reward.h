#pragma once
// The success panel's reward line: a first win shows what it pays ("+$100") and the
// balance it makes; a replay shows the balance alone. The payment itself stays with
// MissionRewards on the next front screen (with its gift pop-up); this only tells the
// player at the moment of the win what is coming.
//
// It sits on the success panel and reads when the panel opens: the dialogs show the
// panel before they raise the mission count, so the mission just won is still
// `CurrLevelIndex` and a first win is one the count has not passed yet.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game::frontend {

class SuccessReward : public engine::Component {
  IH_COMPONENT(SuccessReward)
 public:
  engine::Ref<engine::ui::Text> rewardText;   // "+$100", empty on a replay
  engine::Ref<engine::ui::Text> balanceText;  // "Balance $400"

  void onEnable() override;

  // What a win of mission index `mission` pays now (0 when it was won before).
  static int rewardFor(int mission);
};

}  // namespace game::frontend
