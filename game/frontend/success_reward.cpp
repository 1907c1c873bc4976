/*
 * Each time the component is enabled it works out the coming balance from the stored money and win
 * counts and writes both texts, storing nothing itself.
 */
#include "game/frontend/success_reward.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/prefs.h"
#include "game/frontend/mission_rewards.h"
#include "game/state/global_scripts.h"
#include "game/state/progress.h"

namespace game::frontend {
using engine::Prefs;

void SuccessReward::describe(engine::TypeBuilder<SuccessReward>& t) {
  t.field("rewardText", &SuccessReward::rewardText).field("balanceText", &SuccessReward::balanceText);
}

int SuccessReward::rewardFor(int mission) {
  // `mission` counts from 0: with 3 wins, index 3 is a first win and pays, while index 2 is a
  // replay.
  return mission >= MissionRewards::missionsWon() ? MissionRewards::kRewardPerMission : 0;
}

void SuccessReward::onEnable() {
  const int reward = rewardFor(GlobalScripts::CurrLevelIndex);
  // The balance once the next front screen has paid every win still owed, this one too.
  // Counted as MissionRewards pays: the same clamps, the same ceiling.
  const int paid = std::clamp(Prefs::getInt(keys::RewardedMissions), 0, MissionRewards::kMissions);
  // With 3 wins, all paid, a first win leaves 1 owed; the max keeps a paid count above the wins
  // from lowering the balance.
  const int owed = std::max(0, MissionRewards::missionsWon() + (reward > 0 ? 1 : 0) - paid);
  // Summed as long long so that the product cannot overflow before the ceiling is applied.
  const long long sum = std::clamp(Prefs::getInt(keys::Total_Currency), 0, MissionRewards::kMaxBalance) +
                        static_cast<long long>(owed) * MissionRewards::kRewardPerMission;
  const int balance = static_cast<int>(std::min<long long>(sum, MissionRewards::kMaxBalance));
  char buf[48];
  if (engine::ui::Text* r = rewardText.get()) {
    if (reward > 0) std::snprintf(buf, sizeof buf, "+$%d", reward);
    else buf[0] = '\0';
    r->setText(buf);
  }
  if (engine::ui::Text* b = balanceText.get()) {
    std::snprintf(buf, sizeof buf, "Balance $%d", balance);
    b->setText(buf);
  }
}

}  // namespace game::frontend
