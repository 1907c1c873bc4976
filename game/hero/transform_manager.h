#pragma once
// The giant form, and the hero's effect-event component.
//
// VuraTransformManager charges a gauge (an image's fill amount) while the hero is small
// (+0.0025 a 1/60 s frame: 400 frames, 6.7 s, from empty) and drains it while giant
// (-0.002: 475 frames, 7.9 s, from full to 0.05), in real time. A full gauge shows the selected hero's
// transform button ("SelectedHorse" 0..3, read from the preference store each time).
//
//   growth   playertransformbig: button off, fire-throw, controls hidden, isVura at
//            once; 2 s later onlargeplayer swaps in the selected hero's giant body and
//            avatar, shows the controls and slows the run
//   shrink   gauge at 0.05: playertransformation clears isVura, hides the controls,
//            fire-throws; 2.5 s later onsmallplayer brings the small body back
//
// isVura is true from the press (while the small body still shows) and false from the
// start of the shrink (while the giant still shows): other systems read it as "hits
// like a giant". A selection outside 0..3 shows no button; should it change to such a
// value during the growth, the small body stays and the controls come back.
#include "engine/anim/avatar.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace game::hero {

class VuraTransformManager : public engine::Component {
  IH_COMPONENT(VuraTransformManager)
 public:
  engine::Ref<engine::ui::Image> player_transformbar;  // the gauge; its fill is the charge
  static bool isVura;                                  // giant (or growing into one)
  engine::Ref<engine::GameObject> simplebody;
  engine::Ref<engine::GameObject> bigbrute;     // hero 0
  engine::Ref<engine::GameObject> bigprowler;   // hero 1
  engine::Ref<engine::GameObject> bigbrute123;  // hero 3
  engine::Ref<engine::GameObject> bigstinger;   // hero 2
  engine::Ref<engine::GameObject> transformbtn;         // hero 0
  engine::Ref<engine::GameObject> transformbtnprowler;  // hero 1
  engine::Ref<engine::GameObject> transformbtnstinger;  // hero 2
  engine::Ref<engine::GameObject> transformbtnbrute;    // hero 3
  engine::AssetRef<engine::anim::Avatar> smipleavatar;
  engine::AssetRef<engine::anim::Avatar> bigavatar;         // hero 0
  engine::AssetRef<engine::anim::Avatar> bigavatarprowler;  // hero 1
  engine::AssetRef<engine::anim::Avatar> bigavatarbrute;    // hero 3
  engine::AssetRef<engine::anim::Avatar> bigavatarstinger;  // hero 2

  void onStart() override;
  void update() override;

  void playertransformbig();
  void onlargeplayer();
  void playertransformation();
  void onsmallplayer();

 private:
  struct Form {
    engine::GameObject* button;
    engine::GameObject* body;
    const engine::AssetRef<engine::anim::Avatar>* avatar;
    float runSpeed;
  };
  // The selected hero's row; false for a selection outside 0..3.
  bool selectedForm(Form& out) const;
  // The in-game controls, through the dialogs (ShowUI / ClearUI) when the scene has them.
  void showControls(bool shown);
  // "Transforming" (when the controller has it) holds while a change of form runs, so
  // the fire-throw trigger plays the change's own pose instead of the throw.
  void markChange(bool changing);
};

// Holds one effect object that the hero's animation events switch on and off
// (PlayEffect, StopEffect); the return to the small form switches it off.
class EffectEvent : public engine::Component {
  IH_COMPONENT(EffectEvent)
 public:
  engine::Ref<engine::GameObject> effect;

  void PlayEffect();
  void StopEffect();
};

}  // namespace game::hero
