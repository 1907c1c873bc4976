#pragma once
// A label that gives way: the mission's task shows in full when it is set, stays while
// the player takes it in, then fades out so the picture is clear for play. A new text
// (the next task) shows in full again.
#include <string>

#include "engine/core/component.h"

namespace game::look {

// On an object with a UI Text. Counts game time (so a stopped game, the mission's
// opening panel, keeps the text up): `hold` seconds in full, then it fades to nothing
// over `fade` seconds, outline and shadow with it. The colours' own alphas are the full
// strength.
class PassingText : public engine::Component {
  IH_COMPONENT(PassingText)
 public:
  float hold = 6;
  float fade = 1.2f;

  // How strongly the text shows now, 0..1.
  float strength() const;

  void onStart() override;
  void lateUpdate() override;

 private:
  std::string seen_;   // the text the timer runs for
  float age_ = 0;      // seconds of game time since it was set
  float alpha_[3] = {1, 1, 1};  // text, outline and shadow alpha at full strength
};

}  // namespace game::look
