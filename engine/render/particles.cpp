/*
 * Spawns, moves and retires particles on the CPU from a built-in table of effects. Each emission
 * path ends in spawn, which looks up the current table row through activePreset and adds particles
 * up to a cap. simulate emits first, then ages and moves what is alive and packs out the dead, so
 * a newborn already moves in its first step. colorOf and sizeOf work out the look from age over
 * life when asked, reading the row that activePreset cached, so a valid preset must be resolved
 * before they are called.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/list_slot.h"

namespace engine {
namespace {

// Values follow the member order of ParticlePreset, so a member inserted there shifts the rows
// here. End colours have alpha 0, which lets a particle fade out before it is removed.
const ParticlePreset kPresets[] = {
    {"fire", 45, 0, 0.5f, 1.0f, 1.2f, 2.2f, 0.15f, 0.25f, {0, 1.5f, 0}, 0.6f, 0.55f, 0.15f,
     {1, 0.85f, 0.35f, 0.9f}, {1, 0.42f, 0.08f, 0.7f}, {0.5f, 0.08f, 0.03f, 0}, true},
    {"smoke", 10, 0, 2.0f, 3.5f, 0.6f, 1.2f, 0.25f, 0.3f, {0, 0.3f, 0}, 0.5f, 0.5f, 2.2f,
     {0.3f, 0.3f, 0.3f, 0.55f}, {0.38f, 0.38f, 0.38f, 0.35f}, {0.45f, 0.45f, 0.45f, 0}, false},
    {"sparks", 25, 0, 0.3f, 0.7f, 3.0f, 7.0f, 0.6f, 0.05f, {0, -9.81f, 0}, 0.2f, 0.09f, 0.03f,
     {1, 1, 0.7f, 1}, {1, 0.7f, 0.2f, 1}, {1, 0.3f, 0, 0}, true},
    {"blast", 0, 80, 0.35f, 0.9f, 2.0f, 8.0f, 1.0f, 0.3f, {0, 1.0f, 0}, 2.5f, 0.7f, 2.0f,
     {1, 1, 0.8f, 1}, {1, 0.55f, 0.15f, 0.8f}, {0.25f, 0.1f, 0.05f, 0}, true},
    {"spray", 140, 0, 0.5f, 0.8f, 8.0f, 10.0f, 0.04f, 0.06f, {0, -9.81f, 0}, 0.15f, 0.12f, 0.5f,
     {0.85f, 0.95f, 1, 0.9f}, {0.6f, 0.8f, 1, 0.6f}, {0.8f, 0.9f, 1, 0}, false},
};

constexpr float kCycle = 1.0f;

Color mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

const ParticlePreset* findParticlePreset(const std::string& name) {
  for (const auto& p : kPresets)
    if (name == p.name) return &p;
  return nullptr;
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  t.field("preset", &ParticleSystem::preset)
      .field("playOnEnable", &ParticleSystem::playOnEnable)
      .field("loop", &ParticleSystem::loop)
      .field("rate", &ParticleSystem::rate)
      .field("size", &ParticleSystem::size)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("aimed", &ParticleSystem::aimed)
      .op("Play", &ParticleSystem::play)
      .op("Stop", &ParticleSystem::stop)
      .op("Emit", &ParticleSystem::emit)
      .op("Clear", &ParticleSystem::clear);
}

const std::vector<ParticleSystem*>& ParticleSystem::all() { return ListSlot<ParticleSystem>::list; }

void ParticleSystem::onEnable() {
  ListSlot<ParticleSystem>::add(this, slot_);
  particles_.reserve(size_t(std::max(maxParticles, 1)));
  // Zero marks an unseeded generator, and xorshift would stay at zero forever. Mixing in the
  // handle index gives systems different streams.
  if (rng_ == 0) rng_ = 0x9e3779b9u ^ (handle().index * 2654435761u) ^ 1u;
  if (playOnEnable) play();
}

void ParticleSystem::onDisable() {
  ListSlot<ParticleSystem>::remove(this, slot_, [](ParticleSystem* p) -> size_t& { return p->slot_; });
  emitting_ = false;
  particles_.clear();
}

const ParticlePreset* ParticleSystem::activePreset() {
  // The lookup runs again only when the name changes. A failed one is remembered too, so an
  // unknown name is logged once rather than every frame.
  if (!resolved_ || resolvedPreset_ != preset) {
    resolved_ = true;
    resolvedPreset_ = preset;
    preset_ = findParticlePreset(preset);
    if (!preset_)
      logLine("ParticleSystem on '", object().name(), "': unknown preset '", preset,
              "' (fire, smoke, sparks, blast)");
  }
  return preset_;
}

// Restarts the cycle but leaves particles already out alone. The burst appears at once, without
// waiting for simulate.
void ParticleSystem::play() {
  emitting_ = true;
  cycleTime_ = 0;
  emitDebt_ = 0;
  if (const ParticlePreset* p = activePreset()) spawn(p->burst);
}

void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::emit(int count) { spawn(count); }

void ParticleSystem::clear() { particles_.clear(); }

bool ParticleSystem::isPlaying() const { return emitting_ || !particles_.empty(); }

float ParticleSystem::random01() {
  // xorshift32: particles never draw from the game's seeded random stream.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
  return float(rng_ >> 8) * (1.f / 16777216.f);
}

void ParticleSystem::spawn(int count) {
  const ParticlePreset* p = activePreset();
  if (!p || count <= 0) return;
  if (rng_ == 0) rng_ = 0x9e3779b9u ^ (handle().index * 2654435761u) ^ 1u;
  size_t cap = size_t(std::max(maxParticles, 1));
  Vec3 origin = transform().position();
  const Quat aim = aimed ? transform().rotation() : quatIdentity();
  for (int i = 0; i < count && particles_.size() < cap; ++i) {
    // A direction in a cone around +y: spread 0 is straight up, 1 the whole sphere.
    float cosTheta = 1 - p->spread * 2 * random01();
    // A uniform cosine spreads directions evenly over the cone: spread 0.5 gives cosines from 1
    // down to 0, the upper hemisphere. The max keeps rounding from handing sqrt a negative number.
    float sinTheta = std::sqrt(std::max(0.f, 1 - cosTheta * cosTheta));
    float phi = 2 * kPi * random01();
    Vec3 dir = aim * Vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
    Vec3 offset(random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1);
    Particle q;
    q.position = origin + offset * p->emitRadius * size;
    q.velocity = dir * (p->speedMin + (p->speedMax - p->speedMin) * random01()) * size;
    q.age = 0;
    q.life = p->lifeMin + (p->lifeMax - p->lifeMin) * random01();
    q.sizeScale = 0.75f + 0.5f * random01();
    particles_.push_back(q);
  }
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  const ParticlePreset* p = activePreset();
  if (!p) return;
  if (emitting_) {
    float r = rate >= 0 ? rate : p->rate;
    // Carries the fraction of a particle between frames. Rate 45 at 1/60 s adds 0.75 a frame, so
    // four frames emit 0, 1, 1 and 1. The whole part is paid off even when the cap stops spawn, so
    // no backlog builds up.
    emitDebt_ += r * dt;
    int n = int(emitDebt_);
    emitDebt_ -= float(n);
    spawn(n);
    cycleTime_ += dt;
    if (cycleTime_ >= kCycle) {
      if (loop) {
        // Subtracting rather than zeroing keeps the overshoot, so bursts stay one second apart on
        // average.
        cycleTime_ -= kCycle;
        spawn(p->burst);
      } else {
        emitting_ = false;
      }
    }
  }
  // Drag 2.5 over 0.1 s keeps 0.75 of the velocity. Without the clamp, a long step would turn the
  // factor negative and throw particles backwards.
  float keep = std::max(0.f, 1 - p->drag * dt);
  Vec3 dv = p->gravity * dt;
  size_t out = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    // Survivors are copied down in place and keep their order. This is sound because out never
    // passes i.
    Particle q = particles_[i];
    q.age += dt;
    if (q.age >= q.life) continue;
    q.velocity = q.velocity * keep + dv;
    q.position += q.velocity * dt;
    particles_[out++] = q;
  }
  particles_.resize(out);
}

Color ParticleSystem::colorOf(const Particle& q) const {
  const ParticlePreset* p = preset_;
  float t = std::clamp(q.age / q.life, 0.f, 1.f);
  // Two straight blends meeting at half life: t 0.25 is halfway from start to mid, 0.75 halfway
  // from mid to end.
  return t < 0.5f ? mix(p->colorStart, p->colorMid, t * 2) : mix(p->colorMid, p->colorEnd, t * 2 - 1);
}

float ParticleSystem::sizeOf(const Particle& q) const {
  const ParticlePreset* p = preset_;
  float t = std::clamp(q.age / q.life, 0.f, 1.f);
  return (p->sizeStart + (p->sizeEnd - p->sizeStart) * t) * q.sizeScale * size;
}

}  // namespace engine
