/*
 * Turns the difference between missions won and missions already paid into money, once per
 * difference, when its component starts. Progress, paid count and balance all live in Prefs, so
 * payment carries across scenes and launches. Start does the paying and announces it; update only
 * displays the stored balance, including changes made elsewhere.
 */
#include "game/frontend/mission_rewards.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/state/progress.h"

namespace game::frontend {
using engine::Prefs;
namespace keys = game::keys;

void MissionRewards::describe(engine::TypeBuilder<MissionRewards>& t) {
  t.field("rewardPerMission", &MissionRewards::rewardPerMission)
      .field("giftPopup", &MissionRewards::giftPopup)
      .field("balanceText", &MissionRewards::balanceText);
}

// The store may hold anything a damaged or edited file put there: every value is held to
// the range the game uses before it takes part in arithmetic.
int MissionRewards::missionsWon() { return std::clamp(Prefs::getInt(keys::Tank1), 1, kMissions + 1) - 1; }

void MissionRewards::onStart() {
  const int won = missionsWon();
  const int paid = std::clamp(Prefs::getInt(keys::RewardedMissions), 0, kMissions);
  // A paid count above the wins also ends here, so mission progress that was set back takes no
  // money away.
  if (won <= paid) return;
  // The cap is 66666666 per mission, so even fifteen at once come to 999999990. The amount
  // therefore stays below kMaxBalance and the subtraction further down cannot go negative.
  const int reward = std::clamp(rewardPerMission, 0, kMaxBalance / kMissions);
  // With a mission count of 4, one win already paid and 100 per mission, this is (3 - 1) * 100 =
  // 200.
  const int amount = (won - paid) * reward;
  const int balance = std::clamp(Prefs::getInt(keys::Total_Currency), 0, kMaxBalance);
  // The balance stops at the cap: 999999950 plus 100 is stored as 999999999. The wins still count
  // as paid in full.
  Prefs::setInt(keys::Total_Currency, balance > kMaxBalance - amount ? kMaxBalance : balance + amount);
  Prefs::setInt(keys::RewardedMissions, won);
  engine::logLine("mission reward ", amount, " for ", won - paid, " won");
  if (game::RewardUIController* popup = giftPopup.get()) {
    popup->object().setActive(true);
    popup->Reward(amount);
  }
}

void MissionRewards::update() {
  if (engine::ui::Text* t = balanceText.get()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%d", Prefs::getInt(keys::Total_Currency));
    t->setText(buf);
  }
}

}  // namespace game::frontend
