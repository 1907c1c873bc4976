/*
 * Moves the stored progress counters by the game's rules and keeps them in range. Each function
 * reads the preference store afresh and writes straight back, holding no copy in memory.
 */
#include "game/state/progress.h"

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace game::progress {
using engine::Prefs;

namespace {

// "0 or less becomes 1; then `top` or more becomes `top`", written back only if it moved.
int clampKey(std::string_view key, int top) {
  int v = Prefs::getInt(key, 0);
  int c = v;
  if (c <= 0) c = 1;
  if (c >= top) c = top;
  if (c != v || !Prefs::hasKey(key)) Prefs::setInt(key, c);
  return c;
}

int wrapShop(int v) {
  // Overshoot lands on the far end and is not carried over: -1 and -3 both give 4, 5 and 7 both
  // give 0.
  if (v < 0) v = 4;
  if (v >= 5) v = 0;
  return v;
}

}  // namespace

int clampMissionUnlocks() { return clampKey(keys::Tank1, 15); }

int clampAltMissionUnlocks() {
  engine::logLine("Levlssss", Prefs::getInt(keys::LevelOpen, 0));
  int v = clampKey(keys::LevelOpen, 3);
  engine::logLine(v);
  return v;
}

void unlockAfterWin(int n) {
  // With n = 1, a count of 1 becomes 2, while a count of 5 stays.
  if (Prefs::getInt(keys::Tank1, 0) <= n) Prefs::setInt(keys::Tank1, n + 1);
}

void raiseLevelOpen(int b) {
  if (Prefs::getInt(keys::LevelOpen, 0) < b + 1) Prefs::setInt(keys::LevelOpen, b);
}

int stepShopHero(int step) {
  int hero = wrapShop(Prefs::getInt(keys::MyPlayers, 0) + step);
  int price = wrapShop(Prefs::getInt(keys::PlayerPrice, 0) + step);
  Prefs::setInt(keys::MyPlayers, hero);
  Prefs::setInt(keys::PlayerPrice, price);
  return hero;
}

int clampHeroSelection() { return clampKey(keys::Playerselect1, 4); }

}  // namespace game::progress
