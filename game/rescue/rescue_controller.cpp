/*
 * Plays the rescues as timed sequences that switch numbered scene objects on and off, film them,
 * change the time scale, and take the controls away and give them back. onStart launches
 * showscene, which picks an intro by level index; after that updatecontroles counts arrivals in
 * destinpickercount and starts a pick-up or reports success. The countdown runs beside the
 * sequences in update and reports failure. Elements are addressed by fixed position in the Content
 * arrays, so reordering an array in the scene changes what these steps act on.
 */
#include "game/rescue/rescue_controller.h"

#include <cstdio>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/hero/behaviour_manager.h"
#include "game/mission/game_manager.h"
#include "game/mission/target_pod.h"
#include "game/rescue/follow_camera.h"
#include "game/rescue/markers.h"
#include "game/state/global_scripts.h"

namespace game::rescue {
using namespace engine;

void RescueController::describe(TypeBuilder<RescueController>& t) {
  // The strings given to startSequence and invoke further down repeat op names from this list, so
  // a renamed operation has to change in both places.
  t.field("UIcanvas", &RescueController::UIcanvas)
      .field("SmoothCamera", &RescueController::SmoothCamera)
      .field("Player", &RescueController::Player)
      .field("Arrow", &RescueController::Arrow)
      .field("personmsg", &RescueController::personmsg)
      .field("timecountdown", &RescueController::timecountdown)
      .field("sj", &RescueController::sj)
      .field("Level1", &RescueController::Level1)
      .field("LayonGround", &RescueController::LayonGround)
      .field("Hangwithwall", &RescueController::Hangwithwall)
      .field("Firerescue", &RescueController::Firerescue)
      .field("FreeFall", &RescueController::FreeFall)
      .field("B_FreeFall", &RescueController::B_FreeFall)
      .field("destinpickercount", &RescueController::destinpickercount)
      .field("totalfirecount", &RescueController::totalfirecount)
      .field("time", &RescueController::time)
      .field("timecheck", &RescueController::timecheck)
      .field("isfire", &RescueController::isfire)
      .op("intial_timesetting", &RescueController::intial_timesetting)
      .op("starton_failtime", &RescueController::starton_failtime)
      .op("startsprayanim", &RescueController::startsprayanim)
      .op("sprayagain", &RescueController::sprayagain)
      .op("updatecontroles", &RescueController::updatecontroles)
      .op("shownextobjs", &RescueController::shownextobjs)
      .op("off_firemsg", &RescueController::off_firemsg)
      .op("off_personmsg", &RescueController::off_personmsg)
      .op("showscene", &RescueController::showscene)
      .op("showpickingscene", &RescueController::showpickingscene)
      .op("showpickingscene1", &RescueController::showpickingscene1);
}

namespace {
int levelIndex() { return GlobalScripts::CurrLevelIndex; }
GameManager_ZI3* manager() { return GameManager_ZI3::get(); }
}  // namespace

// ---- helpers ------------------------------------------------------------------------

const char* RescueController::nameOf(const Content& a) const {
  // Compares addresses, not contents, so it works only on this object's own arrays; a copy would
  // fall through to "B_FreeFall" and mislabel the log line.
  if (&a == &Level1) return "Level1";
  if (&a == &LayonGround) return "LayonGround";
  if (&a == &Hangwithwall) return "Hangwithwall";
  if (&a == &Firerescue) return "Firerescue";
  if (&a == &FreeFall) return "FreeFall";
  return "B_FreeFall";
}

GameObject* RescueController::at(const Content& a, int i) {
  if (i < 0 || size_t(i) >= a.size()) {
    logLine("RescueController: ", nameOf(a), " has no element ", i, ", skipped");
    return nullptr;
  }
  GameObject* o = a[size_t(i)].get();
  if (!o) logLine("RescueController: ", nameOf(a), "[", i, "] is not set, skipped");
  return o;
}

void RescueController::setShown(const Content& a, int i, bool on) {
  if (GameObject* o = at(a, i)) o->setActive(on);
}

void RescueController::cameraOn(GameObject* t, float distance, float height) {
  GameObject* cam = SmoothCamera.get();
  if (!cam) return;
  // Switched on before the target is checked: with a missing element the camera still comes on,
  // but it is given no new target, distance or height.
  cam->setActive(true);
  if (!t) return;
  if (auto* follow = cam->getComponent<SmoothFollow>()) follow->CameraSwitch(t, distance, height);
}

void RescueController::cameraOn(GameObject* t, float distance, float height, float heightDamp, float rotationDamp) {
  GameObject* cam = SmoothCamera.get();
  if (!cam) return;
  cam->setActive(true);
  if (!t) return;
  if (auto* follow = cam->getComponent<SmoothFollow>())
    follow->CameraSwitch_damp(t, distance, height, heightDamp, rotationDamp);
}

void RescueController::hideCamera() {
  if (GameObject* cam = SmoothCamera.get()) cam->setActive(false);
}

void RescueController::pointArrow(GameObject* t) {
  // A missing element leaves the arrow on whatever it pointed at before.
  if (!t) return;
  if (GameObject* a = Arrow.get())
    if (auto* pod = a->getComponent<TargetPod>()) pod->setarowtarget(t);
}

void RescueController::trigger(GameObject* o, const char* name) {
  if (!o) return;
  if (auto* anim = o->getComponent<anim::Animator>()) anim->setTrigger(name);
}

void RescueController::heroTrigger(const char* name) { trigger(Player.get(), name); }

void RescueController::heroCarries(bool on) {
  if (GameObject* p = Player.get())
    if (auto* anim = p->getComponent<anim::Animator>()) anim->setBool("carrystate", on);
}

void RescueController::showHero(bool on) {
  if (GameObject* p = Player.get()) p->setActive(on);
}

void RescueController::lockInput(bool on) {
  if (GameObject* p = Player.get())
    if (auto* hero = p->getComponent<hero::BasicBehaviour>()) hero->offjoystickinput = on;
}

void RescueController::resetJoystick() {
  if (ui::Joystick* stick = sj.get()) stick->Joystickintialposition();
}

void RescueController::showControls(bool on) {
  if (GameObject* ui = UIcanvas.get()) ui->setActive(on);
}

void RescueController::timeScale(float v) { world().time().setTimeScale(v); }

// ---- countdown ------------------------------------------------------------------------

void RescueController::onStart() {
  destinpickercount = 0;
  hideCamera();
  startSequence("showscene");
  totalfirecount = 0;
  time = 0;
  timecheck = false;
  isfire = true;
}

// Touches the label only when the whole second changes. From 80 s, a first frame of 0.02 s leaves
// 79.98 and writes "79s"; the following frames return early until the value drops below 79.
void RescueController::showTime() {
  int whole = int(time);  // truncated toward zero: 0.4 s left reads "0s"
  if (whole == shownSeconds_) return;
  shownSeconds_ = whole;
  // An int takes at most 11 characters with its sign, so the "s" and the terminator bring the need
  // to 13 of these 16 bytes.
  char label[16];
  std::snprintf(label, sizeof label, "%ds", whole);
  if (ui::Text* t = timecountdown.get()) t->setText(label);
}

void RescueController::update() {
  if (!timecheck) return;
  time -= world().time().deltaTime();
  showTime();
  if (time <= 0) {
    timecheck = false;  // cleared first, so the countdown fails the mission once
    if (auto* gm = manager()) gm->OnFail();
  }
}

void RescueController::intial_timesetting() {
  int i = levelIndex();
  // At other indices the call returns without touching a countdown that may already be running.
  if (i < 1 || i > 3) return;
  time = 80;
  timecheck = true;
}

void RescueController::starton_failtime() {
  // Replaces whatever time is left, in either direction: 60 s drops to 10, and 4 s rises to 10.
  time = 10;
  timecheck = true;
}

// ---- spray and destinations -------------------------------------------------------------

void RescueController::startsprayanim() {
  // Two gates: the static Firecheck, which this class only reads, and isfire, which is false from
  // an accepted spray until sprayagain runs 5 s later. A press during that pause is dropped, not
  // queued.
  if (!Firechecker::Firecheck || !isfire) return;
  // Accepted presses one to three raise the count from 0 to 3, so this branch is first taken on
  // the fourth, after the third spray's pause has ended.
  if (totalfirecount == 3) {
    // The fire is out. Nothing is counted, so every further press repeats this.
    hide(Firerescue, 4);
    show(Firerescue, 10);
    pointArrow(at(Firerescue, 10));
    for (int i = 0; i <= 3; ++i)
      if (GameObject* person = at(Firerescue, i))
        if (auto* anim = person->getComponent<anim::Animator>()) {
          anim->setBool("Idle", false);
          anim->setBool("staticidle", true);
        }
    heroCarries(true);
    hide(Firerescue, 0);
    hide(Firerescue, 1);
    // Elements 14 and 15 stay on until shownextobjs hides them at the drop-off.
    show(Firerescue, 14);
    show(Firerescue, 15);
    show(Firerescue, 16);
    // Elements 11 and 18 were switched on by pickUpFromFire after the first pick-up; the finished
    // fire retires them.
    hide(Firerescue, 11);
    hide(Firerescue, 18);
    return;
  }
  isfire = false;
  heroTrigger("Paint");
  show(Firerescue, 13);
  show(Firerescue, 12);
  // One delayed call ends the spray: it hides elements 12 and 13 and lifts the isfire lock
  // together, so the effect and the pause cannot drift apart.
  invoke("sprayagain", 5);
  ++totalfirecount;
}

void RescueController::sprayagain() {
  isfire = true;
  hide(Firerescue, 13);
  hide(Firerescue, 12);
}

// Runs on each arrival at a destination. The countdown stops at every index; at an index without a
// branch below, such as 4 or 6, that is all that happens.
void RescueController::updatecontroles() {
  timecheck = false;
  // Forgets the last second shown, because the label is blanked next. If the countdown stopped at
  // 9 and starton_failtime then set 10, the first frame would again give 9, and without this reset
  // the label would stay empty until 8.
  shownSeconds_ = -1;
  if (ui::Text* t = timecountdown.get()) t->setText("");
  const int i = levelIndex();
  if (i == 2 || i == 3) {
    // Both tests read the count before it is raised, so one arrival takes one branch at most: the
    // first starts the pick-up, the second wins, later ones only count.
    if (destinpickercount == 0) startSequence("showpickingscene");
    if (destinpickercount == 1)
      if (auto* gm = manager()) gm->OnSuccess();
    ++destinpickercount;
  } else if (i == 1) {
    // The count holds the arrivals before this one: 0 first pick-up, 1 drop-off, 2 second pick-up,
    // 3 success. A fifth arrival finds 4 and does nothing.
    switch (destinpickercount) {
      case 0: startSequence("showpickingscene"); break;
      case 1: shownextobjs(); break;
      case 2: startSequence("showpickingscene1"); break;
      case 3:
        if (auto* gm = manager()) gm->OnSuccess();
        break;
      default: break;
    }
    ++destinpickercount;
  } else if (i == 0) {
    if (auto* gm = manager()) gm->OnSuccess();
  }
}

void RescueController::shownextobjs() {
  hide(Firerescue, 15);
  hide(Firerescue, 14);
  show(Firerescue, 5);
  pointArrow(at(Firerescue, 5));
  // Ends the carrying state that the finishing press in startsprayanim began; the second pick-up
  // sets it again.
  heroCarries(false);
  if (GameObject* msg = personmsg.get()) msg->setActive(true);
  invoke("off_personmsg", 5);
}

void RescueController::off_firemsg() { hide(Firerescue, 19); }

void RescueController::off_personmsg() {
  if (GameObject* msg = personmsg.get()) msg->setActive(false);
}

// ---- intros -----------------------------------------------------------------------------

Sequence RescueController::showscene() {
  switch (levelIndex()) {
    case 0:
      showControls(false);
      resetJoystick();
      for (int e : {0, 1, 2, 6}) show(B_FreeFall, e);
      hide(B_FreeFall, 7);
      // The fall itself runs as a sequence of its own, so showscene ends here while introFall goes
      // on and later restores the controls hidden above.
      co_await wait(0.1f);
      startSequence(introFall());
      co_return;
    case 1:
    case 2:
    case 3: {
      // Read once and kept across the waits, so the array and the element numbers chosen from it
      // stay matched until the scene ends.
      const int i = levelIndex();
      Content& a = i == 1 ? Firerescue : i == 2 ? Level1 : Hangwithwall;
      if (i == 1) {
        for (int e = 0; e <= 5; ++e) show(a, e);
      } else {
        // pickUp later hides 5 and 8 again, once the person has been collected.
        for (int e : {5, 8, 9}) show(a, e);
      }
      co_await wait(0.5f);
      // Pointed once the first frame is over: the mission's guards show in it, and their
      // guide takes the arrow as they do (in mission 3 it led to a guard 35 m off while
      // the banner cried about the boy).
      pointArrow(at(a, i == 1 ? 5 : 9));
      // The waits add up: the camera comes on 2.5 s after the scene starts and goes off at 6.5 s.
      // Index 6 below keeps the same two times.
      co_await wait(2);
      cameraOn(at(a, i == 1 ? 6 : 0), 10, 5);
      co_await wait(4);
      hideCamera();
      co_return;
    }
    case 4:
      co_await wait(3);
      startSequence(introFreeFall());
      co_return;
    case 6:
      co_await wait(2.5f);
      if (GameObject* cam = SmoothCamera.get()) cam->setActive(true);
      show(LayonGround, 6);
      show(LayonGround, 4);
      pointArrow(at(LayonGround, 6));
      cameraOn(at(LayonGround, 0), 10, 5);
      co_await wait(4);
      hideCamera();
      co_return;
    default:
      co_return;
  }
}

Sequence RescueController::introFall() {
  Content& b = B_FreeFall;
  // The hero stays hidden for the whole film and returns near the end, already in the carrying
  // state.
  showHero(false);
  cameraOn(at(b, 12), 5, 1);
  co_await wait(6);
  if (GameObject* o = at(b, 13)) {
    o->setActive(true);
    o->transform().translate(Vec3(0, 0, 2 * world().time().deltaTime()), Space::Self);
  }
  co_await wait(1);
  show(b, 3);
  hideCamera();
  co_await wait(4.5f);
  hide(b, 13);
  show(b, 15);
  co_await wait(1);
  hide(b, 3);
  show(b, 4);
  show(b, 23);
  co_await wait(5);
  hide(b, 23);
  hide(b, 4);
  hide(b, 15);
  show(b, 5);
  // Element 6 was switched on by showscene. It plays the fall here and is hidden again before the
  // hero appears in its place.
  trigger(at(b, 6), "FreeFall");
  co_await wait(1.5f);
  // From here the scale steps through 0.8, 0.5 and 2 and is set back to 1 near the end. It applies
  // to the whole world, so a new exit from this sequence must restore it too.
  timeScale(0.8f);
  show(b, 20);
  show(b, 19);
  co_await wait(2);
  timeScale(0.5f);
  co_await wait(1.5f);
  hide(b, 7);
  timeScale(2);
  co_await wait(1.8f);
  hide(b, 20);
  hide(b, 6);
  hide(b, 19);
  show(b, 21);
  // No wait follows, so the remaining steps run in one go: the hero is shown, moved to element 22
  // and handed the controls without a frame in between at the old spot.
  showHero(true);
  heroCarries(true);
  show(Level1, 6);
  timeScale(1);
  showControls(true);
  if (GameObject* p = Player.get())
    if (GameObject* spot = at(b, 22)) p->transform().setPositionAndRotation(spot->transform().position(), spot->transform().rotation());
  pointArrow(at(b, 21));
}

Sequence RescueController::introFreeFall() {
  Content& f = FreeFall;
  if (GameObject* cam = SmoothCamera.get()) cam->setActive(true);
  show(f, 0);
  show(f, 2);
  GameObject* faller = at(f, 0);
  if (GameObject* from = at(f, 4); faller && from)
    faller->transform().setPositionAndRotation(from->transform().localPosition(), from->transform().localRotation());
  cameraOn(at(f, 3), 10, 5);
  co_await wait(0.1f);
  // Fired after the short wait, once the faller is shown and placed and the camera has its target.
  trigger(faller, "FreeFall");
  co_await wait(4);
  cameraOn(at(f, 6), 1, 0, 5, 0);
  // Slow motion deepens from 0.4 to 0.1, eases to 0.6 and returns to 1 before the camera moves on
  // to element 7.
  timeScale(0.4f);
  co_await wait(2);
  timeScale(0.1f);
  co_await wait(1);
  timeScale(0.6f);
  co_await wait(4);
  timeScale(1);
  co_await wait(1);
  cameraOn(at(f, 7), 5, 1, 2, 3);
  timeScale(1);
  co_await wait(6);
  timeScale(0.3f);
  co_await wait(1);
  // Same target, distance, height and height damping as the previous shot; only the rotation
  // damping changes, from 3 to 0.
  cameraOn(at(f, 7), 5, 1, 2, 0);
  timeScale(1);
  co_await wait(5);
  timeScale(1);
  hideCamera();
}

// ---- pick-ups ---------------------------------------------------------------------------

Sequence RescueController::showpickingscene() {
  const int i = levelIndex();
  // Index 6 has its own branch, and at an index named in neither the sequence ends without doing
  // anything.
  if (i == 1 || i == 2 || i == 3) {
    showControls(false);
    resetJoystick();
    co_await wait(0.1f);
    if (i == 1) startSequence(pickUpFromFire(false));
    else startSequence(pickUp(i == 2 ? Level1 : Hangwithwall, i == 3));
  } else if (i == 6) {
    cameraOn(at(LayonGround, 1), 10, 5);
    showControls(false);
    resetJoystick();
    // The lock is set here because pickUpFromGround does not set it, only releases it; pickUp and
    // pickUpFromFire do both themselves.
    lockInput(true);
    co_await wait(1);
    startSequence(pickUpFromGround());
  }
}

Sequence RescueController::showpickingscene1() {
  if (levelIndex() != 1) co_return;
  showControls(false);
  resetJoystick();
  co_await wait(0.1f);
  startSequence(pickUpFromFire(true));
}

Sequence RescueController::pickUp(Content& a, bool hang) {
  // Element 3 stands in for the hidden hero and plays the rescue; hang picks the animation and the
  // timing for index 3. The lock is set at slightly different points in the two variants, but no
  // wait lies between them, so the result is the same.
  showHero(false);
  if (hang) lockInput(true);
  show(a, 3);
  trigger(at(a, 3), hang ? "hanganim" : "boyanim");
  cameraOn(at(a, 1), 5, 1);
  if (!hang) lockInput(true);
  // The waits before the swap below add up to 2.4 + 0.4 + 1 = 3.8 s for the hanging rescue and 3.1
  // + 1.3 = 4.4 s for the other. They are matched to the animations, so change them together.
  co_await wait(hang ? 2.4f : 3.1f);
  timeScale(0.2f);
  co_await wait(hang ? 0.4f : 1.3f);
  timeScale(0.7f);
  if (hang) co_await wait(1);
  hide(a, 5);
  show(a, 4);
  showHero(true);
  show(a, 6);
  heroCarries(true);
  co_await wait(1);
  timeScale(1);
  cameraOn(at(a, 2), 10, 5);
  co_await wait(2);
  hide(a, 8);
  hide(a, 3);
  hideCamera();
  show(a, 7);
  pointArrow(at(a, 7));
  // Gives back what was taken: showpickingscene hid the controls, and this sequence locked the
  // input. Leaving either out would strand the player after the scene.
  showControls(true);
  lockInput(false);
  resetJoystick();
}

Sequence RescueController::pickUpFromFire(bool second) {
  Content& f = Firerescue;
  showHero(false);
  show(f, 8);
  trigger(at(f, 8), "Fireanim");
  cameraOn(at(f, 9), 5, 1);
  lockInput(true);
  co_await wait(2.4f);
  timeScale(0.7f);  // and so it stays after the scene
  co_await wait(2.6f);
  hide(f, 8);
  hideCamera();
  showHero(true);
  if (GameObject* p = Player.get())
    if (GameObject* spot = at(f, 7)) p->transform().setPosition(spot->transform().position());
  // After the first pick-up the fire is still to be put out, so a message shows for 5 s and the
  // hero does not carry yet; startsprayanim sets that state.
  if (!second) {
    show(f, 11);
    show(f, 19);
    invoke("off_firemsg", 5);
  }
  // Holds for the first pick-up only; the second points the arrow at element 10 further down, with
  // no wait in between.
  pointArrow(at(f, 7));
  showControls(true);
  lockInput(false);
  resetJoystick();
  if (!second) {
    hide(f, 0);
    hide(f, 1);
    hide(f, 16);
    show(f, 18);
  } else {
    hide(f, 2);
    hide(f, 3);
    show(f, 17);
    show(f, 15);
    show(f, 10);
    pointArrow(at(f, 10));
    heroCarries(true);
  }
}

Sequence RescueController::pickUpFromGround() {
  Content& l = LayonGround;
  if (GameObject* p = Player.get())
    if (GameObject* spot = at(l, 2)) p->transform().setPositionAndRotation(spot->transform().position(), spot->transform().rotation());
  // Unlike the other pick-ups, the hero stays visible and plays the rescue animation itself, which
  // is why it is first placed at element 2.
  heroTrigger("rescue");
  co_await wait(2);
  GameObject* person = at(l, 4);
  // Both elements are looked up before either is tested, so each missing one gets its log line.
  // Without the pair the attachment is skipped and the scene goes on.
  if (GameObject* holder = at(l, 3); person && holder) {
    person->setParent(holder);
    person->transform().setLocalPosition(holder->transform().localPosition());
    person->transform().setLocalRotation(holder->transform().localRotation());
  }
  co_await wait(1);
  // Element 5 replaces the person just attached to the holder, in the same step as the hero's
  // carrying state.
  hide(l, 4);
  show(l, 5);
  heroCarries(true);
  hide(l, 6);
  show(l, 7);
  pointArrow(at(l, 7));
  // Reverses the three things showpickingscene did for index 6: hidden controls, camera on, input
  // locked.
  showControls(true);
  hideCamera();
  lockInput(false);
}

}  // namespace game::rescue
