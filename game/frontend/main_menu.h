#pragma once
// The front door: the consent screen, the main menu with its two small dialogs, the
// in-menu privacy panel, the five-star rating panel and the menu's background scenery.
//
// Scene steps go by build index: the consent screen sits directly before "M_MainMenu",
// which sits directly before the hero screen. Page addresses are settings ([pages] in
// content/settings.ini), never written here.
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/controls.h"

namespace game::frontend {

// The consent screen. Shown until the player agrees once ("PolicyAgreed" = 1); from then
// on it forwards to the next scene on its first frame.
class PrivacyPolicyController : public engine::Component {
  IH_COMPONENT(PrivacyPolicyController)
 public:
  // Address of the policy page. Left empty in the scene, it is read on creation from
  // the setting "pages.privacy_policy".
  std::string PrivacyPolicyLink;

  void onCreate() override;
  void onStart() override;

  // Continue: next scene, "PolicyAgreed" = 1, this object hidden. The switch happens
  // at the start of the next frame, so the key is stored while this scene still lives.
  void OnClickContinueButton();
  // Quit the game; "PolicyAgreed" is left as it is.
  void OnClickQuitButton();
  // Opens the policy page in the system's browser.
  void OnClickPrivayButton();
};

// The main menu's buttons. Each one plays `buttonSound` first.
class MainMenu_ZI3 : public engine::Component {
  IH_COMPONENT(MainMenu_ZI3)
 public:
  engine::Ref<engine::GameObject> dialogexit;    // exit confirmation
  engine::Ref<engine::GameObject> dialogmorega;  // more games
  engine::AssetRef<engine::AudioClip> buttonSound;

  void Play();            // next scene by build index (the hero screen)
  void Continue();        // same as Play
  void FeedBack();        // the game's own store page, to rate it
  void moreapps();        // the publisher's store page
  void moregamedailog();  // shows the more-games dialog
  void shooting1();       // store page of cross-promoted game 1
  void shooting2();       // store page of cross-promoted game 2
  void privacybtn();      // the privacy policy page
  void Exit();            // shows the exit dialog, hides the more-games dialog
  void ButtonYes();       // quits
  void ButtonNo();        // hides both dialogs
};

// The scrolling privacy text of the menu, opened and closed by two buttons.
class privacypolicy : public engine::Component {
  IH_COMPONENT(privacypolicy)
 public:
  engine::Ref<engine::GameObject> scrollview;
  engine::Ref<engine::GameObject> crossbt;
  engine::Ref<engine::GameObject> privacyButton;

  void OnPrivacyButtonClicked();  // text and close button shown, opener hidden
  void OnExitButtonClicked();     // the reverse
};

// Five stars: star K lights stars 1..K green and the rest white, then offers submit.
// The choice is not kept or sent anywhere.
class Ratingss : public engine::Component {
  IH_COMPONENT(Ratingss)
 public:
  static constexpr int kStars = 5;
  engine::Ref<engine::GameObject> Rating;    // the panel
  engine::Ref<engine::GameObject> Thankyou;  // shown after submitting
  engine::Ref<engine::GameObject> submit;
  engine::Ref<engine::ui::Button> btn1, btn2, btn3, btn4, btn5;
  engine::Color litColor{0.2f, 0.85f, 0.3f, 1};  // green
  engine::Color unlitColor{1, 1, 1, 1};          // white

  void onRate1() { rate(1); }
  void onRate2() { rate(2); }
  void onRate3() { rate(3); }
  void onRate4() { rate(4); }
  void onRate5() { rate(5); }
  void onSubmit();  // panel and submit hidden, thank-you shown

 private:
  void rate(int stars);
};

// Places the menu's background scenery: a copy of `Env` at this object's pose, made
// when the object comes to life.
class start : public engine::Component {
  IH_COMPONENT(start)
 public:
  engine::PrefabRef Env;

  void onCreate() override;
};

}  // namespace game::frontend
