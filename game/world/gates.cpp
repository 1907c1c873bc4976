/*
 * Swings a gate open over time and shows or hides the hammer through delayed calls. A contact with
 * the gate schedules the showing; a toucher tagged "opengate" also starts the tween on the same
 * object and schedules the hiding. The tween runs once: Play records the starting rotation, update
 * advances it frame by frame, and the finished flag blocks another run.
 */
#include "game/world/gates.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace game::world {

// ---- RotationTween ----

void RotationTween::describe(engine::TypeBuilder<RotationTween>& t) {
  t.field("openEulerAngles", &RotationTween::openEulerAngles)
      .field("duration", &RotationTween::duration)
      .field("playOnStart", &RotationTween::playOnStart)
      .op("Play", &RotationTween::Play);
}

void RotationTween::onStart() {
  if (playOnStart) Play();
}

void RotationTween::Play() {
  // Repeated contacts during or after the swing end here, so from_ keeps the closed pose.
  if (playing_ || finished_) return;
  from_ = transform().localRotation();
  elapsed_ = 0;
  playing_ = true;
  if (auto* source = object().getComponent<engine::AudioSource>()) source->play();
}

void RotationTween::update() {
  if (!playing_) return;
  elapsed_ += world().time().deltaTime();
  // A zero or negative duration gives u = 1: the first update lands on the open pose without a
  // division by zero.
  const float u = duration > 0 ? std::clamp(elapsed_ / duration, 0.f, 1.f) : 1.f;
  // Smoothstep: u = 0.25 gives 0.0625 * 2.5 = 0.156, a slow start mirrored at the end.
  const float eased = u * u * (3 - 2 * u);
  transform().setLocalRotation(glm::slerp(from_, engine::quatFromEuler(openEulerAngles), eased));
  if (u >= 1) {
    playing_ = false;
    finished_ = true;
  }
}

// ---- PickHammer ----

void PickHammer::describe(engine::TypeBuilder<PickHammer>& t) {
  t.field("Hammer", &PickHammer::Hammer).op("hammeron", &PickHammer::hammeron).op("hammeroff", &PickHammer::hammeroff);
}

void PickHammer::onContactEnter(const engine::Contact& contact) {
  engine::GameObject& other = contact.otherObject();
  invoke("hammeron", kDelay);
  engine::logLine(other.name(), "    ", other.tag());
  if (!other.compareTag("opengate")) return;
  if (auto* tween = object().getComponent<RotationTween>()) tween->Play();
  invoke("hammeroff", kDelay);
  engine::logLine("OPENgATEs");
}

void PickHammer::hammeron() {
  if (engine::GameObject* h = Hammer.get()) h->setActive(true);
}

void PickHammer::hammeroff() {
  if (engine::GameObject* h = Hammer.get()) h->setActive(false);
}

}  // namespace game::world
