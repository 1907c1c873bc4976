/*
 * Gives the shared static fields their storage and start-up values, binds them by name, and turns
 * the current mission number into a row that per-mission tables can index.
 */
#include "game/state/global_scripts.h"

#include <algorithm>

namespace game {

int GlobalScripts::CurrLevelIndex = 0;
int GlobalScripts::mainmenu_checkbt = 0;
GameState GlobalScripts::gameState = GameState::GameReady;
float GlobalScripts::damage_player = 0;
bool GlobalScripts::HeadShot = false;
int GlobalScripts::DimndCount = 0;
int GlobalScripts::LevelIndex0 = 0;
int GlobalScripts::LevelIndex1 = 0;
int GlobalScripts::LevelIndex2 = 0;
int GlobalScripts::LevelIndex3 = 0;
int GlobalScripts::LevelIndex4 = 0;
bool GlobalScripts::currIndex = false;

void GlobalScripts::describe(engine::TypeBuilder<GlobalScripts>& t) {
  t.field("CurrLevelIndex", &CurrLevelIndex)
      .field("mainmenu_checkbt", &mainmenu_checkbt)
      .field("gameState", &gameState, {"GameReady", "GamePlaying"})
      .field("damage_player", &damage_player)
      .field("HeadShot", &HeadShot)
      .field("DimndCount", &DimndCount)
      .field("LevelIndex0", &LevelIndex0)
      .field("LevelIndex1", &LevelIndex1)
      .field("LevelIndex2", &LevelIndex2)
      .field("LevelIndex3", &LevelIndex3)
      .field("LevelIndex4", &LevelIndex4)
      .field("currIndex", &currIndex);
}

// Clamps on reading and leaves CurrLevelIndex as it is: 15 gives row 14, and -1 gives row 0.
int GlobalScripts::missionRow() { return std::clamp(CurrLevelIndex, 0, kMissionCount - 1); }

// A static field added to the struct needs its start-up value here too, or it carries over into
// the next run in the same process.
void GlobalScripts::reset() {
  CurrLevelIndex = mainmenu_checkbt = DimndCount = 0;
  LevelIndex0 = LevelIndex1 = LevelIndex2 = LevelIndex3 = LevelIndex4 = 0;
  gameState = GameState::GameReady;
  damage_player = 0;
  HeadShot = currIndex = false;
}

}  // namespace game
