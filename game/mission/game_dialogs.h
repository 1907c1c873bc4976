#pragma once
// The game dialogs of the mission scene: the success, failure, pause and rate panels,
// the on-screen controls and pause button, the mission sounds, and the progress a win
// writes (CurrLevelIndex raised, the next mission unlocked).
//
// One success-or-failure panel per mission scene: `diaCalled`, cleared on the first
// frame, lets only the first of Dia_Success and Dia_Failed open its panel; later calls do
// their first step only. Pause and resume never touch it.
//
// Sounds play once on the AudioSource of this component's own object. GameControls and
// mobileControls are optional: left unset, the operations skip them.
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class GameDialogs_ZI3 : public engine::Component {
  IH_COMPONENT(GameDialogs_ZI3)

 public:
  static engine::Ref<GameDialogs_ZI3> instance;
  static bool rateUsFlag;  // set by the game manager's OnRated, cleared by Dia_Success
  engine::Ref<engine::GameObject> successPanel;
  engine::Ref<engine::GameObject> failedPanel;  // also the time-up panel
  engine::Ref<engine::GameObject> pausedPanel;
  engine::Ref<engine::GameObject> GameControls;  // optional
  engine::Ref<engine::GameObject> RateUsPanel;
  static bool isGameOver;  // true once a success or failure panel opened
  static bool ads;         // nothing reads it
  engine::Ref<engine::GameObject> PauseBtn;
  engine::Ref<engine::GameObject> mobileControls;  // optional
  engine::AssetRef<engine::AudioClip> lvlComplete;
  engine::AssetRef<engine::AudioClip> lvlFail;
  engine::AssetRef<engine::AudioClip> buttonSound;
  bool diaCalled = false;  // the once-only guard
  bool levelStart = false;

  static GameDialogs_ZI3* get() { return instance.get(); }

  void onCreate() override;  // instance
  void onStart() override;   // guard and statics cleared

  // ---- operations ----
  void ClearUI();  // hide mobileControls, PauseBtn, GameControls
  void ShowUI();   // show them
  void Dia_Success();
  void Dia_Failed();
  void Dia_Paused();
  void Dia_Resume();
  void Dia_TimesUp();
  void Dia_Rate();  // opens the rating page: the publisher's store page ("pages.publisher")
  // The rating branch: after the rating page was requested, the rate panel asks the
  // player, over a stopped game, whether to rate (OnRated) or put it off (OnLater); both
  // then open the success panel. Skipped when a panel already ended the mission.
  void ShowRateUs();
  void Btn_Main();
  void Btn_Restart();
  void Btn_Next();
  void Btn_Resume();
  void shooting1();  // cross-promotion page 1 ("pages.promo1")
  void shooting2();  // cross-promotion page 2 ("pages.promo2")
  void PlayGame() {}
  void HideBanner() {}

 private:
  void countMissionPlayed();
  void buttonClick();
  void show(const engine::Ref<engine::GameObject>& panel, bool shown);
};

}  // namespace game
