#include "game/mission/time_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/mission/game_manager.h"
#include "game/state/global_scripts.h"

namespace game {
using namespace engine;

bool TimeController_ZI3::isTimeOver = false;
bool TimeController_ZI3::isGamePaused = false;
bool TimeController_ZI3::isAttackMode = false;

void TimeController_ZI3::describe(TypeBuilder<TimeController_ZI3>& t) {
  t.field("timeTM", &TimeController_ZI3::timeTM)
      .field("TimeUptext", &TimeController_ZI3::TimeUptext)
      .field("timeToCompleteLevel", &TimeController_ZI3::timeToCompleteLevel)
      .field("isTimeOver", &TimeController_ZI3::isTimeOver)
      .field("isGamePaused", &TimeController_ZI3::isGamePaused)
      .field("checkIt", &TimeController_ZI3::checkIt)
      .field("isAttackMode", &TimeController_ZI3::isAttackMode)
      .op("starton_failtime", &TimeController_ZI3::starton_failtime)
      .op("Delay", &TimeController_ZI3::Delay);
}

int TimeController_ZI3::limit() const { return timeToCompleteLevels[size_t(GlobalScripts::missionRow())]; }

void TimeController_ZI3::onStart() {
  isAttackMode = false;
  if (auto* source = object().getComponent<AudioSource>()) source->loop = true;
  timeToCompleteLevel = float(limit());
  checkIt = false;
  isTimeOver = false;
  isGamePaused = false;
  startFrame_ = world().time().frameCount();
}

void TimeController_ZI3::clockParts(float seconds, int& minutes, int& secs) {
  // Seconds keep the dividend's sign (C++ % does), minutes are |T / 60| truncated.
  secs = int(seconds) % 60;
  minutes = int(std::fabs(seconds / 60));
}

void TimeController_ZI3::format(float seconds, char (&out)[24]) {
  int m, s;
  clockParts(seconds, m, s);
  std::snprintf(out, sizeof out, "0%d:%s%d", m, s <= 9 ? "0" : "", s);
}

void TimeController_ZI3::update() {
  const float before = timeToCompleteLevel;
  // The frame that set the limit keeps it whole: that frame's time passed before the
  // mission began (in the scene switch), and the start screen shows the full limit.
  const bool counting = world().time().frameCount() != startFrame_;
  if (counting && before >= 0 && !isGamePaused) timeToCompleteLevel = before - world().time().deltaTime();
  if (timeToCompleteLevel <= float(limit()) - 10) isAttackMode = true;
  if (timeToCompleteLevel < 0 && !isTimeOver) {
    if (ui::Text* t = TimeUptext.get()) t->setText("Time's Up");
    if (auto* gm = GameManager_ZI3::get()) gm->OnFail();
    isTimeOver = true;
  }
  // The display shows the value from the start of the frame; it is written out again
  // only when the figures change (or something else wrote over it).
  ui::Text* t = timeTM.get();
  if (!t) return;
  int m, s;
  clockParts(before, m, s);
  if (m == shownMinutes_ && s == shownSeconds_ && t->text == shown_) return;
  format(before, shown_);
  t->setText(shown_);
  shownMinutes_ = m;
  shownSeconds_ = s;
}

void TimeController_ZI3::starton_failtime() {
  isAttackMode = false;
  timeToCompleteLevel = 10;
  checkIt = false;
  isTimeOver = false;
  isGamePaused = false;
}

Sequence TimeController_ZI3::Delay(float t) {
  co_await wait(t);
  if (auto* gm = GameManager_ZI3::get()) gm->OnFail();
}

}  // namespace game
