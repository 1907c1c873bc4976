/*
 * Turns hits, heavy impacts, lost life and slowed time into mesh glow, camera jitter, particles
 * and screen overlays. A blow starts a countdown that fades the glow; a strong one also bursts
 * sparks and thumps the current camera's shake, which footfalls reach through the same static
 * call. The shake gathers as trauma on the camera, decays each update and is written to the view
 * offset and roll. The overlays stand apart and draw from the life fraction and the time scale.
 * The fades run on unscaled time, so slow motion does not stretch them.
 */
#include "game/look/feedback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/figure.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"
#include "engine/ui/components.h"

namespace game::look {

using engine::Vec3;

namespace {

// Every mesh renderer under `o`, the object's own included.
template <class F>
void forEachRenderer(engine::GameObject& o, F&& f) {
  for (const auto& c : o.components())
    if (auto* r = dynamic_cast<engine::MeshRenderer*>(c.get())) f(*r);
  for (auto* c : o.children()) forEachRenderer(*c, f);
}

// Smooth noise in -1..1 from a few incommensurate sines: no allocation, no state.
float wobble(float t, float seed) {
  return (std::sin(t * 1.0f + seed) * 0.5f + std::sin(t * 2.3f + seed * 1.7f) * 0.3f +
          std::sin(t * 4.1f + seed * 2.9f) * 0.2f);
}

// Moves the emitter itself to the spot before emitting, so one scene object can serve many blows.
// A null object or one without a ParticleSystem is skipped.
void burst(engine::GameObject* o, Vec3 where, int count) {
  if (!o) return;
  auto* ps = o->getComponent<engine::ParticleSystem>();
  if (!ps) return;
  o->transform().setPosition(where);
  ps->emit(count);
}

}  // namespace

// ---- HitFlash ----

void HitFlash::describe(engine::TypeBuilder<HitFlash>& t) {
  t.field("duration", &HitFlash::duration)
      .field("brightness", &HitFlash::brightness)
      .field("strongBlow", &HitFlash::strongBlow)
      .field("sparks", &HitFlash::sparks)
      .field("shakePerStrength", &HitFlash::shakePerStrength)
      .op("Flash", &HitFlash::Flash)
      .op("Blow", &HitFlash::Blow);
}

void HitFlash::light(float amount) {
  forEachRenderer(object(), [&](engine::MeshRenderer& r) { r.flash = amount; });
}

// Falls linearly with the time left: at the defaults, 0.06 s of 0.12 s left gives 0.7 * 0.5 =
// 0.35. The floor on duration matches the one in Flash, so a zero duration does not divide by
// zero.
float HitFlash::amount() const { return left_ > 0 ? brightness * left_ / std::max(duration, 1e-3f) : 0.f; }

// Only pictures read the glow: while none is drawn, the body is lit once before the next
// (lighting walks every renderer of the body).
void HitFlash::show() {
  world().forPictures(*this, waiting_, [](engine::Component& c) {
    auto& f = static_cast<HitFlash&>(c);
    f.light(f.amount());
  });
}

void HitFlash::Flash() {
  left_ = std::max(duration, 1e-3f);
  show();
}

void HitFlash::Blow(float strength) {
  Flash();
  if (strength < strongBlow) return;
  // Sparks where a blow lands on a standing body: chest height, toward the camera.
  Vec3 at = transform().position() + Vec3(0, 1.2f, 0);
  if (auto* cam = engine::Camera::current(world())) {
    Vec3 toCam = cam->transform().position() - at;
    // Levelled so the sparks stay at chest height; with the camera straight above there is no
    // direction to normalize and they stay on the body's axis.
    toCam.y = 0;
    if (glm::length(toCam) > 1e-3f) at += glm::normalize(toCam) * 0.3f;
  }
  engine::GameObject* spray = sparks.get();
  if (!spray)
    if (auto* cam = engine::Camera::current(world()))
      if (auto* shake = cam->object().getComponent<CameraShake>()) spray = shake->sparks.get();
  // At the defaults a blow of 10 throws 18 sparks and thumps with 0.2; from 50 on the thump stays
  // at 1. The thump also raises the camera's dust at the same spot.
  burst(spray, at, 14 + int(strength * 0.4f));
  CameraShake::thumpAt(world(), at, std::min(strength * shakePerStrength, 1.f));
}

void HitFlash::update() {
  if (left_ <= 0) return;
  left_ -= world().time().unscaledDeltaTime();
  // Also runs on the frame that takes left_ to zero or below, where amount() is 0: that last call
  // clears the glow from the meshes.
  show();
}

// ---- CameraShake ----

void CameraShake::describe(engine::TypeBuilder<CameraShake>& t) {
  t.field("maxOffset", &CameraShake::maxOffset)
      .field("maxRoll", &CameraShake::maxRoll)
      .field("decay", &CameraShake::decay)
      .field("frequency", &CameraShake::frequency)
      .field("reach", &CameraShake::reach)
      .field("dust", &CameraShake::dust)
      .field("sparks", &CameraShake::sparks)
      .field("blastStrength", &CameraShake::blastStrength)
      .op("Shake", &CameraShake::Shake)
      .op("Thump", &CameraShake::Thump);
}

// Blows add up but never past 1, and a negative strength cannot calm a running shake.
void CameraShake::Shake(float strength) { trauma_ = std::clamp(trauma_ + std::max(strength, 0.f), 0.f, 1.f); }

void CameraShake::Thump(engine::GameObject* at) {
  if (at) thump(at->transform().position(), blastStrength);
}

void CameraShake::thump(Vec3 where, float strength) {
  float d = glm::length(where - transform().position());
  // Linear fade: with reach 40, a thump of 0.5 from 10 m away adds 0.5 * 0.75 = 0.375 trauma. The
  // dust count uses the unfaded strength, 11 particles here.
  float fade = 1 - std::clamp(d / std::max(reach, 1e-3f), 0.f, 1.f);
  Shake(strength * fade);
  burst(dust.get(), where, 6 + int(strength * 10));
}

void CameraShake::thumpAt(engine::World& world, Vec3 where, float strength) {
  if (auto* cam = engine::Camera::current(world))
    if (auto* shake = cam->object().getComponent<CameraShake>()) shake->thump(where, strength);
}

void CameraShake::update() {
  auto* cam = object().getComponent<engine::Camera>();
  if (!cam) return;
  const float dt = world().time().unscaledDeltaTime();
  trauma_ = std::max(trauma_ - decay * dt, 0.f);
  time_ += dt * frequency;
  // Squared, so half trauma gives a quarter of the jitter: at most 0.0875 m and 0.625 degrees at
  // the defaults. The view is overwritten rather than added to, so it returns to exactly zero once
  // the trauma is spent.
  const float k = trauma_ * trauma_;
  cam->viewOffset = Vec3(wobble(time_, 1.3f), wobble(time_, 4.7f), 0) * (maxOffset * k);
  cam->viewRoll = wobble(time_, 8.1f) * maxRoll * k;
}

// With update no longer running, the last jitter would stay in the view, so it is cleared here.
void CameraShake::onDisable() {
  trauma_ = 0;
  if (auto* cam = object().getComponent<engine::Camera>()) {
    cam->viewOffset = Vec3(0);
    cam->viewRoll = 0;
  }
}

// ---- Footfalls ----

void Footfalls::describe(engine::TypeBuilder<Footfalls>& t) {
  t.field("strength", &Footfalls::strength).field("lift", &Footfalls::lift);
}

void Footfalls::lateUpdate() {
  auto* figure = object().getComponent<engine::anim::Figure>();
  if (!figure || !figure->built() || world().time().deltaTime() <= 0) return;
  const engine::anim::Joint feet[2] = {engine::anim::Joint::FootL, engine::anim::Joint::FootR};
  const float ground = transform().position().y;
  for (int i = 0; i < 2; ++i) {
    engine::Transform* foot = figure->joint(feet[i]);
    if (!foot) continue;
    Vec3 p = foot->position();
    float h = p.y - ground;
    // The lowest height seen so far, relative to the root, so climbing does not count as a lift.
    // The huge starting value makes the first frame set it without a footfall.
    low_[i] = std::min(low_[i], h);
    if (h > low_[i] + lift) raised_[i] = true;
    // Two thresholds keep a foot hovering near one height from firing repeatedly: with lift 0.12
    // it must rise more than 0.12 m above its lowest, then come back within 0.036 m.
    if (raised_[i] && h <= low_[i] + lift * 0.3f) {
      raised_[i] = false;
      CameraShake::thumpAt(world(), Vec3(p.x, ground, p.z), strength);
    }
  }
}

// ---- ScreenEffects ----

void ScreenEffects::describe(engine::TypeBuilder<ScreenEffects>& t) {
  t.field("lifeGauge", &ScreenEffects::lifeGauge)
      .field("lowLife", &ScreenEffects::lowLife)
      .field("damageColor", &ScreenEffects::damageColor)
      .field("slowColor", &ScreenEffects::slowColor)
      .field("slowTint", &ScreenEffects::slowTint)
      .op("SetLife", &ScreenEffects::SetLife)
      .op("Hurt", &ScreenEffects::Hurt);
}

void ScreenEffects::SetLife(float fraction) { life_ = std::clamp(fraction, 0.f, 1.f); }

void ScreenEffects::Hurt() { hurt_ = 1; }

// A gauge with an Image wins over the value from SetLife.
float ScreenEffects::life() const {
  if (engine::GameObject* g = lifeGauge.get())
    if (auto* img = g->getComponent<engine::ui::Image>()) return img->fillAmount();
  return life_;
}

void ScreenEffects::onGui() {
  auto* d2 = world().service<engine::Draw2D>();
  if (!d2) return;
  if (!vignette_) {
    // Made at the first frame, not the first blow: a frame in play allocates nothing.
    // Alpha rising from clear in the middle to full at the corners.
    const int n = 64;
    std::vector<uint8_t> px(size_t(n) * n * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float u = (x + 0.5f) / n * 2 - 1, v = (y + 0.5f) / n * 2 - 1;
        // Clear out to 0.66 of the half-size from the centre, and about a third opaque at the
        // middle of each edge.
        float r = std::sqrt(u * u + v * v) / 1.2f;
        float a = std::clamp((r - 0.55f) / 0.45f, 0.f, 1.f);
        uint8_t* p = px.data() + (size_t(y) * n + size_t(x)) * 4;
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(a * a * 255);
      }
    vignette_ = d2->createTexture(n, n, px.data(), true);
  }
  const float dt = world().time().unscaledDeltaTime();
  hurt_ = std::max(hurt_ - dt * 3, 0.f);
  const engine::Vec2 screen = d2->screenSize();
  const float scale = world().time().timeScale();
  // A stopped game (scale 0) gets no tint; at scale 0.65 it is half of slowTint.
  if (scale > 0 && scale < 0.999f && slowTint > 0) {
    float k = slowTint * std::clamp((1 - scale) / 0.7f, 0.f, 1.f);
    engine::Color c = slowColor;
    c.a = k;
    d2->quad({0, 0}, screen, {0, 0}, {1, 1}, c);
  }
  const float l = life();
  // The negative start value keeps the first frame from counting as a hurt. The small margin
  // ignores rounding noise, and healing only moves the reference up.
  if (lastLife_ >= 0 && l < lastLife_ - 1e-4f) Hurt();
  lastLife_ = l;
  float edge = hurt_ * 0.6f;
  if (l <= lowLife && l > 0) {
    float depth = 1 - l / std::max(lowLife, 1e-3f);  // 0 at the threshold, 1 near death
    float beat = 0.5f + 0.5f * std::sin(float(world().time().unscaledTime()) * (4 + depth * 6));
    // With lowLife 0.3 and life 0.15, depth is 0.5 and the edge pulses between 0.525 and 0.675.
    // Taking the larger value keeps a fresh hurt from dimming the pulse; at zero life only the
    // hurt flash remains.
    edge = std::max(edge, 0.35f + 0.35f * depth + 0.15f * beat);
  }
  if (edge <= 0) return;
  engine::Color c = damageColor;
  c.a = std::clamp(edge, 0.f, 1.f);
  d2->quad({0, 0}, screen, {0, 0}, {1, 1}, c, vignette_);
}

void ScreenEffects::onDestroy() {
  if (!vignette_) return;
  if (auto* d2 = world().service<engine::Draw2D>()) d2->destroyTexture(vignette_);
  vignette_ = {};
}

}  // namespace game::look
