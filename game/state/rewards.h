#pragma once
// Small holders of progress that scenes bind: the gift reward pop-up and the game id.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game {

// The gift reward pop-up (its own object). Reward(n) plays the gift-box animation,
// adding n to "CoinValue" while it plays; Close() hides the pop-up, but not in the
// middle of an animation. The animation runs on the unscaled clock, so it also plays
// over a paused game.
class RewardUIController : public engine::Component {
  IH_COMPONENT(RewardUIController)

 public:
  engine::Ref<engine::GameObject> giftBox;    // scaled up and shaken by the animation
  engine::Ref<engine::ui::Text> rewardText;   // shows "+N" during the animation
  engine::Ref<engine::GameObject> closeButton;  // shown once the animation ends
  float growSeconds = 0.6f;
  float holdSeconds = 0.8f;

  void Reward(int rewardValue);
  void Close();
  bool playing() const { return playing_; }

 private:
  engine::Sequence animate(int value);
  bool playing_ = false;
};

// Stores its identifier text under "GameId" when it is created.
class GameId : public engine::Component {
  IH_COMPONENT(GameId)

 public:
  std::string Id;

  void onCreate() override;
};

}  // namespace game
