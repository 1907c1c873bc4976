#pragma once
// The mission countdown: each mission's time limit, shown as minutes and seconds, and
// the failure when it runs out. It counts game time, so it stands still at time scale 0
// (start screen, pause, panels), and only while its object is active.
//
// The limits are part of the component, one per mission index; an index outside the
// fifteen missions reads the nearest mission's limit (GlobalScripts::missionRow).
#include <array>
#include <cstdint>

#include "engine/core/component.h"
#include "engine/ui/components.h"

namespace game {

class TimeController_ZI3 : public engine::Component {
  IH_COMPONENT(TimeController_ZI3)

 public:
  engine::Ref<engine::ui::Text> timeTM;      // remaining time, "04:40"
  engine::Ref<engine::ui::Text> TimeUptext;  // "Time's Up" at time-up
  // Seconds per mission index, fixed here: not scene data, so no scene file can set it.
  std::array<int, 15> timeToCompleteLevels = {280, 270, 380, 390, 480, 400, 360, 350,
                                              365, 370, 310, 340, 325, 350, 180};
  float timeToCompleteLevel = 0;  // remaining seconds
  static bool isTimeOver;         // set at time-up; blocks a second one
  static bool isGamePaused;       // holds the countdown; nothing sets it
  bool checkIt = false;
  static bool isAttackMode;       // true once 10 s of the limit have passed

  void onStart() override;
  void update() override;

  // A fresh 10-second countdown.
  void starton_failtime();
  // Waits `t` game seconds, then the game manager's OnFail.
  engine::Sequence Delay(float t);

  // This mission's limit in seconds.
  int limit() const;
  // "0" + minutes + ":" + seconds (two digits) for `seconds` remaining; into `out`.
  static void format(float seconds, char (&out)[24]);

 private:
  // The minutes and seconds `format` shows.
  static void clockParts(float seconds, int& minutes, int& secs);
  uint64_t startFrame_ = 0;
  int shownMinutes_ = -1, shownSeconds_ = -1;  // what the display was last given
  char shown_[24] = {};
};

}  // namespace game
