#pragma once
// The mission screen, "M_LevelSelection": fifteen mission buttons opened by the
// mission count "Tank1", and a small three-entry list (`LevelSelection`) opened by
// "LevelOpen" whose entries load scenes by name.
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/sequence.h"

namespace game::frontend {

// Mission button N stores N - 1 as the current level, shows the loading overlay and an
// interstitial, and starts the mission scene ten seconds of game time later. Presses
// during the wait each start their own wait: the first one switches, and the mission
// plays the index of the latest press.
class MissionOneSelection_ZI3 : public engine::Component {
  IH_COMPONENT(MissionOneSelection_ZI3)
 public:
  static constexpr int kMissions = 15;
  static constexpr float kLoadingWait = 10;  // game seconds before the mission loads
  engine::Ref<engine::GameObject> loading;
  engine::AssetRef<engine::AudioClip> buttonSound;
  int levelOpen = 0;                                           // 1..15
  std::vector<engine::Ref<engine::GameObject>> levelsContent;  // child 1 = lock overlay

  // Time running; "Tank1" clamped into 1..15 and taken as the number of open missions.
  void onStart() override;
  // Opens the first `levelOpen` buttons; later ones keep the locked state the scene
  // gives them.
  void update() override;

  void OnBtnLevel1() { onMission(1); }
  void OnBtnLevel2() { onMission(2); }
  void OnBtnLevel3() { onMission(3); }
  void OnBtnLevel4() { onMission(4); }
  void OnBtnLevel5() { onMission(5); }
  void OnBtnLevel6() { onMission(6); }
  void OnBtnLevel7() { onMission(7); }
  void OnBtnLevel8() { onMission(8); }
  void OnBtnLevel9() { onMission(9); }
  void OnBtnLevel10() { onMission(10); }
  void OnBtnLevel11() { onMission(11); }
  void OnBtnLevel12() { onMission(12); }
  void OnBtnLevel13() { onMission(13); }
  void OnBtnLevel14() { onMission(14); }
  void OnBtnLevel15() { onMission(15); }
  // Interstitial, then the previous scene by build index (the hero screen).
  void OnBtnBack();
  void OnLoading();       // shows the loading overlay
  void loadmainscene();   // "M_GamePlay" now
  engine::Sequence loading_Scn();  // waits, then "M_GamePlay"

 private:
  void onMission(int n);
};

// The small list: up to three entries, each a button that names the scene it loads.
// It asks for no advertisement.
class LevelSelection : public engine::Component {
  IH_COMPONENT(LevelSelection)
 public:
  static constexpr int kMaxOpen = 3;
  static std::string levelLoaded;  // the last scene asked for through ChangeScene
  engine::AssetRef<engine::AudioClip> buttonSound;
  engine::Ref<engine::GameObject> loading;
  engine::Ref<engine::GameObject> bg, scroll, btns;            // hidden while loading
  std::vector<engine::Ref<engine::GameObject>> levelsContent;  // child 0 = lock overlay
  int levelOpen = 0;                                           // 1..3

  // "LevelOpen" logged, clamped into 1..3 and taken as the number of open entries.
  void onCreate() override;
  void update() override;

  // Loads `sceneName`. A name that is not in the build order is logged and the list
  // stays up.
  void ChangeScene(const std::string& sceneName);
  void OnBtnBack();  // previous scene by build index
  void OnLoading();  // loading overlay up, list hidden
};

// The main menu's QUICK PLAY: picks the mission it plays, then the list loads the mission
// scene. The current mission (the one just played, the next after a win) unless the
// index still holds its start value 0: then the furthest open mission ("Tank1"), so a
// player who starts the game again goes on where he stopped, not at mission 1.
class QuickPlay : public engine::Component {
  IH_COMPONENT(QuickPlay)
 public:
  void ChooseMission();
};

}  // namespace game::frontend
