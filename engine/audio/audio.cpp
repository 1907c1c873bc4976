/*
 * Runs a Mixer from one of two clocks: an SDL output device whose callback pulls blocks on its own
 * thread, or the frame update when no device is open. Enabled AudioSource components register with
 * the Audio service. Once a frame the module's render step hands the camera's pose to the mixer,
 * then lets every registered source push its current settings into its live voice. Sources keep
 * VoiceIds rather than voices, so one that ended or was stolen just stops answering. Music or
 * effects volume is multiplied in here, while the master volume is applied inside the mixer.
 */
#include "engine/audio/audio.h"

#include "engine/core/settings.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine {
namespace {
constexpr int kRate = 48000;
constexpr int kBlockFrames = 1024;  // about 21 ms at 48 kHz

// Turns a raw clip pointer into a shared one, because a voice must keep its clip alive while it
// sounds. A clip that no shared_ptr owns gives null, which Mixer::play answers with an empty id.
std::shared_ptr<const AudioClip> shared(const AudioClip* clip) {
  if (!clip) return nullptr;
  auto p = const_cast<AudioClip*>(clip)->weak_from_this().lock();
  if (!p) logLine("Audio: clip \"", clip->name, "\" is not owned by the asset library; not played");
  return p;
}
}  // namespace

// ---- Audio --------------------------------------------------------------------------

Audio::Audio(bool useDevice) {
  sources_.reserve(256);
  int rate = kRate;
  if (useDevice) {
    const char* failure = nullptr;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      // Remembered only when this object started the subsystem, so the destructor leaves alone one
      // that was already running.
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) ownsSubsystem_ = true;
      else failure = SDL_GetError();
    }
    if (!failure) {
      SDL_AudioSpec want{}, have{};
      want.freq = kRate;
      want.format = AUDIO_F32SYS;
      want.channels = 2;
      want.samples = kBlockFrames;
      want.callback = &Audio::callback;
      want.userdata = this;
      // Only the frequency may differ from the request; SDL converts format and channel count
      // itself, so the callback can rely on stereo float. The mixer is then built with the rate
      // actually obtained.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
      if (device_ == 0) failure = SDL_GetError();
      else rate = have.freq;
    }
    if (failure) logLine("Audio: no output device (", failure, "); the game runs without sound");
  }
  // The mixer exists before the device starts pulling from it.
  mixer_ = std::make_unique<Mixer>(rate);
  // SDL opens devices paused, so no callback can run before this call.
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

Audio::~Audio() {
  // Closing comes first because the callback reaches mixer_ through this object; after it returns
  // no callback can still be running.
  if (device_) SDL_CloseAudioDevice(device_);
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  for (AudioSource* s : sources_) s->voice_ = {};
}

void Audio::callback(void* self, uint8_t* stream, int bytes) {
  // A stereo float frame takes 8 bytes, so a block of 8192 bytes is 1024 frames.
  static_cast<Audio*>(self)->mixer_->mix(reinterpret_cast<float*>(stream), size_t(bytes) / (2 * sizeof(float)));
}

void Audio::setMusicVolume(float volume) { musicVolume_ = std::clamp(volume, 0.f, 1.f); }
void Audio::setEffectsVolume(float volume) { effectsVolume_ = std::clamp(volume, 0.f, 1.f); }

void Audio::applySettings(const Settings& settings) {
  setMusicVolume(settings.getFloat("audio.music_volume", 1));
  setEffectsVolume(settings.getFloat("audio.effects_volume", 1));
}

// The distances keep the VoiceParams defaults: full volume within 1 unit of the listener, silent
// from 500.
VoiceId Audio::playClipAtPoint(const AudioClip* clip, Vec3 position, float volume) {
  VoiceParams p;
  p.volume = volume * effectsVolume_;
  p.spatial = true;
  p.position = position;
  return mixer_->play(shared(clip), p);
}

VoiceId Audio::playClip(const AudioClip* clip, float volume) {
  VoiceParams p;
  p.volume = volume * effectsVolume_;
  return mixer_->play(shared(clip), p);
}

