/*
 * Runs the gift pop-up as a sequence spread over frames, and stores the game id on creation.
 * Reward starts animate, and playing_ turns away further Reward and Close calls until the growth
 * and the hold are both over.
 */
#include "game/state/rewards.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/state/progress.h"

namespace game {
using namespace engine;

void RewardUIController::describe(TypeBuilder<RewardUIController>& t) {
  t.field("giftBox", &RewardUIController::giftBox)
      .field("rewardText", &RewardUIController::rewardText)
      .field("closeButton", &RewardUIController::closeButton)
      .field("growSeconds", &RewardUIController::growSeconds)
      .field("holdSeconds", &RewardUIController::holdSeconds)
      .op("Reward", &RewardUIController::Reward)
      .op("Close", &RewardUIController::Close);
}

void RewardUIController::Reward(int rewardValue) {
  if (playing_) return;
  playing_ = true;
  startSequence(animate(rewardValue));
}

Sequence RewardUIController::animate(int value) {
  if (GameObject* b = closeButton.get()) b->setActive(false);
  if (ui::Text* t = rewardText.get()) {
    t->setText("+" + std::to_string(value));
    t->object().setActive(true);
  }
  // The box grows from a third of its size with a small wobble, the coins land halfway.
  GameObject* box = giftBox.get();
  // Full size is read before the first shrink, so the end of the animation can restore exactly
  // what the scene had.
  Vec3 full = box ? box->transform().localScale() : Vec3(1);
  bool counted = false;
  for (float t = 0; t < growSeconds; t += world().time().unscaledDeltaTime()) {
    float k = growSeconds > 0 ? t / growSeconds : 1;
    // The box is fetched again through its handle after every wait, as it may have gone in
    // between. Scale runs from 0.35 towards 1, and the tilt makes two swings that fade out: at k =
    // 0.125 it is 8 x 0.875 = 7 degrees.
    if (GameObject* b = giftBox.get()) {
      b->transform().setLocalScale(full * (0.35f + 0.65f * k));
      b->transform().setLocalEulerAngles({0, 0, 8.f * std::sin(k * 4 * kPi) * (1 - k)});
    }
    if (!counted && k >= 0.5f) {
      Prefs::setInt(keys::CoinValue, Prefs::getInt(keys::CoinValue, 0) + value);
      counted = true;
    }
    co_await nextFrame();
  }
  // Pays when no frame fell in the second half: with growSeconds 0.6, a step from t = 0.2 to 0.7
  // leaves the loop uncounted, as does a growSeconds of 0.
  if (!counted) Prefs::setInt(keys::CoinValue, Prefs::getInt(keys::CoinValue, 0) + value);
  if (GameObject* b = giftBox.get()) {
    b->transform().setLocalScale(full);
    b->transform().setLocalEulerAngles({0, 0, 0});
  }
  co_await waitRealtime(holdSeconds);
  playing_ = false;
  if (GameObject* b = closeButton.get()) b->setActive(true);
}

void RewardUIController::Close() {
  if (playing_) return;
  object().setActive(false);
}

void GameId::describe(TypeBuilder<GameId>& t) { t.field("Id", &GameId::Id); }

void GameId::onCreate() { Prefs::setString(keys::GameId, Id); }

}  // namespace game
