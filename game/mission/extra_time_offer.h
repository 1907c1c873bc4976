#pragma once
// The rewarded offer on the failure panel of a mission lost to the countdown: "Watch an
// ad: +30 s", once per attempt (a restart reloads the scene, and with it the offer).
//
// It sits on the failure panel, so it looks when the panel opens. The video goes
// through the ad wrapper's rewarded path; watched to its end, the countdown gets
// `extraSeconds` more and the mission resumes where it stopped (the panel closes, the
// once-only guard of the panels opens again, play resumes as the play button does). A
// video that is not ready, fails or is closed early changes nothing but the note.
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game {

class ExtraTimeOffer : public engine::Component {
  IH_COMPONENT(ExtraTimeOffer)

 public:
  engine::Ref<engine::GameObject> offerButton;  // shown while the offer stands
  engine::Ref<engine::ui::Text> note;           // told when no video could be watched
  float extraSeconds = 30;

  void onEnable() override;  // the failure panel opened
  // The offer button: shows the rewarded video.
  void WatchForTime();

  bool used() const { return used_; }

 private:
  void rewarded(bool earned);
  bool used_ = false;     // the reward was given in this attempt
  bool waiting_ = false;  // a video is on screen for us
};

}  // namespace game
