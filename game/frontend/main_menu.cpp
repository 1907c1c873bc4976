/*
 * Handles the buttons of the consent screen and main menu, plus small panels that work by showing
 * and hiding objects. Agreement is the only thing stored; it decides whether the consent screen
 * waits for a press or forwards itself. Menu buttons lead to the neighbouring scene, to a page
 * named by a setting, or to a dialog. The rating panel keeps its state purely in button colours
 * and visibility, and the scenery is placed once on creation.
 */
#include "game/frontend/main_menu.h"

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/platform/prefs.h"
#include "game/frontend/front_common.h"

namespace game::frontend {
using engine::Prefs;

// ---- PrivacyPolicyController ----

void PrivacyPolicyController::describe(engine::TypeBuilder<PrivacyPolicyController>& t) {
  t.field("PrivacyPolicyLink", &PrivacyPolicyController::PrivacyPolicyLink)
      .op("OnClickContinueButton", &PrivacyPolicyController::OnClickContinueButton)
      .op("OnClickQuitButton", &PrivacyPolicyController::OnClickQuitButton)
      .op("OnClickPrivayButton", &PrivacyPolicyController::OnClickPrivayButton);
}

void PrivacyPolicyController::onCreate() {
  // An address set on the component wins over the setting. Filling it in here means the button
  // handler has a single place to look, and an address missing from both is reported there.
  if (PrivacyPolicyLink.empty()) PrivacyPolicyLink = engine::Settings::global().getString("pages.privacy_policy");
}

void PrivacyPolicyController::onStart() {
  // Only the exact value 1 counts as agreement; a missing key or any other number keeps the screen
  // open until Continue is pressed.
  if (Prefs::getInt("PolicyAgreed") != 1) return;
  loadSceneByOffset(world(), +1);
  object().setActive(false);
}

void PrivacyPolicyController::OnClickContinueButton() {
  loadSceneByOffset(world(), +1);
  Prefs::setInt("PolicyAgreed", 1);
  object().setActive(false);
}

// Nothing is stored, so a player who quits without agreeing meets this screen again at the next
// launch.
void PrivacyPolicyController::OnClickQuitButton() { world().quit(); }

void PrivacyPolicyController::OnClickPrivayButton() {
  if (PrivacyPolicyLink.empty()) {
    engine::logLine("PrivacyPolicyController: no privacy policy address (setting pages.privacy_policy)");
    return;
  }
  engine::openPage(PrivacyPolicyLink);
}

// ---- MainMenu_ZI3 ----

void MainMenu_ZI3::describe(engine::TypeBuilder<MainMenu_ZI3>& t) {
  t.field("dialogexit", &MainMenu_ZI3::dialogexit)
      .field("dialogmorega", &MainMenu_ZI3::dialogmorega)
      .field("buttonSound", &MainMenu_ZI3::buttonSound)
      .op("Play", &MainMenu_ZI3::Play)
      .op("Continue", &MainMenu_ZI3::Continue)
      .op("FeedBack", &MainMenu_ZI3::FeedBack)
      .op("moreapps", &MainMenu_ZI3::moreapps)
      .op("moregamedailog", &MainMenu_ZI3::moregamedailog)
      .op("shooting1", &MainMenu_ZI3::shooting1)
      .op("shooting2", &MainMenu_ZI3::shooting2)
      .op("privacybtn", &MainMenu_ZI3::privacybtn)
      .op("Exit", &MainMenu_ZI3::Exit)
      .op("ButtonYes", &MainMenu_ZI3::ButtonYes)
      .op("ButtonNo", &MainMenu_ZI3::ButtonNo);
}

void MainMenu_ZI3::Play() {
  playButtonSound(*this, buttonSound);
  loadSceneByOffset(world(), +1);
}

// Play already plays the click, so playing it here as well would sound it twice.
void MainMenu_ZI3::Continue() { Play(); }

void MainMenu_ZI3::FeedBack() {
  playButtonSound(*this, buttonSound);
  openPageFromSetting("pages.rating");
}

void MainMenu_ZI3::moreapps() {
  playButtonSound(*this, buttonSound);
  openPageFromSetting("pages.publisher");
}

// The exit dialog is left as it is, while Exit closes this one.
void MainMenu_ZI3::moregamedailog() {
  playButtonSound(*this, buttonSound);
  setActive(dialogmorega, true);
}

void MainMenu_ZI3::shooting1() {
  playButtonSound(*this, buttonSound);
  openPageFromSetting("pages.promo1");
}

void MainMenu_ZI3::shooting2() {
  playButtonSound(*this, buttonSound);
  openPageFromSetting("pages.promo2");
}

void MainMenu_ZI3::privacybtn() {
  playButtonSound(*this, buttonSound);
  openPageFromSetting("pages.privacy_policy");
}

// The more-games dialog is closed so that the exit question does not share the screen with it.
void MainMenu_ZI3::Exit() {
  playButtonSound(*this, buttonSound);
  setActive(dialogexit, true);
  setActive(dialogmorega, false);
}

void MainMenu_ZI3::ButtonYes() {
  playButtonSound(*this, buttonSound);
  world().quit();
}

// One handler answers no for both dialogs. Hiding the one that is not open does no harm, so it
// need not know which was showing.
void MainMenu_ZI3::ButtonNo() {
  playButtonSound(*this, buttonSound);
  setActive(dialogexit, false);
  setActive(dialogmorega, false);
}

// ---- privacypolicy ----

void privacypolicy::describe(engine::TypeBuilder<privacypolicy>& t) {
  t.field("scrollview", &privacypolicy::scrollview)
      .field("crossbt", &privacypolicy::crossbt)
      .field("privacyButton", &privacypolicy::privacyButton)
      .op("OnPrivacyButtonClicked", &privacypolicy::OnPrivacyButtonClicked)
      .op("OnExitButtonClicked", &privacypolicy::OnExitButtonClicked);
}

// The opener is hidden while the text is up, so at any time after a press either the opener or the
// close button is offered, not both.
void privacypolicy::OnPrivacyButtonClicked() {
  setActive(scrollview, true);
  setActive(crossbt, true);
  setActive(privacyButton, false);
}

void privacypolicy::OnExitButtonClicked() {
  setActive(scrollview, false);
  setActive(crossbt, false);
  setActive(privacyButton, true);
}

// ---- Ratingss ----

void Ratingss::describe(engine::TypeBuilder<Ratingss>& t) {
  t.field("Rating", &Ratingss::Rating)
      .field("Thankyou", &Ratingss::Thankyou)
      .field("submit", &Ratingss::submit)
      .field("btn1", &Ratingss::btn1)
      .field("btn2", &Ratingss::btn2)
      .field("btn3", &Ratingss::btn3)
      .field("btn4", &Ratingss::btn4)
      .field("btn5", &Ratingss::btn5)
      .field("litColor", &Ratingss::litColor)
      .field("unlitColor", &Ratingss::unlitColor)
      .op("onRate1", &Ratingss::onRate1)
      .op("onRate2", &Ratingss::onRate2)
      .op("onRate3", &Ratingss::onRate3)
      .op("onRate4", &Ratingss::onRate4)
      .op("onRate5", &Ratingss::onRate5)
      .op("onSubmit", &Ratingss::onSubmit);
}

// Every star is recoloured on each press, so a lower rating after a higher one also dims the extra
// stars. For rate(3), indexes 0 to 2 get litColor and 3 and 4 get unlitColor. A missing button or
// one without a target image is passed over, and submit appears either way.
void Ratingss::rate(int stars) {
  const engine::Ref<engine::ui::Button>* buttons[kStars] = {&btn1, &btn2, &btn3, &btn4, &btn5};
  for (int i = 0; i < kStars; ++i)
    if (engine::ui::Button* b = buttons[i]->get())
      if (engine::ui::Image* image = b->target()) image->color = i < stars ? litColor : unlitColor;
  setActive(submit, true);
}

// The stars keep their colours, as only visibility changes here.
void Ratingss::onSubmit() {
  setActive(Rating, false);
  setActive(submit, false);
  setActive(Thankyou, true);
}

// ---- start ----

void start::describe(engine::TypeBuilder<start>& t) { t.field("Env", &start::Env); }

// The copy takes this object's position and rotation, so moving this object in the scene moves the
// scenery. Without a prefab the menu still runs, only with no background.
void start::onCreate() {
  if (!Env) {
    engine::logLine("start on '", object().path(), "': no Env scenery to place");
    return;
  }
  world().instantiate(*Env.get(), transform().position(), transform().rotation());
}

}  // namespace game::frontend
