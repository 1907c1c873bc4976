/*
 * Opens the buttons of two mission lists according to stored progress and carries the player's
 * pick into the next scene. One list passes the pick as a zero-based index in GlobalScripts, shows
 * an overlay and loads the shared gameplay scene after a wait. The other is given a scene name,
 * checks it and loads that scene directly. A small helper picks a mission when the index is still
 * 0. In both lists the number of open entries is read once, when the component comes up, and
 * applied to the buttons every frame.
 */
#include "game/frontend/mission_selection.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/frontend/front_common.h"
#include "game/state/global_scripts.h"
#include "game/state/progress.h"

namespace game::frontend {
using engine::GameObject;

// ---- MissionOneSelection_ZI3 ----

void MissionOneSelection_ZI3::describe(engine::TypeBuilder<MissionOneSelection_ZI3>& t) {
  t.field("loading", &MissionOneSelection_ZI3::loading)
      .field("buttonSound", &MissionOneSelection_ZI3::buttonSound)
      .field("levelOpen", &MissionOneSelection_ZI3::levelOpen)
      .field("levelsContent", &MissionOneSelection_ZI3::levelsContent)
      .op("OnBtnLevel1", &MissionOneSelection_ZI3::OnBtnLevel1)
      .op("OnBtnLevel2", &MissionOneSelection_ZI3::OnBtnLevel2)
      .op("OnBtnLevel3", &MissionOneSelection_ZI3::OnBtnLevel3)
      .op("OnBtnLevel4", &MissionOneSelection_ZI3::OnBtnLevel4)
      .op("OnBtnLevel5", &MissionOneSelection_ZI3::OnBtnLevel5)
      .op("OnBtnLevel6", &MissionOneSelection_ZI3::OnBtnLevel6)
      .op("OnBtnLevel7", &MissionOneSelection_ZI3::OnBtnLevel7)
      .op("OnBtnLevel8", &MissionOneSelection_ZI3::OnBtnLevel8)
      .op("OnBtnLevel9", &MissionOneSelection_ZI3::OnBtnLevel9)
      .op("OnBtnLevel10", &MissionOneSelection_ZI3::OnBtnLevel10)
      .op("OnBtnLevel11", &MissionOneSelection_ZI3::OnBtnLevel11)
      .op("OnBtnLevel12", &MissionOneSelection_ZI3::OnBtnLevel12)
      .op("OnBtnLevel13", &MissionOneSelection_ZI3::OnBtnLevel13)
      .op("OnBtnLevel14", &MissionOneSelection_ZI3::OnBtnLevel14)
      .op("OnBtnLevel15", &MissionOneSelection_ZI3::OnBtnLevel15)
      .op("OnBtnBack", &MissionOneSelection_ZI3::OnBtnBack)
      .op("OnLoading", &MissionOneSelection_ZI3::OnLoading)
      .op("loadmainscene", &MissionOneSelection_ZI3::loadmainscene)
      .op("loading_Scn", &MissionOneSelection_ZI3::loading_Scn);
}

void MissionOneSelection_ZI3::onStart() {
  // The wait before a mission runs on game time: a screen reached while time stood
  // still (a mission panel stops it) would never start the mission.
  world().time().setTimeScale(1);
  levelOpen = game::progress::clampMissionUnlocks();
}

// The lock overlay is child 1 of these buttons, while the LevelSelection list has it at child 0;
// the number has to follow the button's child order.
void MissionOneSelection_ZI3::update() {
  int n = std::min(levelOpen, int(levelsContent.size()));
  for (int i = 0; i < n; ++i) unlockListButton(levelsContent[size_t(i)].get(), 1);
}

// Buttons count missions from 1 and the index from 0, so mission 5 is stored as 4. The index is
// set before the sequence starts, so it is in place by the time the gameplay scene loads. The
// overlay goes up first and covers the wait.
void MissionOneSelection_ZI3::onMission(int n) {
  playButtonSound(*this, buttonSound);
  OnLoading();
  showInterstitial();
  game::GlobalScripts::CurrLevelIndex = n - 1;
  // Started by name, so the string must stay the same as the op registered in describe.
  startSequence("loading_Scn");
}

void MissionOneSelection_ZI3::OnBtnBack() {
  playButtonSound(*this, buttonSound);
  showInterstitial();
  loadSceneByOffset(world(), -1);
}

void MissionOneSelection_ZI3::OnLoading() { setActive(loading, true); }

// Goes to the same scene as loading_Scn, but without the wait and without touching the mission
// index.
void MissionOneSelection_ZI3::loadmainscene() { world().loadScene("M_GamePlay"); }

engine::Sequence MissionOneSelection_ZI3::loading_Scn() {
  // The method is suspended here and picks up again on a later frame, so the screen goes on
  // updating behind the overlay in the meantime.
  co_await engine::wait(kLoadingWait);
  world().loadScene("M_GamePlay");
}

// ---- LevelSelection ----

std::string LevelSelection::levelLoaded;

// levelLoaded is a static member registered beside the per-object fields, so all instances share
// one value and it outlives the scene that set it.
void LevelSelection::describe(engine::TypeBuilder<LevelSelection>& t) {
  t.field("buttonSound", &LevelSelection::buttonSound)
      .field("loading", &LevelSelection::loading)
      .field("bg", &LevelSelection::bg)
      .field("scroll", &LevelSelection::scroll)
      .field("btns", &LevelSelection::btns)
      .field("levelsContent", &LevelSelection::levelsContent)
      .field("levelLoaded", &LevelSelection::levelLoaded)
      .field("levelOpen", &LevelSelection::levelOpen)
      .op("ChangeScene", &LevelSelection::ChangeScene)
      .op("OnBtnBack", &LevelSelection::OnBtnBack)
      .op("OnLoading", &LevelSelection::OnLoading);
}

void LevelSelection::onCreate() {
  levelOpen = game::progress::clampAltMissionUnlocks();
}

void LevelSelection::update() {
  int n = std::min(levelOpen, int(levelsContent.size()));
  for (int i = 0; i < n; ++i) unlockListButton(levelsContent[size_t(i)].get(), 0);
}

void LevelSelection::ChangeScene(const std::string& sceneName) {
  playButtonSound(*this, buttonSound);
  // Checked before the overlay goes up: OnLoading hides the list and its buttons, and nothing in
  // this class brings them back, so a wrong name would otherwise leave the player on a loading
  // screen that leads nowhere.
  if (world().buildIndexOf(sceneName) < 0) {
    engine::logLine("LevelSelection on '", object().path(), "': no scene '", sceneName, "' in the build order");
    return;
  }
  OnLoading();
  levelLoaded = sceneName;
  world().loadScene(sceneName);
}

void LevelSelection::OnBtnBack() {
  playButtonSound(*this, buttonSound);
  loadSceneByOffset(world(), -1);
}

// The list's own parts are hidden as well as covered, leaving only the overlay until the scene
// changes.
void LevelSelection::OnLoading() {
  setActive(loading, true);
  setActive(bg, false);
  setActive(scroll, false);
  setActive(btns, false);
}

// ---- QuickPlay ----

void QuickPlay::describe(engine::TypeBuilder<QuickPlay>& t) { t.op("ChooseMission", &QuickPlay::ChooseMission); }

void QuickPlay::ChooseMission() {
  // A nonzero index is kept as a mission already picked; only index 0 is replaced.
  if (GlobalScripts::CurrLevelIndex != 0) return;
  // The newest open mission is taken: a count of 6 gives index 5. Limiting the count to
  // 1..kMissions keeps the index at 0 or above for an empty store and on the last mission once the
  // count has run past it.
  const int open = std::clamp(engine::Prefs::getInt(game::keys::Tank1), 1, MissionOneSelection_ZI3::kMissions);
  GlobalScripts::CurrLevelIndex = open - 1;
}

}  // namespace game::frontend
