#pragma once
// The hero screen, "M_PlayerSelection": the four-hero chooser whose choice the mission
// reads ("SelectedHorse"), the hero shop that spends the balance ("Total_Currency") on
// five shop heroes, and the moves list whose entries open with mission progress.
// Progress keys are read and written at the moment the logic changes them.
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"

namespace game::frontend {

// Four hero buttons; the hero shown is the one stored in "SelectedHorse".
class HorseSelection_ZI3 : public engine::Component {
  IH_COMPONENT(HorseSelection_ZI3)
 public:
  static constexpr int kHeroes = 4;
  engine::AssetRef<engine::AudioClip> buttonSound;
  std::vector<engine::Ref<engine::GameObject>> GOList;       // display models, hero order
  int _currentID = 0;                                        // hero shown
  std::vector<engine::Ref<engine::GameObject>> playerunlock; // "available" markers
  int levelOpen = 0;                                         // heroes available (4)
  std::vector<engine::Ref<engine::GameObject>> powerimg;     // one power image per hero

  // Hero 0 shown and stored, time running again (a mission panel may have stopped it).
  void onStart() override;
  // Shows the first `levelOpen` available markers.
  void update() override;

  void OnPlayerbtn1() { onPlayerButton(1); }
  void OnPlayerbtn2() { onPlayerButton(2); }
  void OnPlayerbtn3() { onPlayerButton(3); }
  void OnPlayerbtn4() { onPlayerButton(4); }
  void ButtonBack();      // previous scene by build index (the main menu)
  void ButtonNexLevel();  // the mission screen
  // Stores hero `ID` and shows its model (one past the last hero wraps to 0, negative
  // to the last hero).
  void ShowID(int ID);
  void powerimgsoff();

 private:
  void onPlayerButton(int k);
};

// The hero shop: five heroes browsed with two arrows, each with a price; hero 0 is free.
// A hero is owned when its number is 0 or not above "Buyed" (the last one bought), so
// buying a hero also owns every cheaper one.
class Player_Selection : public engine::Component {
  IH_COMPONENT(Player_Selection)
 public:
  static constexpr int kHeroes = 5;
  std::vector<engine::Ref<engine::GameObject>> Players;  // display models, hero order
  std::vector<int> Players_Price;                        // price by hero number
  engine::Ref<engine::GameObject> Player_Selection_Panel;
  engine::Ref<engine::ui::Text> Player_Price_Text;       // "$" + price, locked heroes only
  engine::Ref<engine::ui::Text> Total_Currency;          // "$" + balance
  engine::Ref<engine::GameObject> LockButton;
  engine::Ref<engine::GameObject> buy_Button;
  engine::Ref<engine::GameObject> NextButton;
  engine::Ref<engine::GameObject> Are_You_Sure;
  engine::Ref<engine::GameObject> NoEnoughMoney;

  // Hero 0 shown, price, buy and lock hidden; "MyPlayers" = "PlayerPrice" = 0.
  void onStart() override;
  // The balance label, and "Buyed" kept equal to "PlayerPurchased".
  void update() override;

  void Right_Pressed() { step(+1); }
  void Left_Pressed() { step(-1); }
  // Too little money: the message for half a second. Enough: the confirmation panel.
  void onBuyButtonPressed();
  // Buys the hero the buy button asked about, once: only while it is still locked and
  // the balance still covers the price. "PlayerPurchased" never falls.
  void onYesButtonPressed();
  void onNoButtonPressed();
  void OnNext();  // the mission screen
  void OnBack();  // the main menu
  // Wraps "MyPlayers" and "PlayerPrice" into 0..4.
  void Conditions();
  void All_Player_Off();
  void All_text_Buttons_Off();
  void No_Enough_Money();  // hides the message again (a delayed call)

 private:
  void step(int delta);
  // The shown hero's price; a hero missing from the table cannot be bought.
  bool priceOf(int hero, int& price) const;
  bool locked(int hero) const;
  void showOwned(bool owned);
  int pendingHero_ = -1;  // the hero the open confirmation is for
};

// A list whose first buttons open with mission progress ("Tank1", at most 7): each
// open button turns interactable and loses its lock overlay (child 0).
class PlayerUnlockSelection : public engine::Component {
  IH_COMPONENT(PlayerUnlockSelection)
 public:
  static constexpr int kMaxOpen = 7;
  std::vector<engine::Ref<engine::GameObject>> levelsContent;  // buttons; child 0 = lock
  std::vector<engine::Ref<engine::GameObject>> playerunlock;   // entry `_currentID` shows nextbtn
  engine::Ref<engine::GameObject> nextbtn;
  int levelOpen = 0;
  int _currentID = 0;

  void onStart() override;
  void update() override;
};

}  // namespace game::frontend
