/*
 * Opens and closes the mission's panels, switches the controls, time scale and sounds along with
 * them, and saves what a win or a loss counts for. Opening an end, pause or rate panel sets the
 * time scale to 0; the buttons for restart, next and resume set it back to 1, while Dia_Resume
 * leaves that to its caller. GameManager_ZI3 calls in here and does the scene loads itself, so
 * nothing here leaves the scene.
 */
#include "game/mission/game_dialogs.h"

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/platform/prefs.h"
#include "game/ads/ads_mediation.h"
#include "game/mission/mission_common.h"
#include "game/state/global_scripts.h"
#include "game/state/progress.h"

namespace game {
using namespace engine;
using mission::setActive;

Ref<GameDialogs_ZI3> GameDialogs_ZI3::instance;
bool GameDialogs_ZI3::rateUsFlag = false;
bool GameDialogs_ZI3::isGameOver = false;
bool GameDialogs_ZI3::ads = false;

void GameDialogs_ZI3::describe(TypeBuilder<GameDialogs_ZI3>& t) {
  t.field("instance", &GameDialogs_ZI3::instance)
      .field("rateUsFlag", &GameDialogs_ZI3::rateUsFlag)
      .field("successPanel", &GameDialogs_ZI3::successPanel)
      .field("failedPanel", &GameDialogs_ZI3::failedPanel)
      .field("pausedPanel", &GameDialogs_ZI3::pausedPanel)
      .field("GameControls", &GameDialogs_ZI3::GameControls)
      .field("RateUsPanel", &GameDialogs_ZI3::RateUsPanel)
      .field("isGameOver", &GameDialogs_ZI3::isGameOver)
      .field("ads", &GameDialogs_ZI3::ads)
      .field("PauseBtn", &GameDialogs_ZI3::PauseBtn)
      .field("mobileControls", &GameDialogs_ZI3::mobileControls)
      .field("lvlComplete", &GameDialogs_ZI3::lvlComplete)
      .field("lvlFail", &GameDialogs_ZI3::lvlFail)
      .field("buttonSound", &GameDialogs_ZI3::buttonSound)
      .field("diaCalled", &GameDialogs_ZI3::diaCalled)
      .field("levelStart", &GameDialogs_ZI3::levelStart)
      .op("ClearUI", &GameDialogs_ZI3::ClearUI)
      .op("ShowUI", &GameDialogs_ZI3::ShowUI)
      .op("Dia_Success", &GameDialogs_ZI3::Dia_Success)
      .op("Dia_Failed", &GameDialogs_ZI3::Dia_Failed)
      .op("Dia_Paused", &GameDialogs_ZI3::Dia_Paused)
      .op("Dia_Resume", &GameDialogs_ZI3::Dia_Resume)
      .op("Dia_TimesUp", &GameDialogs_ZI3::Dia_TimesUp)
      .op("Dia_Rate", &GameDialogs_ZI3::Dia_Rate)
      .op("ShowRateUs", &GameDialogs_ZI3::ShowRateUs)
      .op("Btn_Main", &GameDialogs_ZI3::Btn_Main)
      .op("Btn_Restart", &GameDialogs_ZI3::Btn_Restart)
      .op("Btn_Next", &GameDialogs_ZI3::Btn_Next)
      .op("Btn_Resume", &GameDialogs_ZI3::Btn_Resume)
      .op("shooting1", &GameDialogs_ZI3::shooting1)
      .op("shooting2", &GameDialogs_ZI3::shooting2)
      .op("PlayGame", &GameDialogs_ZI3::PlayGame)
      .op("HideBanner", &GameDialogs_ZI3::HideBanner);
}

namespace {

void showInterstitial() {
  if (AdsMediation* ads = AdsMediation::instance()) ads->ShowInterstitial();
}

void openSetting(const char* key) {
  std::string address = Settings::global().getString(key);
  // The callers carry on after an empty address: OnRated still reaches the success panel, just
  // with no page opened.
  if (address.empty()) {
    logLine("dialogs: no address in setting '", key, "'");
    return;
  }
  openPage(address);
}

}  // namespace

void GameDialogs_ZI3::onCreate() { instance = this; }

void GameDialogs_ZI3::onStart() {
  // isGameOver and rateUsFlag are statics and outlive the scene, so without this reset a restarted
  // mission would begin with the last attempt's values.
  isGameOver = false;
  diaCalled = false;
  levelStart = false;
  rateUsFlag = false;
}

void GameDialogs_ZI3::buttonClick() { mission::playOnOwnSource(*this, buttonSound); }

// Switches the panel and passes the same state to mission::recordPanel; OnRated and OnLater, which
// cannot reach this private method, make the same two calls.
void GameDialogs_ZI3::show(const Ref<GameObject>& panel, bool shown) {
  setActive(panel, shown);
  mission::recordPanel(panel, shown);
}

void GameDialogs_ZI3::ClearUI() {
  setActive(mobileControls, false);
  setActive(PauseBtn, false);
  setActive(GameControls, false);
}

void GameDialogs_ZI3::ShowUI() {
  setActive(mobileControls, true);
  setActive(PauseBtn, true);
  setActive(GameControls, true);
}

void GameDialogs_ZI3::countMissionPlayed() {
  // After this panel's own interstitial request: a new player's first mission, its end
  // included, shows no interstitial (the frequency cap waits for this key).
  Prefs::setInt(keys::MissionsPlayed, Prefs::getInt(keys::MissionsPlayed) + 1);
}

void GameDialogs_ZI3::Dia_Success() {
  Prefs::setInt(keys::InventoryStoredToLoad, 0);
  if (diaCalled) return;
  diaCalled = true;
  isGameOver = true;
  ClearUI();
  if (AudioSource* music = mission::mainCameraAudio(world())) {
    music->stop();
    music->setEnabled(false);
  }
  mission::playOnOwnSource(*this, lvlComplete);
  show(successPanel, true);
  // n is the raised index: winning at CurrLevelIndex 2, which is mission 3, stores 3 and passes 3
  // on to the unlock. From here on the index means the next mission, which is why
  // OnTapRestartOnSuccess takes one off again.
  int n = ++GlobalScripts::CurrLevelIndex;
  showInterstitial();
  countMissionPlayed();
  progress::unlockAfterWin(n);
  progress::raiseLevelOpen(world().activeSceneIndex());
  setActive(PauseBtn, false);
  logLine(Prefs::getInt(keys::Cash, 0));
  if (rateUsFlag) rateUsFlag = false;
  world().time().setTimeScale(0);
}

void GameDialogs_ZI3::Dia_Failed() {
  // The music is stopped but, unlike after a win, its source stays enabled: StartTheGamePlay calls
  // play() on it when extra time brings the mission back.
  if (AudioSource* music = mission::mainCameraAudio(world())) music->stop();
  if (diaCalled) return;
  // ExtraTimeOffer::rewarded undoes this ending: it clears diaCalled and isGameOver, hides the
  // panel, shows the controls and restarts time. Further state changed here on a loss needs its
  // reverse there.
  diaCalled = true;
  isGameOver = true;
  mission::playOnOwnSource(*this, lvlFail);
  setActive(GameControls, false);
  ClearUI();
  showInterstitial();
  countMissionPlayed();
  // Switching the panel on runs ExtraTimeOffer's onEnable, which makes its offer only if the
  // countdown reads below zero at that moment.
  show(failedPanel, true);
  setActive(PauseBtn, false);
  world().time().setTimeScale(0);
}

void GameDialogs_ZI3::Dia_Paused() {
  buttonClick();
  world().time().setTimeScale(0);
  setActive(GameControls, false);
  showInterstitial();
  show(pausedPanel, true);
  ClearUI();
  if (auto* own = object().getComponent<AudioSource>()) own->stop();
}

// Leaves the time scale alone: OnTapResume has set it to 1 before calling. Btn_Resume differs in
// starting time and music itself and not closing pausedPanel.
void GameDialogs_ZI3::Dia_Resume() {
  buttonClick();
  setActive(PauseBtn, true);
  ShowUI();
  setActive(GameControls, true);
  show(pausedPanel, false);
}

void GameDialogs_ZI3::Dia_TimesUp() {
  Prefs::setInt(keys::InventoryStoredToLoad, 0);
  stopAllSequences();
  world().time().setTimeScale(0);
  setActive(GameControls, false);
  setActive(PauseBtn, false);
  ClearUI();
  show(failedPanel, true);
}

// The rating request sends the player to the publisher's page in the store, the same
// page the main menu's "more games" opens, not the game's own page.
void GameDialogs_ZI3::Dia_Rate() { openSetting("pages.publisher"); }

void GameDialogs_ZI3::ShowRateUs() {
  // The rating page opens over the game; when the player comes back, this panel is what
  // they find, never an empty stopped scene. Its buttons lead on to the success panel.
  if (diaCalled) return;
  // diaCalled has to stay false here: OnRated and OnLater go on to Dia_Success, which would
  // otherwise return at its guard and leave the player without a success panel.
  ClearUI();
  show(RateUsPanel, true);
  world().time().setTimeScale(0);
}

void GameDialogs_ZI3::Btn_Main() { buttonClick(); }

void GameDialogs_ZI3::Btn_Restart() {
  Prefs::setInt(keys::InventoryStoredToLoad, 0);
  buttonClick();
  world().time().setTimeScale(1);
}

void GameDialogs_ZI3::Btn_Next() {
  world().time().setTimeScale(1);
  buttonClick();
}

void GameDialogs_ZI3::Btn_Resume() {
  buttonClick();
  setActive(PauseBtn, true);
  world().time().setTimeScale(1);
  ShowUI();
  if (AudioSource* music = mission::mainCameraAudio(world())) music->play();
}

void GameDialogs_ZI3::shooting1() {
  buttonClick();
  openSetting("pages.promo1");
}

void GameDialogs_ZI3::shooting2() {
  buttonClick();
  openSetting("pages.promo2");
}

}  // namespace game