// Voices are not marked paused one by one. Their cursors hold because nothing moves them: the
// device stops calling back, or update() skips the frame clock.
void Audio::setPaused(bool paused) {
  paused_ = paused;
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void Audio::renderMix(float* out, size_t frames) { mixer_->mix(out, frames); }

void Audio::update(World& world) {
  // Without a tagged camera the listener stays where it last was.
  if (GameObject* ear = world.findWithTag("MainCamera")) {
    const Transform& t = ear->transform();
    mixer_->setListener(t.position(), t.right());
  }
  // Sources go before the clock step below, so the voices advance with this frame's pitch, loop
  // and position.
  for (AudioSource* s : sources_) s->follow(*this, *mixer_);
  if (!device_ && !paused_) {
    // Carries the fraction over so the silent clock does not drift. At 48000 Hz a frame of 0.0101
    // s is 484.8 frames: 484 are advanced now and 0.8 waits for the next update.
    pendingFrames_ += double(world.time().unscaledDeltaTime()) * mixer_->sampleRate();
    const double whole = std::floor(pendingFrames_);
    pendingFrames_ -= whole;
    mixer_->advance(size_t(whole));
  }
}

void Audio::addSource(AudioSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

// Fills the gap with the last entry, so the order of sources_ is not kept.
void Audio::removeSource(AudioSource* source) {
  auto it = std::find(sources_.begin(), sources_.end(), source);
  if (it == sources_.end()) return;
  *it = sources_.back();
  sources_.pop_back();
}

// ---- AudioSource ----------------------------------------------------------------------

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  t.field("clip", &AudioSource::clip)
      .field("loop", &AudioSource::loop)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("playOnEnable", &AudioSource::playOnEnable)
      .field("spatial", &AudioSource::spatial)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .field("music", &AudioSource::music)
      .op("Play", &AudioSource::play)
      .op("Stop", &AudioSource::stop)
      .op("Pause", &AudioSource::pause);
}

// Null while the world has no Audio service; callers check for that and do nothing.
Audio* AudioSource::service() const { return world().service<Audio>(); }

VoiceParams AudioSource::params(const Audio& audio) const {
  VoiceParams p;
  p.volume = volume * (music ? audio.musicVolume() : audio.effectsVolume());
  p.pitch = pitch;
  p.loop = loop;
  p.spatial = spatial;
  p.position = transform().position();
  p.minDistance = minDistance;
  p.maxDistance = maxDistance;
  return p;
}

// A paused voice resumes and keeps its id. Otherwise the old voice is faded out and the clip
// starts again on a new voice; an empty clip leaves voice_ empty.
void AudioSource::play() {
  Audio* audio = service();
  if (!audio) return;
  Mixer& m = audio->mixer();
  if (m.isPaused(voice_)) {
    m.setPaused(voice_, false);
    return;
  }
  m.stop(voice_);
  voice_ = m.play(clip.ptr, params(*audio));
}

void AudioSource::stop() {
  Audio* audio = service();
  if (!audio) return;
  audio->mixer().stop(voice_);
  voice_ = {};
  for (VoiceId& v : oneShots_) {
    audio->mixer().stop(v);
    v = {};
  }
}

// Holds the clip only; one-shots of this source play on.
void AudioSource::pause() {
  if (Audio* audio = service()) audio->mixer().setPaused(voice_, true);
}

void AudioSource::playOneShot(const AudioClip* sound, float volumeScale) {
  Audio* audio = service();
  if (!audio || !sound) return;
  VoiceParams p = params(*audio);
  p.loop = false;
  p.volume *= volumeScale;
  VoiceId v = audio->mixer().play(shared(sound), p);
  if (!v) return;
  // The ids form a ring of eight: a ninth one-shot overwrites the oldest id, and that sound plays
  // to its end beyond the reach of stop() and follow(). A failed start uses up no place.
  oneShots_[nextOneShot_] = v;
  nextOneShot_ = (nextOneShot_ + 1) % kOneShots;
}

bool AudioSource::isPlaying() const {
  Audio* audio = service();
  if (!audio) return false;
  if (audio->mixer().isPlaying(voice_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [&](VoiceId v) { return audio->mixer().isPlaying(v); });
}

float AudioSource::time() const {
  Audio* audio = service();
  return audio ? audio->mixer().playbackTime(voice_) : 0.f;
}

void AudioSource::onEnable() {
  Audio* audio = service();
  if (!audio) return;
  audio->addSource(this);
  if (playOnEnable && clip) play();
}

void AudioSource::onDisable() {
  Audio* audio = service();
  if (!audio) return;
  stop();
  audio->removeSource(this);
}

// A false from configure() means the voice is gone, so its id is dropped and later frames skip the
// work. One-shots get only their position updated; volume and pitch stay as they were at the
// start.
void AudioSource::follow(const Audio& audio, Mixer& mixer) {
  if (voice_ && !mixer.configure(voice_, params(audio))) voice_ = {};
  // Most sources are silent most of the time: their pose is not worked out for nothing.
  if (!spatial || std::none_of(oneShots_.begin(), oneShots_.end(), [](VoiceId v) { return bool(v); })) return;
  const Vec3 at = transform().position();
  for (VoiceId v : oneShots_)
    if (v) mixer.setPosition(v, at);
}

// ---- module -------------------------------------------------------------------------

namespace audio {

AudioModule::AudioModule(World& world, bool useDevice) : world_(world), audio_(useDevice) {
  audio_.applySettings(Settings::global());
  world_.setService<Audio>(&audio_);
  world_.addSystem(this);
}

// Clears the service only if it is still this one, so a module installed later keeps its own. Both
// links to the world are cut before audio_ is destroyed.
AudioModule::~AudioModule() {
  world_.removeSystem(this);
  if (world_.service<Audio>() == &audio_) world_.setService<Audio>(nullptr);
}

void AudioModule::render(World& world) { audio_.update(world); }

AssetRef<AudioClip> loadClip(const std::string& name) {
  // Shared by all calls in the process, so a name that keeps failing is logged once however often
  // it is asked for.
  static std::vector<std::string> reported;
  std::string error;
  auto asset = AssetLibrary::global().load(AudioClip::kAssetType, name, error);
  AssetRef<AudioClip> ref{std::dynamic_pointer_cast<AudioClip>(asset)};
  if (!ref && std::find(reported.begin(), reported.end(), name) == reported.end()) {
    reported.push_back(name);
    logLine("Audio: ", error);
  }
  return ref;
}

void registerTypes(TypeRegistry& registry) { registry.add<AudioSource>(); }

std::unique_ptr<AudioModule> install(World& world, bool useDevice) {
  auto module = std::make_unique<AudioModule>(world, useDevice);
  const std::string contentDir = world.contentDir();
  // The folder is captured by value because the loader sits in the global library and may outlive
  // the world.
  AssetLibrary::global().addLoader(AudioClip::kAssetType, [contentDir](const std::string& name, std::string& error) -> std::shared_ptr<Asset> {
    auto clip = AudioClip::load(contentDir, name, error);
    if (!clip) error = "audio clip \"" + name + "\": " + error;
    return clip;
  });
  return module;
}

}  // namespace audio
}  // namespace engine
