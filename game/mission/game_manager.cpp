/*
 * Runs the mission's start, end and button taps: it sets the time scale, picks the plain or the
 * rating ending, and loads the next scene, leaving the panels to GameDialogs_ZI3. The first tap
 * that leaves the scene sets leaving_, which nothing here clears; from then on the fail, success
 * and rating operations do nothing, so no panel opens over a scene that is being replaced. Without
 * a dialogs component the panel steps are skipped and the rest still runs.
 */
#include "game/mission/game_manager.h"

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/platform/prefs.h"
#include "game/ads/ads_mediation.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/mission_common.h"
#include "game/state/global_scripts.h"
#include "game/state/progress.h"

namespace game {
using namespace engine;
using mission::setActive;

Ref<GameManager_ZI3> GameManager_ZI3::instance;

void GameManager_ZI3::describe(TypeBuilder<GameManager_ZI3>& t) {
  t.field("instance", &GameManager_ZI3::instance)
      .field("PlayButton", &GameManager_ZI3::PlayButton)
      .field("CAdd", &GameManager_ZI3::CAdd)
      .field("TimeDelay", &GameManager_ZI3::TimeDelay)
      .field("GamePlayed", &GameManager_ZI3::GamePlayed)
      .field("time", &GameManager_ZI3::time)
      .field("obj1", &GameManager_ZI3::obj1)
      .field("Controls", &GameManager_ZI3::Controls)
      .op("Startfunc", &GameManager_ZI3::Startfunc)
      .op("OnFail", &GameManager_ZI3::OnFail)
      .op("OnFailAfter", &GameManager_ZI3::OnFailAfter)
      .op("OnSuccessAfter", &GameManager_ZI3::OnSuccessAfter)
      .op("OnSuccess", &GameManager_ZI3::OnSuccess)
      .op("OnSuccessRate", &GameManager_ZI3::OnSuccessRate)
      .op("StartGame", &GameManager_ZI3::StartGame)
      .op("StartTheGamePlay", &GameManager_ZI3::StartTheGamePlay)
      .op("OnTapPause", &GameManager_ZI3::OnTapPause)
      .op("OnTapResume", &GameManager_ZI3::OnTapResume)
      .op("OnTapRestart", &GameManager_ZI3::OnTapRestart)
      .op("OnTapRestartOnSuccess", &GameManager_ZI3::OnTapRestartOnSuccess)
      .op("OnTapMain", &GameManager_ZI3::OnTapMain)
      .op("OnTapNext", &GameManager_ZI3::OnTapNext)
      .op("OnRated", &GameManager_ZI3::OnRated)
      .op("OnLater", &GameManager_ZI3::OnLater)
      .op("closeCAdds", &GameManager_ZI3::closeCAdds)
      .op("ShowAltAdds", &GameManager_ZI3::ShowAltAdds);
}

namespace {

void showInterstitial() {
  if (AdsMediation* ads = AdsMediation::instance()) ads->ShowInterstitial();
}

GameDialogs_ZI3* dialogs() { return GameDialogs_ZI3::get(); }

}  // namespace

void GameManager_ZI3::onCreate() {
  instance = this;
  world().time().setTimeScale(1);
}

void GameManager_ZI3::onQuit() {
  showInterstitial();
  // The counterpart of the 0 that Dia_Success, Dia_TimesUp and Btn_Restart write to this key.
  Prefs::setInt(keys::InventoryStoredToLoad, 1);
}

// Holds the mission at time scale 0 with PlayButton showing; StartTheGamePlay sets time and music
// going again.
void GameManager_ZI3::Startfunc() {
  if (AudioSource* music = mission::mainCameraAudio(world())) music->stop();
  world().time().setTimeScale(0);
  setActive(PlayButton, true);
}

void GameManager_ZI3::OnFail() {
  if (leaving_) return;
  setActive(Controls, false);
  if (auto* d = dialogs()) d->Dia_Failed();
}

// OnFail checks leaving_ again when the delay is up, as the player may have tapped restart in the
// meantime.
void GameManager_ZI3::OnFailAfter(float seconds) {
  if (!leaving_) invoke("OnFail", seconds);
}

// Here i is CurrLevelIndex before the win raises it, and seen counts how often the player chose
// later. With seen 1 and rated 0, index 2 or 5 gives OnSuccessRate; with seen 2 both give
// OnSuccess. The strings go to invoke(), so they must stay in step with the operation names in
// describe().
const char* GameManager_ZI3::ratingChoice(int i, int seen, int rated) {
  if (i == 2 && seen < 2) return rated == 1 ? "OnSuccess" : "OnSuccessRate";
  if (i == 5 && seen <= 1 && rated != 1) return "OnSuccessRate";
  return "OnSuccess";
}

void GameManager_ZI3::OnSuccessAfter() {
  if (leaving_) return;
  setActive(Controls, false);
  int i = GlobalScripts::CurrLevelIndex;
  int seen = Prefs::getInt(keys::RateSeen, 0);
  int rated = Prefs::getInt(keys::Rated, 0);
  const char* choice = ratingChoice(i, seen, rated);
  if (i == 2 && seen < 2 && rated != 1) logLine("rateShow");
  invoke(choice, 1);
}

void GameManager_ZI3::OnSuccess() {
  if (leaving_) return;
  if (auto* d = dialogs()) d->Dia_Success();
  // Dia_Success makes this call too, but only when it gets past its guard; this one runs even if
  // the panel was already shown.
  progress::raiseLevelOpen(world().activeSceneIndex());
}

void GameManager_ZI3::OnSuccessRate() {
  // The rating branch: the page opens, and the rate panel waits under it so the player
  // comes back to a question, not to a stopped, empty scene. Its buttons (OnRated,
  // OnLater) then show the success panel, raise CurrLevelIndex and unlock.
  if (leaving_) return;
  if (auto* d = dialogs()) {
    d->Dia_Rate();
    d->ShowRateUs();
  }
}

void GameManager_ZI3::StartGame() { StartTheGamePlay(); }

// Also the way back into a mission after extra time. It does not switch Controls on, so
// ExtraTimeOffer does that itself just before calling.
void GameManager_ZI3::StartTheGamePlay() {
  world().time().setTimeScale(1);
  if (auto* d = dialogs()) d->ShowUI();
  if (AudioSource* music = mission::mainCameraAudio(world())) music->play();
  GamePlayed = true;
}

void GameManager_ZI3::OnTapPause() {
  showInterstitial();
  setActive(Controls, false);
  world().time().setTimeScale(0);
  if (auto* d = dialogs()) d->Dia_Paused();
}

void GameManager_ZI3::OnTapResume() {
  world().time().setTimeScale(1);
  if (auto* d = dialogs()) d->Dia_Resume();
}

void GameManager_ZI3::reloadActiveScene() { world().loadSceneAsync(world().activeSceneName()); }

// True for the first caller only. A second tap while the scene is still loading gets false and
// stops there; in OnTapRestartOnSuccess it would otherwise lower CurrLevelIndex twice, 3 to 2 to
// 1.
bool GameManager_ZI3::beginLeaving() {
  if (leaving_) return false;
  leaving_ = true;
  return true;
}

void GameManager_ZI3::OnTapRestart() {
  if (!beginLeaving()) return;
  world().time().setTimeScale(1);
  if (auto* d = dialogs()) d->Btn_Restart();
  reloadActiveScene();
}

void GameManager_ZI3::OnTapRestartOnSuccess() {
  if (!beginLeaving()) return;
  world().time().setTimeScale(1);
  if (auto* d = dialogs()) d->Btn_Restart();
  // Dia_Success has already moved the index on: a win at 2 left 3, and this returns it to 2 so the
  // reload plays the same mission.
  --GlobalScripts::CurrLevelIndex;
  reloadActiveScene();
}

void GameManager_ZI3::OnTapMain() {
  if (!beginLeaving()) return;
  if (auto* d = dialogs()) d->Btn_Main();
  showInterstitial();
  world().time().setTimeScale(1);
  world().loadScene("M_MainMenu");
}

void GameManager_ZI3::OnTapNext() {
  if (!beginLeaving()) return;
  if (auto* d = dialogs()) d->Btn_Next();
  world().loadScene("M_PlayerSelection");
}

void GameManager_ZI3::OnRated() {
  if (leaving_) return;
  GameDialogs_ZI3::rateUsFlag = true;
  auto* d = dialogs();
  if (d) {
    setActive(d->RateUsPanel, false);
    mission::recordPanel(d->RateUsPanel, false);
  }
  // Once this is 1, ratingChoice gives OnSuccess at any index, so the question does not come up
  // again.
  Prefs::setInt(keys::Rated, 1);
  if (d) d->Dia_Rate();
  if (d) d->Dia_Success();
}

void GameManager_ZI3::OnLater() {
  if (leaving_) return;
  auto* d = dialogs();
  if (d) {
    setActive(d->RateUsPanel, false);
    mission::recordPanel(d->RateUsPanel, false);
    d->Dia_Success();
  }
  // The second "later" brings this to 2, where ratingChoice stops asking.
  Prefs::setInt(keys::RateSeen, Prefs::getInt(keys::RateSeen, 0) + 1);
}

void GameManager_ZI3::closeCAdds() {
  auto* d = dialogs();
  GameObject* o = obj1.get();
  // The touch controls come back only while obj1 is active in the scene; the pause button and
  // running time return either way.
  if (o && o->activeInHierarchy() && d && d->mobileControls) setActive(d->mobileControls, true);
  setActive(CAdd, false);
  if (d) setActive(d->PauseBtn, true);
  world().time().setTimeScale(1);
}

}  // namespace game
