#pragma once
// How the player earns the balance the hero shop spends: every mission won for the
// first time pays `rewardPerMission` into "Total_Currency". A first win is what raises
// the mission count "Tank1" (the count of open missions, one more than the missions
// won), so the reward is paid when a front screen next opens: the main menu or the hero
// screen, where the player lands after a mission. "RewardedMissions" remembers how many
// wins were paid, so replays and later visits pay nothing, and several wins in a row
// (restart after restart) are paid together. The gift pop-up shows the amount.
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"
#include "game/state/rewards.h"

namespace game::frontend {

class MissionRewards : public engine::Component {
  IH_COMPONENT(MissionRewards)
 public:
  static constexpr int kMissions = 15;
  // The most money a balance holds (nine digits on the shop's labels).
  static constexpr int kMaxBalance = 999999999;
  static constexpr int kRewardPerMission = 100;  // also what the success panel announces
  int rewardPerMission = kRewardPerMission;
  // The gift pop-up, shown with the amount of a payment; optional.
  engine::Ref<game::RewardUIController> giftPopup;
  engine::Ref<engine::ui::Text> balanceText;  // "$" + balance, every frame; optional

  // Wins not yet paid: the balance first, then the count of paid wins, so a kill
  // between the two writes can only pay a win twice, never lose it.
  void onStart() override;
  void update() override;

  // Missions won at least once, read from the mission count.
  static int missionsWon();
};

}  // namespace game::frontend
