#pragma once
// The front screens' world, with what the shell's tests share: a back press, a mission
// started or in play, the house-ad service.
#include "engine/input/input.h"
#include "game/ads/house_ads.h"
#include "tests/game/frontend/front_fixture.h"

namespace fronttest {

class Shell : public FrontScreens {
 public:
  // The table's cases reach these.
  using FrontScreens::open;
  using FrontScreens::tap;
  using FrontScreens::seconds;
  using FrontScreens::logged;
  using FrontScreens::pref;
  using GameWorld::frames;
  using GameWorld::active;
  using GameWorld::w;
  using GameWorld::gm;
  using GameWorld::dialogs;
  using GameWorld::drainEvents;

  // Escape (the system back) pressed and let go, as the input map reads it.
  void back() {
    auto* input = w().service<engine::Input>();
    ASSERT_NE(input, nullptr);
    input->setVirtualButton("Back", true);
    frames(1);
    input->setVirtualButton("Back", false);
    frames(1);
  }
  void startMission(int level) {
    game::GlobalScripts::CurrLevelIndex = level;
    open("M_GamePlay");
    frames(2);  // the intro has handed over: the start screen is up
  }
  void playMission(int level) {
    startMission(level);
    tap("Canvas/PlayButton");
  }
  engine::LocalAdService& ads() { return *game::HouseAds::bringUp(w())->local(); }
};

}  // namespace fronttest
