#pragma once
// State shared by every scene for one run of the application: static fields only, all
// zero at start-up, kept across scene switches, gone when the application ends.
// Scripts and scene tools reach them as GlobalScripts.CurrLevelIndex.
#include "engine/core/component.h"  // IH_COMPONENT (no instances are made)

namespace game {

enum class GameState { GameReady = 0, GamePlaying = 1 };

struct GlobalScripts {
  IH_COMPONENT(GlobalScripts)

 public:
  // Zero-based number of the mission the mission scene plays (0 is mission 1). After a
  // win it is one more than the mission just won, until the mission screen sets it.
  static int CurrLevelIndex;

  // Declared for the other scenes; nothing reads or writes them.
  static int mainmenu_checkbt;
  static GameState gameState;
  static float damage_player;
  static bool HeadShot;
  static int DimndCount;
  static int LevelIndex0;
  static int LevelIndex1;
  static int LevelIndex2;
  static int LevelIndex3;
  static int LevelIndex4;
  static bool currIndex;

  static constexpr int kMissionCount = 15;

  // The row a per-mission table (time limits, objective sets) reads for the current
  // mission. Writers never validate CurrLevelIndex: winning mission 15 leaves it at 15,
  // and a plain restart then reloads the scene with it. Past the end the last mission is
  // replayed (its limit, its objectives); below zero, the first. The unlock count grows
  // on such a replay exactly as on any other win, and the mission screen clamps it.
  static int missionRow();
  // Back to start-up values (tests that play several runs in one process).
  static void reset();
};

}  // namespace game
