#pragma once
// Flight and its stamina gauge.
//
// FlyBehaviour is a toggled mode that overrides ground movement while the manager
// accepts it. Every fly press (the on-screen button, or exhaustion) asks for a toggle
// at the next frame and lifts the hero 1 unit a second for 2 s, also the press that
// ends a flight. While flying, gravity is off, an acceleration of flySpeed × 100 (times
// sprintFactor while sprinting) pushes along the stick, the body pitches and banks with
// it, and the camera gets a 60° pitch limit and a close, low offset. The pitch limit
// and the camera's horizontal axis settings are not restored when flight ends.
//
// Key F toggles too, in both input modes, but without a lift and without touching the
// stamina: only the button drains it.
//
// The body's drag is this game's choice, not part of the behaviour: flyDrag while
// flying (the push then settles near flySpeed × 100 / flyDrag metres a second; keep
// it below about 15, where the physics' damping runs out of precision), the body's
// own drag otherwise.
//
// Stamina_Controls keeps the gauge in an image's fill amount, in real time (not game
// time), per 1/60 s frame: +0.03 while refilling, -0.005 while draining. At 0.1 or less
// the message shows for 3 s, the flight toggles off with a lift and the gauge refills
// although the button may still be held: 180 frames (3 s) of holding empty a full gauge,
// 30 (0.5 s) refill it.
#include "engine/audio/audio.h"
#include "engine/ui/components.h"
#include "game/hero/behaviour_manager.h"

namespace game::hero {

class Stamina_Controls;

class FlyBehaviour : public GenericBehaviour {
  IH_COMPONENT(FlyBehaviour)
 public:
  float flySpeed = 4;
  float sprintFactor = 2;
  float flyMaxVerticalAngle = 60;
  int flyBool = 0;       // parameter ids of "Fly" and "Grounded"
  int groundedBool = 0;
  bool fly = false;
  bool flybtn = false;   // toggle pending
  bool goupcheck = false;  // lift running
  engine::Ref<engine::AudioSource> audio;  // the "MainCamera" object's source
  float flyDrag = 10;    // body drag while flying

  void onCreate() override;
  void onStart() override;
  void update() override;
  void LocalFixedUpdate() override;

  void FlyManagement(float horizontal, float vertical);
  engine::Vec3 Rotating(float horizontal, float vertical);

  void flybtndown();
  void flybtnup();
  void goingupstop() { goupcheck = false; }

 private:
  void silenceAudio();
  Stamina_Controls* stamina() const;
  float groundDrag_ = 0;
};

class Stamina_Controls : public engine::Component {
  IH_COMPONENT(Stamina_Controls)
 public:
  engine::Ref<engine::ui::Image> player_stamina;  // the gauge; its fill is the stamina
  engine::Ref<engine::GameObject> staminatext;    // shown when stamina runs out
  bool change_staminarate = true;                 // true refills, false drains
  engine::Ref<engine::anim::Animator> anim;

  void onStart() override;
  void update() override;

  void set_stamina_order(bool refill) { change_staminarate = refill; }
  bool get_staminarate() const { return change_staminarate; }
  void endstaminadecreasing_effects();
  void off_staminatext();
  void falseflyanim();
};

}  // namespace game::hero
