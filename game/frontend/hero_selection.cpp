/*
 * Runs three independent hero lists: a free chooser, a shop and a list that opens with mission
 * progress. They share nothing in memory and meet only through the Prefs keys, so a value one of
 * them stores is what later readers see. The chooser writes its selection at once on every press.
 * The shop moves through browse, buy, confirm and pay, with pendingHero_ linking the buy press to
 * its confirmation, and ownership derived from stored numbers instead of a list. Per-frame updates
 * then bring labels, markers and buttons in line with the stored or cached values.
 */
#include "game/frontend/hero_selection.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/frontend/front_common.h"
#include "game/state/progress.h"

namespace game::frontend {
using engine::GameObject;
using engine::Prefs;
using engine::Ref;
namespace keys = game::keys;

namespace {

// Null covers both an index outside the list and an entry that holds no object, so callers need
// one test for either. The sign is tested before the cast, because a negative int cast to size_t
// becomes a huge number.
GameObject* at(const std::vector<Ref<GameObject>>& list, int i) {
  return i >= 0 && size_t(i) < list.size() ? list[size_t(i)].get() : nullptr;
}

void setActiveAt(const std::vector<Ref<GameObject>>& list, int i, bool active) {
  if (GameObject* o = at(list, i)) o->setActive(active);
}

// "$" + value into a label, without a heap allocation on the per-frame path.
void showDollars(const Ref<engine::ui::Text>& label, int value) {
  if (engine::ui::Text* t = label.get()) {
    // The longest int, -2147483648, takes 11 characters; with the dollar sign and the terminator
    // that is 13, so 16 bytes hold any value.
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%d", value);
    t->setText(buf);
  }
}

}  // namespace

// ---- HorseSelection_ZI3 ----

void HorseSelection_ZI3::describe(engine::TypeBuilder<HorseSelection_ZI3>& t) {
  t.field("buttonSound", &HorseSelection_ZI3::buttonSound)
      .field("GOList", &HorseSelection_ZI3::GOList)
      .field("_currentID", &HorseSelection_ZI3::_currentID)
      .field("playerunlock", &HorseSelection_ZI3::playerunlock)
      .field("levelOpen", &HorseSelection_ZI3::levelOpen)
      .field("powerimg", &HorseSelection_ZI3::powerimg)
      .op("OnPlayerbtn1", &HorseSelection_ZI3::OnPlayerbtn1)
      .op("OnPlayerbtn2", &HorseSelection_ZI3::OnPlayerbtn2)
      .op("OnPlayerbtn3", &HorseSelection_ZI3::OnPlayerbtn3)
      .op("OnPlayerbtn4", &HorseSelection_ZI3::OnPlayerbtn4)
      .op("ButtonBack", &HorseSelection_ZI3::ButtonBack)
      .op("ButtonNexLevel", &HorseSelection_ZI3::ButtonNexLevel)
      .op("ShowID", &HorseSelection_ZI3::ShowID)
      .op("powerimgsoff", &HorseSelection_ZI3::powerimgsoff);
}

// Every model is hidden before ShowID(0), which hides only the model at _currentID and would leave
// any other model enabled in the scene on display. The stored choice is reset too, so each visit
// to this screen begins at hero 0.
void HorseSelection_ZI3::onStart() {
  setActiveAt(powerimg, 0, true);
  Prefs::setInt(keys::SelectedHorse, 0);
  world().time().setTimeScale(1);
  for (auto& model : GOList)
    if (model) model->setActive(false);
  game::progress::clampHeroSelection();
  levelOpen = 4;
  ShowID(0);
}

void HorseSelection_ZI3::update() {
  // The smaller of the two counts bounds the loop, so a marker list shorter than levelOpen is not
  // overrun. Markers are only ever switched on here; lowering levelOpen later does not hide one
  // again.
  int n = std::min(levelOpen, int(playerunlock.size()));
  for (int i = 0; i < n; ++i)
    if (GameObject* marker = at(playerunlock, i); marker && !marker->activeSelf()) marker->setActive(true);
}

// Buttons count from 1 and heroes from 0, so button 3 stores hero 2 and lights power image 2. All
// images go dark first, which leaves at most one lit whatever was shown before.
void HorseSelection_ZI3::onPlayerButton(int k) {
  playButtonSound(*this, buttonSound);
  ShowID(k - 1);
  powerimgsoff();
  setActiveAt(powerimg, k - 1, true);
}

void HorseSelection_ZI3::ButtonBack() {
  playButtonSound(*this, buttonSound);
  loadSceneByOffset(world(), -1);
}

void HorseSelection_ZI3::ButtonNexLevel() {
  playButtonSound(*this, buttonSound);
  world().loadScene("M_LevelSelection");
}

// With four heroes, ShowID(4) selects hero 0, ShowID(-1) selects hero 3, and ShowID(5) is logged
// and changes nothing.
void HorseSelection_ZI3::ShowID(int ID) {
  // The hero number is what the mission reads, so it is stored as chosen even when the
  // model list is shorter; only a model the list does not hold goes unshown.
  if (ID == kHeroes) ID = 0;
  if (ID < 0) ID = kHeroes - 1;
  if (ID > kHeroes) {
    engine::logLine("HorseSelection_ZI3 on '", object().path(), "': there is no hero ", ID);
    return;
  }
  // The old model is hidden while _currentID still names it. Once the field is overwritten, the
  // index of the model on display is lost.
  setActiveAt(GOList, _currentID, false);
  _currentID = ID;
  setActiveAt(GOList, ID, true);
  Prefs::setInt(keys::SelectedHorse, ID);
  engine::logLine(ID);
}

void HorseSelection_ZI3::powerimgsoff() {
  for (auto& image : powerimg)
    if (image) image->setActive(false);
}

// ---- Player_Selection ----

void Player_Selection::describe(engine::TypeBuilder<Player_Selection>& t) {
  t.field("Players", &Player_Selection::Players)
      .field("Players_Price", &Player_Selection::Players_Price)
      .field("Player_Selection_Panel", &Player_Selection::Player_Selection_Panel)
      .field("Player_Price_Text", &Player_Selection::Player_Price_Text)
      .field("Total_Currency", &Player_Selection::Total_Currency)
      .field("LockButton", &Player_Selection::LockButton)
      .field("buy_Button", &Player_Selection::buy_Button)
      .field("NextButton", &Player_Selection::NextButton)
      .field("Are_You_Sure", &Player_Selection::Are_You_Sure)
      .field("NoEnoughMoney", &Player_Selection::NoEnoughMoney)
      .op("Right_Pressed", &Player_Selection::Right_Pressed)
      .op("Left_Pressed", &Player_Selection::Left_Pressed)
      .op("onBuyButtonPressed", &Player_Selection::onBuyButtonPressed)
      .op("onYesButtonPressed", &Player_Selection::onYesButtonPressed)
      .op("onNoButtonPressed", &Player_Selection::onNoButtonPressed)
      .op("OnNext", &Player_Selection::OnNext)
      .op("OnBack", &Player_Selection::OnBack)
      .op("Conditions", &Player_Selection::Conditions)
      .op("All_Player_Off", &Player_Selection::All_Player_Off)
      .op("All_text_Buttons_Off", &Player_Selection::All_text_Buttons_Off)
      .op("No_Enough_Money", &Player_Selection::No_Enough_Money);
}

// The two shop keys are zeroed before the first model is shown, so that model and the stored
// position agree. The buy button and the arrows work from the stored position, not from whichever
// model is visible.
void Player_Selection::onStart() {
  All_Player_Off();
  All_text_Buttons_Off();
  Prefs::setInt(keys::MyPlayers, 0);
  Prefs::setInt(keys::PlayerPrice, 0);
  Conditions();
  setActiveAt(Players, 0, true);
}

void Player_Selection::update() {
  showDollars(Total_Currency, Prefs::getInt(keys::Total_Currency));
  // Kept equal every frame, but written only when it differs: an unchanged write
  // would still be one event-log line a frame.
  const int purchased = Prefs::getInt(keys::PlayerPurchased);
  // The hasKey test covers a store where Buyed is absent but reads equal to the purchased number:
  // the key is then written once so that it exists.
  if (Prefs::getInt(keys::Buyed) != purchased || !Prefs::hasKey(keys::Buyed)) Prefs::setInt(keys::Buyed, purchased);
}

// Leaving the range at one end enters it at the other: -1 becomes 4 and 5 becomes 0. Each key is
// wrapped by itself, and a value already in 0..4 is not written again.
void Player_Selection::Conditions() {
  for (std::string_view key : {keys::MyPlayers, keys::PlayerPrice}) {
    int v = Prefs::getInt(key);
    if (v < 0) Prefs::setInt(key, kHeroes - 1);
    else if (v > kHeroes - 1) Prefs::setInt(key, 0);
  }
}

void Player_Selection::All_Player_Off() {
  for (auto& model : Players)
    if (model) model->setActive(false);
}

void Player_Selection::All_text_Buttons_Off() {
  if (auto* label = Player_Price_Text.get()) label->setEnabled(false);
  setActive(buy_Button, false);
  setActive(LockButton, false);
}

// On false, price keeps the caller's value. Callers set it to 0 beforehand and decide themselves
// whether a missing entry matters: step shows it as $0, while the buy and confirm steps refuse it.
bool Player_Selection::priceOf(int hero, int& price) const {
  if (hero < 0 || size_t(hero) >= Players_Price.size()) return false;
  price = Players_Price[size_t(hero)];
  return true;
}

// Ownership is a threshold: with Buyed at 2, heroes 0 to 2 are owned and 3 and 4 are locked. The
// test against 0 keeps the first hero owned even when the stored number is negative.
bool Player_Selection::locked(int hero) const { return hero > Prefs::getInt(keys::Buyed) && hero != 0; }

// Price, buy and lock appear together for a locked hero, and the next button only for an owned
// one, so the two groups are never switched on at once.
void Player_Selection::showOwned(bool owned) {
  if (auto* label = Player_Price_Text.get()) label->setEnabled(!owned);
  setActive(buy_Button, !owned);
  setActive(LockButton, !owned);
  setActive(NextButton, owned);
}

// Everything is hidden first, then the model for the new position is shown. The hero number is
// read back from PlayerPrice after the step, because the buy button reads that same key; price and
// lock state on display therefore describe the hero a press would ask about.
void Player_Selection::step(int delta) {
  All_Player_Off();
  All_text_Buttons_Off();
  setActiveAt(Players, game::progress::stepShopHero(delta), true);
  const int hero = Prefs::getInt(keys::PlayerPrice);
  int price = 0;
  if (!priceOf(hero, price))
    engine::logLine("Player_Selection on '", object().path(), "': Players_Price has no entry for hero ", hero);
  showDollars(Player_Price_Text, price);
  showOwned(!locked(hero));
}

void Player_Selection::onBuyButtonPressed() {
  const int hero = Prefs::getInt(keys::PlayerPrice);
  int price = 0;
  if (!priceOf(hero, price)) {
    engine::logLine("Player_Selection on '", object().path(), "': hero ", hero, " has no price and cannot be bought");
    return;
  }
  const int balance = Prefs::getInt(keys::Total_Currency);
  if (balance < price) {
    setActive(NoEnoughMoney, true);
    // The delayed call goes by name, so this string has to match the op registered in describe;
    // renaming the method means changing both.
    invoke("No_Enough_Money", 0.5f);
    return;
  }
  engine::logLine("PlayerPriceonBuy", price);
  engine::logLine("TotalCurrencyonBuy", balance);
  // The hero is remembered here but nothing is charged yet. Money moves only in
  // onYesButtonPressed, which compares this number with the stored position again.
  pendingHero_ = hero;
  setActive(Player_Selection_Panel, false);
  setActive(Are_You_Sure, true);
}

void Player_Selection::onYesButtonPressed() {
  // Only the purchase the buy button opened, of a hero still locked, with the money
  // still there: a second press, or a confirmation panel reached some other way, would
  // charge again or lower what was already paid for.
  const int hero = Prefs::getInt(keys::PlayerPrice);
  const bool pending = pendingHero_ == hero;
  // Cleared before any check can return, so one buy press allows one confirmation attempt whatever
  // its result. The next attempt has to go through the buy button again.
  pendingHero_ = -1;
  int price = 0;
  if (!pending || !priceOf(hero, price) || !locked(hero)) return;
  const int before = Prefs::getInt(keys::Total_Currency);
  // A negative price would raise the balance when subtracted, so it is refused along with a
  // balance that is too small. With 500 in hand and a price of 300, the purchase goes on and
  // leaves 200.
  if (price < 0 || before < price) return;
  // The purchase is stored before the money is taken, so an interruption between the two writes
  // leaves the hero owned and not paid for, never paid for and missing. The maximum keeps a higher
  // number already stored.
  Prefs::setInt(keys::PlayerPurchased, std::max(hero, Prefs::getInt(keys::PlayerPurchased)));
  const int balance = before - price;
  Prefs::setInt(keys::Total_Currency, balance);
  if (auto* label = Total_Currency.get()) label->setText(std::to_string(balance));
  engine::logLine("purchased", Prefs::getInt(keys::PlayerPurchased));
  setActive(Are_You_Sure, false);
  setActive(Player_Selection_Panel, true);
  // Owned is passed directly instead of asking locked(), which reads Buyed. That key follows
  // PlayerPurchased only at the next update, so right now it would still report the hero as
  // locked.
  showOwned(true);
}

// Forgetting the hero makes a later yes press do nothing until the buy button is used again.
void Player_Selection::onNoButtonPressed() {
  pendingHero_ = -1;
  setActive(Are_You_Sure, false);
  setActive(Player_Selection_Panel, true);
}

void Player_Selection::OnNext() { world().loadScene("M_LevelSelection"); }

void Player_Selection::OnBack() { world().loadScene("M_MainMenu"); }

void Player_Selection::No_Enough_Money() { setActive(NoEnoughMoney, false); }

// ---- PlayerUnlockSelection ----

void PlayerUnlockSelection::describe(engine::TypeBuilder<PlayerUnlockSelection>& t) {
  t.field("levelsContent", &PlayerUnlockSelection::levelsContent)
      .field("playerunlock", &PlayerUnlockSelection::playerunlock)
      .field("nextbtn", &PlayerUnlockSelection::nextbtn)
      .field("levelOpen", &PlayerUnlockSelection::levelOpen)
      .field("_currentID", &PlayerUnlockSelection::_currentID);
}

void PlayerUnlockSelection::onStart() {
  engine::logLine("Open Tanks1 Level: ", Prefs::getInt(keys::Tank1));
  // At least one mission counts as open, so a new or negative count is stored as 1 before the cap
  // is taken. A count of 3 opens three entries and a count of 10 opens seven.
  if (Prefs::getInt(keys::Tank1) <= 0) Prefs::setInt(keys::Tank1, 1);
  // The list shows at most seven open entries. The mission count itself is left as it
  // is: storing the cap would lock again every mission above the seventh.
  levelOpen = std::min(Prefs::getInt(keys::Tank1), kMaxOpen);
}

// levelOpen was read once at start, so a change of the mission count while this screen is open
// does not show here. The next button is on exactly when playerunlock holds an object at
// _currentID, and it is switched only when its state differs.
void PlayerUnlockSelection::update() {
  int n = std::min(levelOpen, int(levelsContent.size()));
  for (int i = 0; i < n; ++i) unlockListButton(at(levelsContent, i), 0);
  bool entrySet = at(playerunlock, _currentID) != nullptr;
  if (GameObject* next = nextbtn.get(); next && next->activeSelf() != entrySet) next->setActive(entrySet);
}

}  // namespace game::frontend
