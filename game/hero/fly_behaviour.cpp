/*
 * Runs a flight mode that is switched on and off, together with the stamina gauge that limits it.
 * A press or an empty gauge only leaves a request in `flybtn`; the next update() turns it into a
 * change of `fly` and asks the manager for control, and only while the manager grants it does
 * LocalFixedUpdate push and turn the body. The two components find each other on the same object:
 * flight sets the gauge's direction through stamina(), and the gauge calls flybtndown() when it
 * runs low. Both calls write `change_staminarate`, so their order matters.
 */
#include "game/hero/fly_behaviour.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "game/hero/gauge.h"
#include "game/hero/orbit_camera.h"

namespace game::hero {

using engine::Quat;
using engine::Vec3;

// ---- FlyBehaviour ----

void FlyBehaviour::describe(engine::TypeBuilder<FlyBehaviour>& t) {
  describeGeneric(t);
  t.field("flySpeed", &FlyBehaviour::flySpeed)
      .field("sprintFactor", &FlyBehaviour::sprintFactor)
      .field("flyMaxVerticalAngle", &FlyBehaviour::flyMaxVerticalAngle)
      .field("flyBool", &FlyBehaviour::flyBool)
      .field("groundedBool", &FlyBehaviour::groundedBool)
      .field("fly", &FlyBehaviour::fly)
      .field("flybtn", &FlyBehaviour::flybtn)
      .field("goupcheck", &FlyBehaviour::goupcheck)
      .field("audio", &FlyBehaviour::audio)
      .field("flyDrag", &FlyBehaviour::flyDrag)
      .op("flybtndown", &FlyBehaviour::flybtndown)
      .op("flybtnup", &FlyBehaviour::flybtnup)
      .op("goingupstop", &FlyBehaviour::goingupstop);
}

void FlyBehaviour::onCreate() {
  GenericBehaviour::onCreate();
  // Read after the base has filled `rbody`, and before the first update(), which overwrites the
  // body's drag every frame. This copy is the only record of the scene's value.
  groundDrag_ = rbody ? rbody->drag : 0;
}

void FlyBehaviour::onStart() {
  goupcheck = false;
  flyBool = engine::anim::Animator::idOf("Fly");
  groundedBool = engine::anim::Animator::idOf("Grounded");
  if (BasicBehaviour* m = behaviourManager.get()) m->SubscribeBehaviour(this);
  engine::GameObject* mainCamera = world().findWithTag("MainCamera");
  audio = mainCamera ? mainCamera->getComponent<engine::AudioSource>() : nullptr;
}

void FlyBehaviour::update() {
  BasicBehaviour* m = behaviourManager.get();
  engine::Rigidbody* body = rbody.get();
  const auto* input = world().service<engine::Input>();
  // The key and the pending request share one branch, so both arriving in the same frame toggle
  // once, not twice. Clearing `flybtn` first makes each request count for a single toggle.
  if ((input && input->buttonDown("Fly")) || flybtn) {
    flybtn = false;
    fly = !fly;
    if (body) body->useGravity = !fly;
    if (!fly) {
      if (ThirdPersonOrbitCam* cam = camScript.get()) cam->ResetTargetOffsets();
      if (m) m->UnregisterBehaviour(behaviourCode);
    } else if (m) {
      m->RegisterBehaviour(behaviourCode);
    }
  }
  // The lift depends on `goupcheck` alone, not on `fly`, and runs until goingupstop() clears the
  // flag.
  if (goupcheck) transform().translate(Vec3(0, world().time().deltaTime(), 0), engine::Space::World);
  // A start the manager refused (another override holds control) ends here.
  fly = fly && m && m->IsCurrentBehaviour(behaviourCode);
  // Written every frame, so a drag set on the body by other code lasts only until the next
  // update().
  if (body) body->drag = fly ? flyDrag : groundDrag_;
  if (engine::anim::Animator* a = anim.get()) {
    // MoveBehaviour reads this parameter before it turns gravity back on, so it is measured in and
    // out of flight.
    a->setBool(groundedBool, IsGrounded());
    a->setBool(flyBool, fly);
  }
}

void FlyBehaviour::LocalFixedUpdate() {
  if (ThirdPersonOrbitCam* cam = camScript.get()) {
    // Repeated each physics step, so flight's framing wins over targets set elsewhere while it is
    // the current behaviour. These are targets only: the camera glides to the offsets in its own
    // lateUpdate.
    cam->SetMaxVerticalAngle(flyMaxVerticalAngle);
    cam->SetYCamOffset(0.5f);
    cam->SetZCamOffset(-3);
  }
  if (const BasicBehaviour* m = behaviourManager.get()) FlyManagement(m->GetH(), m->GetV());
}

// Needs a live manager: it and Rotating() use the pointer unchecked, and LocalFixedUpdate makes
// that check. Full forward input gives a direction of length 1, hence 1 × 4 × 100 = 400 of
// acceleration with the default speed, or 800 while sprinting, whatever the body's mass.
void FlyBehaviour::FlyManagement(float horizontal, float vertical) {
  Vec3 direction = Rotating(horizontal, vertical);
  const BasicBehaviour* m = behaviourManager.get();
  if (fly && rbody)
    rbody->addForce(direction * flySpeed * 100.f * (m->isSprinting() ? sprintFactor : 1.f),
                    engine::ForceMode::Acceleration);
}

Vec3 FlyBehaviour::Rotating(float horizontal, float vertical) {
  BasicBehaviour* m = behaviourManager.get();
  engine::Transform& self = transform();
  Vec3 forward = glm::normalize(self.forward());
  Vec3 side(horizontal, 0.5f * vertical, vertical);
  // An input of 1 turns the body one degree per physics step. `forward` was read before this turn,
  // so the push of this step still uses the old heading.
  if (horizontal != 0) self.rotate(Vec3(0, horizontal, 0), engine::Space::Self);
  Vec3 direction = forward * std::abs(vertical) + side * horizontal;
  ThirdPersonOrbitCam* cam = camScript.get();
  const bool moving = m->IsMoving();
  if (moving && direction != Vec3(0)) {
    if (cam) {
      // Under way, the horizontal stick slowly swings the camera; hovering restores the look axis
      // and a faster rate. The axis name matters in touch mode only, because the camera reads the
      // mouse axes directly otherwise, but the speed applies in both modes.
      cam->Axis_X = "Horizontal";
      cam->horizontalAimingSpeed = 35;
    }
    // Pitched forward when pushed forward, banked against the horizontal input.
    if (fly) self.setLocalEulerAngles(Vec3(-15 * vertical, self.localEulerAngles().y, -15 * horizontal));
    silenceAudio();
    m->SetLastDirection(direction);
  } else if (!moving) {
    if (cam) {
      cam->Axis_X = "Mouse X";
      cam->horizontalAimingSpeed = 400;
    }
    silenceAudio();
    // Hovering: face the camera's full view, pitch included.
    Vec3 view = viewForward();
    if (glm::length2(view) > 1e-12f) {
      Quat target = engine::quatLookRotation(glm::normalize(view));
      // The share of the remaining turn made in one step: a smoothing of 3 with a 0.02 s step
      // gives 0.06. The clamp keeps a large factor from turning past the view.
      float t = engine::clamp01(m->turnSmoothing * world().time().fixedDeltaTime());
      if (engine::Rigidbody* body = rbody.get()) body->moveRotation(glm::slerp(body->rotation(), target, t));
      else self.setRotation(glm::slerp(self.rotation(), target, t));
    }
    m->SetLastDirection(direction);
  }
  return direction;
}

// Called on physics steps of flight, so a sound started on this source meanwhile is soon cut. The
// clip is dropped as well, so it must be assigned again before the source can replay it.
void FlyBehaviour::silenceAudio() {
  if (engine::AudioSource* a = audio.get()) {
    a->loop = false;
    a->clip = {};
    a->stop();
  }
}

Stamina_Controls* FlyBehaviour::stamina() const { return object().getComponent<Stamina_Controls>(); }

void FlyBehaviour::flybtndown() {
  goupcheck = true;
  invoke("goingupstop", 2);
  if (Stamina_Controls* s = stamina()) s->set_stamina_order(false);
  flybtn = true;
}

// Acts only while the gauge drains. After exhaustion it is already refilling, so letting go of the
// button then leaves the toggle requested by exhaustion in place.
void FlyBehaviour::flybtnup() {
  Stamina_Controls* s = stamina();
  if (s && !s->get_staminarate()) {
    s->set_stamina_order(true);
    flybtn = false;
  }
}

// ---- Stamina_Controls ----

void Stamina_Controls::describe(engine::TypeBuilder<Stamina_Controls>& t) {
  t.field("player_stamina", &Stamina_Controls::player_stamina)
      .field("staminatext", &Stamina_Controls::staminatext)
      .field("change_staminarate", &Stamina_Controls::change_staminarate)
      .field("anim", &Stamina_Controls::anim)
      .op("set_stamina_order", &Stamina_Controls::set_stamina_order)
      .op("endstaminadecreasing_effects", &Stamina_Controls::endstaminadecreasing_effects)
      .op("off_staminatext", &Stamina_Controls::off_staminatext)
      .op("falseflyanim", &Stamina_Controls::falseflyanim);
}

void Stamina_Controls::onStart() {
  if (engine::ui::Image* gauge = player_stamina.get()) gauge->setFillAmount(1);
  change_staminarate = true;
  anim = object().getComponent<engine::anim::Animator>();
}

void Stamina_Controls::update() {
  engine::ui::Image* gauge = player_stamina.get();
  if (!gauge) return;
  const float f = gauge->fillAmount();
  if (f < 0 || f > 1) return;
  if (change_staminarate) {
    gauge->setFillAmount(stepGauge(f, 0.03f, world().time()));
  } else {
    gauge->setFillAmount(stepGauge(f, -0.005f, world().time()));
    // Tests the fill as it stands after this frame's step. The call switches the gauge to
    // refilling, so the next frame takes the other branch and exhaustion fires once per drain.
    if (gauge->fillAmount() <= 0.1f) endstaminadecreasing_effects();
  }
}

void Stamina_Controls::endstaminadecreasing_effects() {
  if (engine::GameObject* text = staminatext.get()) text->setActive(true);
  // flybtndown() sets the gauge draining, so the refill has to be ordered after it; swapped, the
  // gauge would go on falling.
  if (auto* fly = object().getComponent<FlyBehaviour>()) fly->flybtndown();
  change_staminarate = true;
  invoke("off_staminatext", 3);
}

void Stamina_Controls::off_staminatext() {
  if (engine::GameObject* text = staminatext.get()) text->setActive(false);
}

// Clears a parameter separate from the "Fly" one that FlyBehaviour writes each frame, so this call
// does not end a flight.
void Stamina_Controls::falseflyanim() {
  if (engine::anim::Animator* a = anim.get()) a->setBool("flymode", false);
}

}  // namespace game::hero
