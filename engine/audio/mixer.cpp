/*
 * Mixes a fixed array of voices into stereo float, each voice reading its clip at its own rate
 * through a fractional cursor. The public calls that touch voices take the mutex and look the
 * voice up by id; mix() or advance() then moves the cursors and frees voices that ended or were
 * stopped. A stop is therefore usually a request that the next block carries out. The private
 * helpers do not lock, so their caller must already hold the mutex.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"

namespace engine {
namespace {
// A sound hard right still reaches the left ear a little, as it would in a room.
constexpr float kPanWidth = 0.7f;
constexpr float kToFloat = 1.f / 32768.f;
}  // namespace

// The fallback keeps rate_ above zero, since play() and configure() divide by it.
Mixer::Mixer(int sampleRate) : rate_(sampleRate > 0 ? sampleRate : 48000) {}

Mixer::Voice* Mixer::find(VoiceId v) {
  if (!v || v.slot >= voices_.size()) return nullptr;
  Voice& voice = voices_[v.slot];
  return voice.active && voice.generation == v.generation ? &voice : nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId v) const { return const_cast<Mixer*>(this)->find(v); }

// Raising the generation makes every id handed out for this slot stale at once. Zero is skipped on
// wrap-around because it means "no voice".
void Mixer::release(Voice& v) {
  v.active = false;
  v.clip.reset();
  if (++v.generation == 0) v.generation = 1;
}

VoiceId Mixer::play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  if (!clip || clip->frames() == 0) return {};
  std::lock_guard lock(mutex_);
  // Free slot, else one fading out, else the oldest one-shot, else the oldest loop.
  auto rank = [](const Voice& v) { return !v.active ? 0 : v.stopping ? 1 : !v.params.loop ? 2 : 3; };
  size_t best = 0;
  for (size_t i = 1; i < voices_.size(); ++i) {
    const Voice &a = voices_[i], &b = voices_[best];
    // Within the same rank the lowest start order wins, which is the voice started longest ago.
    if (rank(a) < rank(b) || (rank(a) == rank(b) && a.order < b.order)) best = i;
  }
  Voice& v = voices_[best];
  if (v.active) {
    // A voice already fading was given up by its owner, so taking it does not count as stolen.
    if (!v.stopping) ++stolen_;
    release(v);
  }
  v.clip = std::move(clip);
  v.params = params;
  v.params.pitch = std::max(params.pitch, 0.01f);
  v.cursor = 0;
  // A 24000 Hz clip at pitch 1.5 on a 48000 Hz mixer moves 0.5 × 1.5 = 0.75 clip frames per output
  // frame.
  v.step = double(v.clip->sampleRate()) / double(rate_) * v.params.pitch;
  v.order = ++order_;
  v.active = true;
  v.paused = false;
  v.stopping = false;
  v.fresh = true;
  return {uint32_t(best), v.generation};
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) {
    // A voice that never sounded has nothing to fade.
    if (v->fresh || v->paused) release(*v);
    else v->stopping = true;
  }
}

void Mixer::stopAll() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.active) {
      if (v.fresh || v.paused) release(v);
      else v.stopping = true;
    }
}

void Mixer::setPaused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex_);
  // A fading voice cannot be paused: mix() and advance() skip paused voices, so it would never be
  // released.
  if (Voice* v = find(id); v && !v->stopping) {
    v->paused = paused;
    if (!paused) v->fresh = true;  // resume at the current gain, no ramp from silence
  }
}

bool Mixer::isPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = find(id);
  return v && !v->stopping && !v->paused;
}

bool Mixer::isPaused(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = find(id);
  return v && v->paused;
}

void Mixer::setVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->params.volume = std::max(volume, 0.f);
}

void Mixer::setPosition(VoiceId id, Vec3 position) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->params.position = position;
}

void Mixer::setLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  if (Voice* v = find(id)) v->params.loop = loop;
}

// Leaves the cursor alone, so a new pitch or loop flag takes hold without a jump; a changed volume
// is reached by the next block's ramp.
bool Mixer::configure(VoiceId id, const VoiceParams& params) {
  std::lock_guard lock(mutex_);
  Voice* v = find(id);
  if (!v || v->stopping) return false;
  v->params = params;
  v->params.volume = std::max(params.volume, 0.f);
  v->params.pitch = std::max(params.pitch, 0.01f);
  v->step = double(v->clip->sampleRate()) / double(rate_) * v->params.pitch;
  return true;
}

float Mixer::playbackTime(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = find(id);
  return v ? float(v->cursor / v->clip->sampleRate()) : 0.f;
}

void Mixer::setListener(Vec3 position, Vec3 right) {
  std::lock_guard lock(mutex_);
  listener_ = position;
  float len = glm::length(right);
  // A zero-length direction falls back to +x instead of dividing by zero.
  listenerRight_ = len > 1e-6f ? right / len : Vec3(1, 0, 0);
}

void Mixer::setMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = std::max(volume, 0.f);
}

float Mixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

size_t Mixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  return size_t(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active && !v.stopping; }));
}

uint64_t Mixer::stolenCount() const {
  std::lock_guard lock(mutex_);
  return stolen_;
}

// Gain falls as minDistance / distance: with minDistance 1, a source 4 units away plays at a
// quarter, and from maxDistance on it is cut to zero. Panning only lowers the far ear: a source
// straight to the right gives pan 0.7, so right keeps the full gain and left gets 0.3 of it. A
// source at the listener is centred, which also avoids dividing by a zero distance.
void Mixer::targetGains(const Voice& v, float& l, float& r) const {
  float gain = v.params.volume;
  if (!v.params.spatial) {
    l = r = gain;
    return;
  }
  Vec3 toSource = v.params.position - listener_;
  float d = glm::length(toSource);
  const float minD = std::max(v.params.minDistance, 1e-3f);
  if (d >= v.params.maxDistance) gain = 0;
  else if (d > minD) gain *= minD / d;
  float pan = d > 1e-4f ? std::clamp(glm::dot(toSource / d, listenerRight_), -1.f, 1.f) * kPanWidth : 0.f;
  l = gain * std::min(1.f, 1.f - pan);
  r = gain * std::min(1.f, 1.f + pan);
}

bool Mixer::step(Voice& v, size_t frames) {
  const double n = double(v.clip->frames());
  v.cursor += v.step * double(frames);
  if (v.cursor < n) return true;
  if (!v.params.loop) return false;
  // fmod rather than one subtraction, as advance() can pass the end several times in one call:
  // cursor 250 in a 100-frame loop becomes 50. The length is never zero because play() refuses
  // empty clips.
  v.cursor = std::fmod(v.cursor, n);
  return true;
}

void Mixer::mix(float* out, size_t frames) {
  // Voices add to the buffer, so it must start at zero even when none is active.
  std::fill(out, out + 2 * frames, 0.f);
  std::lock_guard lock(mutex_);
  if (frames == 0) return;
  for (Voice& v : voices_) {
    if (!v.active || v.paused) continue;
    float tl = 0, tr = 0;
    // A stopping voice keeps targets of zero, so its ramp ends in silence and it can be released
    // after this block.
    if (!v.stopping) targetGains(v, tl, tr);
    if (v.fresh) {
      v.gainL = tl;
      v.gainR = tr;
      v.fresh = false;
    }
    // Gains ramp across the block so volume changes and stops do not click.
    float gl = v.gainL, gr = v.gainR;
    const float dl = (tl - gl) / float(frames), dr = (tr - gr) / float(frames);
    const int16_t* s = v.clip->pcm.samples.data();
    const size_t n = v.clip->frames();
    const bool stereo = v.clip->channels() == 2;
    bool ended = false;
    for (size_t i = 0; i < frames; ++i) {
      const size_t idx = size_t(v.cursor);
      const float frac = float(v.cursor - double(idx));
      size_t next = idx + 1;
      // Interpolation needs the following frame. At the end a loop blends into its first frame and
      // a one-shot repeats its last, so no read passes the samples.
      if (next >= n) next = v.params.loop ? 0 : idx;
      float left, right;
      if (stereo) {
        left = (float(s[2 * idx]) + (float(s[2 * next]) - float(s[2 * idx])) * frac) * kToFloat;
        right = (float(s[2 * idx + 1]) + (float(s[2 * next + 1]) - float(s[2 * idx + 1])) * frac) * kToFloat;
      } else {
        left = right = (float(s[idx]) + (float(s[next]) - float(s[idx])) * frac) * kToFloat;
      }
      gl += dl;
      gr += dr;
      out[2 * i] += left * gl;
      out[2 * i + 1] += right * gr;
      if (!step(v, 1)) {
        ended = true;
        break;
      }
    }
    v.gainL = tl;
    v.gainR = tr;
    if (ended || v.stopping) release(v);
  }
  // Clamping waits until all voices are summed and scaled, so loud voices can still cancel each
  // other.
  for (size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i] * master_, -1.f, 1.f);
}

void Mixer::advance(size_t frames) {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (!v.active || v.paused) continue;
    v.fresh = false;
    targetGains(v, v.gainL, v.gainR);  // where a mixed block would have left them
    // With no samples to ramp, a stopping voice is freed at once.
    if (v.stopping || !step(v, frames)) release(v);
  }
}

}  // namespace engine
