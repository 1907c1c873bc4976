#pragma once
// Progress keys: what outlives the application, in the preference store (engine::Prefs).
// This header is the one list of keys; every reader passes 0 (or nothing) as default,
// so a key never written reads as 0. Values are written the moment the logic changes.
//
//   key                     meaning                                      written by
//   "Tank1"                 missions unlocked, counted from mission 1    mission screen, hero unlock screen (clamps); success dialog (raise)
//   "LevelOpen"             unlocks of the alternative mission screen    that screen (clamp); success dialog and game manager (raise)
//   "RateSeen"              times the rating request was put off         game manager OnLater
//   "Rated"                 1 once the player chose to rate              game manager OnRated
//   "SelectedHorse"         chosen hero, 0..3                            hero selection screen
//   "Playerselect1"         kept within 1..4                             hero selection screen
//   "MyPlayers"             hero shown in the shop, 0..4                 hero shop arrows
//   "PlayerPrice"           price index, moves with "MyPlayers"          hero shop arrows
//   "PlayerPurchased"       price index of the last hero bought          hero shop purchase
//   "Buyed"                 copy of "PlayerPurchased"                    hero shop, every frame
//   "Total_Currency"        the player's money                           hero shop purchase
//   "Cash"                  written by nothing; logged on a win
//   "InventoryStoredToLoad" 1 after quitting from a mission, else 0      dialogs, restart, game manager
//   "PolicyAgreed"          1 once the privacy policy was accepted       consent screen
//   "GameId" (text)         identifier of the game-id holder             GameId on creation
//   "CoinValue"             gift reward counter                          RewardUIController
//   "RewardedMissions"      missions whose first-win reward was paid     MissionRewards (menu, hero screen)
//   "MissionsPlayed"        missions ended with a panel (won or lost)    dialogs; interstitials wait for 1
//   "WornModel"             shop model the hero wears in missions        hero shop (bought or chosen)
#include <string_view>

namespace game::keys {

inline constexpr std::string_view Tank1 = "Tank1";
inline constexpr std::string_view LevelOpen = "LevelOpen";
inline constexpr std::string_view RateSeen = "RateSeen";
inline constexpr std::string_view Rated = "Rated";
inline constexpr std::string_view SelectedHorse = "SelectedHorse";
inline constexpr std::string_view Playerselect1 = "Playerselect1";
inline constexpr std::string_view MyPlayers = "MyPlayers";
inline constexpr std::string_view PlayerPrice = "PlayerPrice";
inline constexpr std::string_view PlayerPurchased = "PlayerPurchased";
inline constexpr std::string_view Buyed = "Buyed";
inline constexpr std::string_view Total_Currency = "Total_Currency";
inline constexpr std::string_view Cash = "Cash";
inline constexpr std::string_view InventoryStoredToLoad = "InventoryStoredToLoad";
inline constexpr std::string_view PolicyAgreed = "PolicyAgreed";
inline constexpr std::string_view GameId = "GameId";
inline constexpr std::string_view CoinValue = "CoinValue";
inline constexpr std::string_view RewardedMissions = "RewardedMissions";
inline constexpr std::string_view MissionsPlayed = "MissionsPlayed";
inline constexpr std::string_view WornModel = "WornModel";

}  // namespace game::keys

namespace game::progress {

// The rules that move the keys, shared by the screens that apply them. Each reads and
// writes the store at once.

// Mission screen, first frame: "Tank1" into 1..15; the result is how many mission
// buttons are playable.
int clampMissionUnlocks();
// Alternative mission screen, on creation: logs "Levlssss" with the stored value, then
// "LevelOpen" into 1..3, logs the result as a bare number and returns it.
int clampAltMissionUnlocks();
// Success dialog, after CurrLevelIndex was raised to `n`: "Tank1" becomes n + 1 when
// it is n or less; a higher count stays.
void unlockAfterWin(int n);
// Success dialog and game manager on a win, with the active scene's build index `b`:
// "LevelOpen" becomes b when it is less than b + 1.
void raiseLevelOpen(int b);
// Hero shop arrows: "MyPlayers" and "PlayerPrice" both move by `step`, then wrap (below
// 0 becomes 4, then 5 or more becomes 0). Returns the new "MyPlayers".
int stepShopHero(int step);
// Hero selection screen, first frame: "Playerselect1" into 1..4.
int clampHeroSelection();

}  // namespace game::progress
