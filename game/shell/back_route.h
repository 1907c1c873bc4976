#pragma once
// The back key (Escape on the desktop, the system back on a phone, the pad's back).
//
// A BackRoute sits on the object whose being shown makes it answer: a dialog, a panel,
// a screen's root. While its object is active, the route is live; a back press goes to
// the live route with the highest `priority` (ties: the one shown last), which presses
// `button` (so back runs exactly what that button's tap runs) or, without a button,
// calls `onBack`. Priorities in the content: 0 a screen, 10 a dialog or panel over it,
// 100 the house ad over everything.
//
// Focus loss: when the app goes to the background, the top live route is pressed only if
// it has `onFocusLoss` set (the mission's pause button does); anywhere else nothing
// changes, so the player comes back to the screen they left.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/controls.h"

namespace game {

class BackRoute : public engine::Component {
  IH_COMPONENT(BackRoute)

 public:
  int priority = 0;
  engine::Ref<engine::ui::Button> button;   // pressed on back; empty: `onBack` is called
  std::vector<engine::CallBinding> onBack;
  bool onFocusLoss = false;                 // also taken when the app loses focus

  void onEnable() override;
  void onDisable() override;
  void update() override;  // the first live route of a frame reads the key for all

  // A back press now: the top live route of `world` answers. False when none is live.
  static bool pressBack(engine::World& world);
  // The app lost focus: the top live route answers if it asks to. True when it did.
  static bool loseFocus(engine::World& world);
  // The route a back press would take now, or nullptr.
  static BackRoute* top(engine::World& world);

 private:
  void take(const char* source);
  uint64_t enabledOrder_ = 0;
};

}  // namespace game
