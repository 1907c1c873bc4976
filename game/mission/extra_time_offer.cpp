#include "game/mission/extra_time_offer.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/ads_mediation.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/time_controller.h"

namespace game {
using namespace engine;

void ExtraTimeOffer::describe(TypeBuilder<ExtraTimeOffer>& t) {
  t.field("offerButton", &ExtraTimeOffer::offerButton)
      .field("note", &ExtraTimeOffer::note)
      .field("extraSeconds", &ExtraTimeOffer::extraSeconds)
      .op("WatchForTime", &ExtraTimeOffer::WatchForTime);
}

void ExtraTimeOffer::onEnable() {
  // Only a loss to the countdown is offered time, and only once an attempt. The panel
  // opens inside the countdown's time-up, before it marks the time over: the remaining
  // time below zero is what tells.
  auto* timer = world().findComponent<TimeController_ZI3>();
  bool timedOut = timer && timer->isActiveAndEnabled() && timer->timeToCompleteLevel < 0;
  bool offer = timedOut && !used_ && !waiting_;
  if (GameObject* b = offerButton.get()) b->setActive(offer);
}

void ExtraTimeOffer::WatchForTime() {
  AdsMediation* ads = AdsMediation::instance();
  if (used_ || waiting_ || !ads) return;
  waiting_ = true;
  Ref<ExtraTimeOffer> self(this);
  ads->ShowRewardedAd([self](bool earned) {
    if (ExtraTimeOffer* o = self.get()) o->rewarded(earned);
  });
}

void ExtraTimeOffer::rewarded(bool earned) {
  waiting_ = false;
  if (!earned) {
    logLine("extra time: no reward");
    if (ui::Text* n = note.get()) n->setText("No video right now. Try again in a moment.");
    return;
  }
  used_ = true;
  auto* timer = world().findComponent<TimeController_ZI3>();
  auto* dialogs = GameDialogs_ZI3::get();
  auto* manager = GameManager_ZI3::get();
  if (!timer || !dialogs || !manager) return;
  timer->timeToCompleteLevel = std::max(0.f, timer->timeToCompleteLevel) + extraSeconds;
  TimeController_ZI3::isTimeOver = false;
  if (ui::Text* up = timer->TimeUptext.get()) up->setText("");
  logLine("extra time: +", extraSeconds, " s");
  // The panel goes and the mission plays on: the next end shows its panel again.
  if (GameObject* panel = dialogs->failedPanel.get()) panel->setActive(false);
  dialogs->diaCalled = false;
  GameDialogs_ZI3::isGameOver = false;
  if (GameObject* c = manager->Controls.get()) c->setActive(true);
  manager->StartTheGamePlay();
}

}  // namespace game
