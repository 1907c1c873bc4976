#pragma once
// The software mixer: a fixed set of voices summed into interleaved stereo float.
//
// Thread model: the audio device's callback calls mix() on its own thread while the game
// starts, stops and moves voices from the main thread; every call takes one short lock.
// Nothing here allocates after construction.
//
// Voices are addressed by VoiceId (slot + generation): once a voice ends, is stopped or
// is stolen, its id reads as not playing and further calls on it do nothing.
// When every voice is busy, play() steals one: a voice already fading out first, then
// the oldest one-shot, then the oldest loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/core/math.h"

namespace engine {

class AudioClip;

struct VoiceId {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: no voice
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(VoiceId, VoiceId) = default;
};

struct VoiceParams {
  float volume = 1;
  float pitch = 1;           // playback rate factor
  bool loop = false;
  bool spatial = false;      // attenuated by distance to the listener and panned
  Vec3 position{0};
  float minDistance = 1;     // full volume within this distance
  float maxDistance = 500;   // silent beyond this distance
};

class Mixer {
 public:
  static constexpr int kVoices = 32;

  explicit Mixer(int sampleRate = 48000);

  int sampleRate() const { return rate_; }

  // Starts a voice from the clip's beginning; an empty id if the clip has no samples.
  VoiceId play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
  // Ends the voice with a short fade (one mix block), so stops do not click.
  void stop(VoiceId v);
  void stopAll();
  void setPaused(VoiceId v, bool paused);
  // True while the voice sounds: not ended, stopped, stolen or paused.
  bool isPlaying(VoiceId v) const;
  bool isPaused(VoiceId v) const;
  void setVolume(VoiceId v, float volume);
  void setPosition(VoiceId v, Vec3 position);
  void setLoop(VoiceId v, bool loop);
  // Replaces volume, pitch, loop, spatial settings and position at once; false when the
  // voice is gone (ended, stopped or stolen).
  bool configure(VoiceId v, const VoiceParams& params);
  // Seconds into the clip.
  float playbackTime(VoiceId v) const;

  // The ear: position and the direction of its right-hand side (for panning).
  void setListener(Vec3 position, Vec3 right);
  void setMasterVolume(float volume);
  float masterVolume() const;

  // Overwrites `out` with `frames` stereo frames (2 × frames floats) and moves every
  // voice on. Output is clamped to [-1, 1].
  void mix(float* out, size_t frames);
  // Moves voices on as mix() would, without producing samples (headless runs).
  void advance(size_t frames);

  size_t activeVoices() const;
  // Voices taken from a sound still playing because all were busy, since construction.
  uint64_t stolenCount() const;

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    double cursor = 0;      // in clip frames
    double step = 1;        // clip frames per output frame
    float gainL = 0, gainR = 0;  // applied at the end of the last block (for ramps)
    uint32_t generation = 1;
    uint64_t order = 0;     // start order, for stealing
    bool active = false;
    bool paused = false;
    bool stopping = false;
    bool fresh = false;     // no block mixed yet: start at the target gain, no ramp
  };

  Voice* find(VoiceId v);
  const Voice* find(VoiceId v) const;
  void release(Voice& v);
  void targetGains(const Voice& v, float& l, float& r) const;
  // Moves the cursor on by `frames`; false when a one-shot ran off its end.
  bool step(Voice& v, size_t frames);

  mutable std::mutex mutex_;
  int rate_;
  std::array<Voice, kVoices> voices_;
  uint64_t order_ = 0;
  uint64_t stolen_ = 0;
  Vec3 listener_{0};
  Vec3 listenerRight_{1, 0, 0};
  float master_ = 1;
};

}  // namespace engine
