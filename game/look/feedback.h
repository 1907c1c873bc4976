#pragma once
// Feedback for blows: the struck body flashes, strong blows throw sparks and shake the
// camera, heavy things (giant footsteps, blasts) shake it harder and raise dust, the
// screen's edges redden when the hero's life runs low and the picture cools while the
// game runs slowed.
#include <cstddef>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/draw2d.h"

namespace game::look {

// On a character's root. `Flash` whitens every mesh under it for a moment; `Blow` is a
// hit of some strength: a flash, and from `strongBlow` on sparks at the body and a
// camera shake that grows with the strength. Flashes run on unscaled time so a
// slow-motion blow still blinks.
class HitFlash : public engine::Component {
  IH_COMPONENT(HitFlash)
 public:
  float duration = 0.12f;
  float brightness = 0.7f;          // light added at the flash's start, 0..1
  float strongBlow = 10;            // strengths from here on spark and shake
  engine::Ref<engine::GameObject> sparks;   // a ParticleSystem burst at the body; empty:
                                            // the camera shake's `sparks`
  float shakePerStrength = 0.02f;   // camera shake (0..1) per point of a strong blow

  void Flash();
  void Blow(float strength);

  void update() override;

 private:
  void light(float amount);
  float amount() const;  // the glow now
  void show();           // lit now, or before the next picture
  float left_ = 0;
  bool waiting_ = false;
};

// On the camera. `Shake` adds to a trauma level (0..1) that decays; the camera's view
// is offset by a jitter that grows with the trauma's square, so small knocks stay small.
// thumpAt is a heavy event somewhere (a giant's footfall, a blast): a shake that fades
// with distance from the camera, and a puff of `dust` at the spot.
class CameraShake : public engine::Component {
  IH_COMPONENT(CameraShake)
 public:
  float maxOffset = 0.35f;   // metres at full trauma
  float maxRoll = 2.5f;      // degrees at full trauma
  float decay = 1.6f;        // trauma lost per second (unscaled)
  float frequency = 22;      // jitter, per second
  float reach = 40;          // Thump: no shake from this far away
  engine::Ref<engine::GameObject> dust;    // optional: a ParticleSystem burst at a thump
  engine::Ref<engine::GameObject> sparks;  // optional: the scene's sparks for HitFlash

  float blastStrength = 0.9f;  // Thump's strength next to the camera

  void Shake(float strength);
  // A blast at `at`'s place (by name, for code that cannot see this header).
  void Thump(engine::GameObject* at);
  void thump(engine::Vec3 where, float strength);
  // The drawing camera's shake, if it has one: thump it.
  static void thumpAt(engine::World& world, engine::Vec3 where, float strength);

  float trauma() const { return trauma_; }

  void update() override;
  void onDisable() override;

 private:
  float trauma_ = 0;
  float time_ = 0;
};

// On a body whose feet shake the ground (the giant forms, beside their Figure): each
// time a foot comes down, the camera shakes and dust rises at the foot.
class Footfalls : public engine::Component {
  IH_COMPONENT(Footfalls)
 public:
  float strength = 0.35f;  // trauma of a footfall next to the camera
  float lift = 0.12f;      // metres a foot must rise above its lowest before it counts again

  void lateUpdate() override;

 private:
  float low_[2] = {1e9f, 1e9f};
  bool raised_[2] = {false, false};
};

// On the HUD's canvas (or any object of the mission scene). Draws over the picture:
// a red vignette while the hero's life is at or under `lowLife` (pulsing faster the
// lower it gets), a brief red flash for `Hurt`, and a cool tint while the game runs
// slowed (time scale above 0 and under 1).
class ScreenEffects : public engine::Component {
  IH_COMPONENT(ScreenEffects)
 public:
  engine::Ref<engine::GameObject> lifeGauge;  // optional: an Image whose fill is the hero's life
  float lowLife = 0.3f;
  engine::Color damageColor{0.75f, 0.02f, 0.02f, 1};
  engine::Color slowColor{0.3f, 0.5f, 1, 1};
  float slowTint = 0.16f;             // tint's strength at time scale 0.3 and under

  // The hero's life as a fraction, for scenes without a gauge.
  void SetLife(float fraction);
  void Hurt();

  float life() const;
  void onGui() override;
  void onDestroy() override;

 private:
  float life_ = 1;
  float lastLife_ = -1;  // the life seen last frame: a drop is a hurt
  float hurt_ = 0;
  engine::TextureId vignette_;
};

}  // namespace game::look
