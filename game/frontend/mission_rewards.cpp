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

int MissionRewards::missionsWon() { return std::clamp(Prefs::getInt(keys::Tank1) - 1, 0, kMissions); }

void MissionRewards::onStart() {
  const int won = missionsWon();
  const int paid = Prefs::getInt(keys::RewardedMissions);
  if (won <= paid) return;
  const int amount = (won - paid) * rewardPerMission;
  Prefs::setInt(keys::Total_Currency, Prefs::getInt(keys::Total_Currency) + amount);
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
