#pragma once
// CPU particles for fire, smoke, sparks and blasts. A system emits in world space from
// its object's position (particles stay where they were born when the object moves),
// simulates on game time (frozen at time scale 0) and draws as camera-facing soft discs.
//
// Presets:
//   "fire"    flickering flame rising, additive, continuous
//   "smoke"   slow grey plume that grows and fades, blended, continuous
//   "sparks"  fast bright specks under gravity, additive, continuous
//   "blast"   one burst of fire and debris per cycle, additive (loop=false for one blast)
//   "spray"   a narrow jet of water droplets under gravity, blended (tilt the object to
//             aim it)
// Emission runs in cycles of one second: a preset's burst at the start of each cycle,
// `rate` particles a second throughout. Looping systems start cycle after cycle; others
// stop after the first.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

struct ParticlePreset {
  const char* name;
  float rate;                 // particles per second
  int burst;                  // particles at the start of each cycle
  float lifeMin, lifeMax;     // seconds
  float speedMin, speedMax;   // metres per second
  float spread;               // 0: straight up, 1: any direction
  float emitRadius;           // birth within this sphere
  Vec3 gravity;               // acceleration (buoyancy is an upward one)
  float drag;                 // velocity lost per second, as a fraction
  float sizeStart, sizeEnd;   // diameter in metres
  Color colorStart, colorMid, colorEnd;
  bool additive;
};
// The preset by name, or nullptr.
const ParticlePreset* findParticlePreset(const std::string& name);

class ParticleSystem : public Component {
  IH_COMPONENT(ParticleSystem)
 public:
  std::string preset = "fire";
  bool playOnEnable = true;
  bool loop = true;
  float rate = -1;        // particles a second; negative: the preset's own
  float size = 1;         // scales particle size, speed and emission radius
  int maxParticles = 300; // storage is reserved once, up front
  bool aimed = false;     // the cone opens around the object's own up axis (a jet), not the world's

  // Starts emitting (a new cycle, with its burst).
  void play();
  // Stops emitting; particles already out live their lives.
  void stop();
  // Emits `count` particles now, playing or not.
  void emit(int count);
  // Removes every particle at once.
  void clear();
  // From play() until stopped, or, not looping, until the last particle is gone.
  bool isPlaying() const;
  int aliveCount() const { return int(particles_.size()); }

  // Advances the simulation; the renderer calls it once a frame with game time.
  void simulate(float dt);

  static const std::vector<ParticleSystem*>& all();
  void onEnable() override;
  void onDisable() override;

  struct Particle {
    Vec3 position, velocity;
    float age, life, sizeScale;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  const ParticlePreset* activePreset();
  // Colour and size of a particle now (the renderer's view of it).
  Color colorOf(const Particle& p) const;
  float sizeOf(const Particle& p) const;

 private:
  float random01();
  void spawn(int count);
  std::vector<Particle> particles_;
  const ParticlePreset* preset_ = nullptr;
  std::string resolvedPreset_;
  bool resolved_ = false;
  bool emitting_ = false;
  float cycleTime_ = 0;
  float emitDebt_ = 0;
  uint32_t rng_ = 0;
  size_t slot_ = SIZE_MAX;
};

}  // namespace engine
