/*
 * Polls the stored model number each frame and rewrites the shop's texts only when it changes; the
 * worn model goes into Prefs on request. A second component, sharing no state with the first, puts
 * up a line for a tapped mission and takes it down in its own update.
 */
#include "game/frontend/shop_models.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/frontend/hero_selection.h"
#include "game/state/progress.h"

namespace game::frontend {
using engine::Prefs;

// ---- ShopModels ----

void ShopModels::describe(engine::TypeBuilder<ShopModels>& t) {
  t.field("names", &ShopModels::names)
      .field("nameText", &ShopModels::nameText)
      .field("confirmText", &ShopModels::confirmText)
      .op("WearShown", &ShopModels::WearShown)
      .op("WearBought", &ShopModels::WearBought);
}

Player_Selection* ShopModels::shop() const { return object().getComponent<Player_Selection>(); }

void ShopModels::update() {
  // `shownModel_` starts at -1, so a stored 0 still fills the texts on the first frame.
  const int shown = Prefs::getInt(keys::MyPlayers);
  if (shown == shownModel_) return;
  shownModel_ = shown;
  shownName_ = shown >= 0 && size_t(shown) < names.size() ? names[size_t(shown)] : "";
  if (engine::ui::Text* t = nameText.get()) t->setText(shownName_);
  if (engine::ui::Text* c = confirmText.get()) {
    const Player_Selection* s = shop();
    // The price reads 0 when this object has no Player_Selection or the number lies outside its
    // list.
    int price = s && shown >= 0 && size_t(shown) < s->Players_Price.size() ? s->Players_Price[size_t(shown)] : 0;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s for $%d: it comes off your balance.", shownName_.c_str(), price);
    c->setText(buf);
  }
}

void ShopModels::WearShown() {
  const int shown = Prefs::getInt(keys::MyPlayers);
  // Owned by the shop's rule: model 0, or any up to the highest bought.
  if (shown != 0 && shown > Prefs::getInt(keys::PlayerPurchased)) return;
  Prefs::setInt(keys::WornModel, shown);
  engine::logLine("worn model ", shown);
}

void ShopModels::WearBought() {
  // Reads the stored purchase, so it must run after the shop has written it.
  Prefs::setInt(keys::WornModel, Prefs::getInt(keys::PlayerPurchased));
  engine::logLine("worn model ", Prefs::getInt(keys::WornModel));
}

// ---- LockedMissionHint ----

void LockedMissionHint::describe(engine::TypeBuilder<LockedMissionHint>& t) {
  t.field("hint", &LockedMissionHint::hint)
      .field("showSeconds", &LockedMissionHint::showSeconds)
      .op("TellLocked", &LockedMissionHint::TellLocked);
}

void LockedMissionHint::TellLocked(int mission) {
  engine::ui::Text* t = hint.get();
  if (!t) return;
  char buf[80];
  // Mission 5 gives "Win mission 4 to open mission 5."; mission 1 has none before it.
  if (mission > 1) std::snprintf(buf, sizeof buf, "Win mission %d to open mission %d.", mission - 1, mission);
  else std::snprintf(buf, sizeof buf, "Mission %d is open.", mission);
  t->setText(buf);
  t->object().setActive(true);
  // Another tap restarts the full time, and the unscaled clock runs on while game time is stopped.
  hideAt_ = world().time().unscaledTime() + showSeconds;
}

void LockedMissionHint::update() {
  // A negative `hideAt_` means no line is waiting to be hidden.
  if (hideAt_ < 0 || world().time().unscaledTime() < hideAt_) return;
  hideAt_ = -1;
  if (engine::ui::Text* t = hint.get()) t->object().setActive(false);
}

}  // namespace game::frontend
