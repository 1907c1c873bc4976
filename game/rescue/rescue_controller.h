#pragma once
// The rescue controller: the scripted rescue scenes of the mission scene and their
// countdown. It sits on the object tagged "GameController"; what each operation does is
// chosen by GlobalScripts::CurrLevelIndex at the moment it runs:
//
//   index 0  B_FreeFall    intro film of a fall, ends with the hero carrying the caught
//                          person; every destination then wins
//   index 1  Firerescue    spray the fire three times and finish it, then four
//                          destinations: pick-up, drop-off, second pick-up, success
//   index 2  Level1        intro shows the pick-up place; destination 1 plays the
//   index 3  Hangwithwall  pick-up ("boyanim" / "hanganim"), destination 2 wins
//   index 4  FreeFall      intro only: a fall in slow motion, the hero free to move
//   index 6  LayonGround   intro shows the pick-up place; showpickingscene picks up
//
// Destinations are DestinationPicker markers calling updatecontroles; the guide arrow
// is pointed at the next place to go; the follow camera (SmoothCamera) films the
// scenes. Scene buttons and triggers call intial_timesetting, starton_failtime and
// startsprayanim. Steps that name an element an array does not have skip it with one
// log line and go on.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/sequence.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"

namespace game::rescue {

using Content = std::vector<engine::Ref<engine::GameObject>>;

class RescueController : public engine::Component {
  IH_COMPONENT(RescueController)
 public:
  engine::Ref<engine::GameObject> UIcanvas;      // the in-play controls, hidden during scenes
  engine::Ref<engine::GameObject> SmoothCamera;  // carries the SmoothFollow
  engine::Ref<engine::GameObject> Player;        // the hero
  engine::Ref<engine::GameObject> Arrow;         // carries the TargetPod
  engine::Ref<engine::GameObject> personmsg;     // "person safe" message, 5 s
  engine::Ref<engine::ui::Text> timecountdown;
  engine::Ref<engine::ui::Joystick> sj;
  Content Level1;        // index 2 (element 6 also ends the index-0 intro)
  Content LayonGround;   // index 6
  Content Hangwithwall;  // index 3
  Content Firerescue;    // index 1
  Content FreeFall;      // index 4
  Content B_FreeFall;    // index 0
  int destinpickercount = 0;
  int totalfirecount = 0;
  float time = 0;
  bool timecheck = false;
  bool isfire = true;

  void onStart() override;
  void update() override;  // the countdown

  void intial_timesetting();  // 80 s at indices 1 to 3
  void starton_failtime();    // 10 s at any index
  void startsprayanim();
  void sprayagain();
  void updatecontroles();
  void shownextobjs();
  void off_firemsg();
  void off_personmsg();

  engine::Sequence showscene();
  engine::Sequence showpickingscene();
  engine::Sequence showpickingscene1();

 private:
  engine::Sequence introFall();    // index 0, after its first step
  engine::Sequence introFreeFall();  // index 4, after its wait
  engine::Sequence pickUp(Content& a, bool hang);  // indices 2 and 3
  engine::Sequence pickUpFromFire(bool second);    // index 1
  engine::Sequence pickUpFromGround();             // index 6

  // The element, or nullptr with one log line when the array is too short or the
  // element is unset.
  engine::GameObject* at(const Content& a, int i);
  void show(const Content& a, int i) { setShown(a, i, true); }
  void hide(const Content& a, int i) { setShown(a, i, false); }
  void setShown(const Content& a, int i, bool on);
  void cameraOn(engine::GameObject* t, float distance, float height);
  void cameraOn(engine::GameObject* t, float distance, float height, float heightDamp, float rotationDamp);
  void hideCamera();
  void pointArrow(engine::GameObject* t);
  void trigger(engine::GameObject* o, const char* name);
  void heroCarries(bool on);
  void heroTrigger(const char* name);
  void showHero(bool on);
  void lockInput(bool on);
  void resetJoystick();
  void showControls(bool on);
  void timeScale(float v);
  const char* nameOf(const Content& a) const;
  void showTime();
  int shownSeconds_ = -1;
};

}  // namespace game::rescue
