#pragma once
// The game manager of the mission scene: the one entry point for the end of a mission
// and for the buttons that steer it. It holds the mission at its start screen with game
// time stopped until play, takes failure (OnFail, OnFailAfter) and success (OnSuccess,
// OnSuccessAfter) reports, decides whether a win first asks for a rating, and requests
// interstitials at pause, on the way to the main menu and when the application quits.
// Panels, sounds and unlocking belong to GameDialogs_ZI3, reached through its instance.
//
// Several end-of-mission reports may arrive; the dialogs' once-only guard lets the first
// one show its panel. Leaving is latched here: once a restart or a scene switch has been
// asked for, further restart/next/main presses and this scene's late end-of-mission
// reports (a pending OnSuccess firing during the background reload) do nothing, so
// CurrLevelIndex changes at most once per request.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class GameManager_ZI3 : public engine::Component {
  IH_COMPONENT(GameManager_ZI3)

 public:
  static engine::Ref<GameManager_ZI3> instance;
  engine::Ref<engine::GameObject> PlayButton;  // the start screen's play button
  engine::Ref<engine::GameObject> CAdd;        // overlay closeCAdds hides
  float TimeDelay = 0;                         // nothing reads it
  bool GamePlayed = false;                     // true once play started
  float time = 0;                              // nothing reads or writes it
  engine::Ref<engine::GameObject> obj1;        // tested by closeCAdds
  engine::Ref<engine::GameObject> Controls;    // root of the player's controls

  static GameManager_ZI3* get() { return instance.get(); }

  void onCreate() override;  // instance; time scale 1
  void onQuit() override;    // interstitial; "InventoryStoredToLoad" = 1

  // ---- reports from other components ----
  // Start screen: camera music stopped, time scale 0, play button shown.
  void Startfunc();
  void OnFail();
  // OnFail after `time` seconds of game time (stands still while paused).
  void OnFailAfter(float time);
  // Controls hidden; the rating rule picks OnSuccess or OnSuccessRate, called 1 s later.
  void OnSuccessAfter();
  void OnSuccess();
  void OnSuccessRate();

  // ---- buttons ----
  void StartGame();
  void StartTheGamePlay();
  void OnTapPause();
  void OnTapResume();
  void OnTapRestart();
  void OnTapRestartOnSuccess();
  void OnTapMain();
  void OnTapNext();
  void OnRated();
  void OnLater();
  void closeCAdds();
  void ShowAltAdds() {}

  // True once this scene asked to be reloaded or left.
  bool leaving() const { return leaving_; }

  // The operation the rating rule picks for a win of mission index `i`, with the
  // stored "RateSeen" `seen` and "Rated" `rated`: "OnSuccess" or "OnSuccessRate".
  static const char* ratingChoice(int i, int seen, int rated);

 private:
  void reloadActiveScene();
  // Latches the request; false when one was already made.
  bool beginLeaving();
  bool leaving_ = false;
};

}  // namespace game
