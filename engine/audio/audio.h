#pragma once
// Sound for the game: clips played by sources on objects, one-shots at a point in the
// world, a listener on the camera, and a master volume. Built on SDL2 audio.
//
// Set-up (app main or a test), once per world, kept alive no longer than the world:
//   engine::audio::registerTypes(TypeRegistry::global());      // once per process
//   auto audio = engine::audio::install(world, /*useDevice=*/true);
// The service is then world.service<engine::Audio>(). Without a device (headless runs,
// tests, or a machine with no sound card) the mixer keeps the same state on the frame
// clock: voices start, loop and end at the same moments, just silently. When the device
// cannot be opened there is one log line and the game goes on silent.
//
// The listener is the active object tagged "MainCamera"; it is read once a frame after
// the cameras moved, together with the positions and volumes of playing sources.
//
// Two volumes the player sets: music (sources marked `music`) and effects (every other
// sound). They come from the settings "audio.music_volume" and "audio.effects_volume"
// (0..1) at install and on applySettings, and reach playing voices within a frame.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine {

class AudioSource;
class Settings;

class Audio {
 public:
  // useDevice: open the default output device; false runs silent on the frame clock.
  explicit Audio(bool useDevice);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool hasDevice() const { return device_ != 0; }
  Mixer& mixer() { return *mixer_; }

  // A one-shot at a world position, attenuated by its distance to the listener.
  VoiceId playClipAtPoint(const AudioClip* clip, Vec3 position, float volume = 1);
  // A one-shot heard the same everywhere (interface sounds).
  VoiceId playClip(const AudioClip* clip, float volume = 1);

  // Backgrounding: everything holds where it is and resumes from there.
  void setPaused(bool paused);
  bool paused() const { return paused_; }
  void setMasterVolume(float volume) { mixer_->setMasterVolume(volume); }
  float masterVolume() const { return mixer_->masterVolume(); }
  // 0..1 each; out-of-range values are clamped.
  void setMusicVolume(float volume);
  void setEffectsVolume(float volume);
  float musicVolume() const { return musicVolume_; }
  float effectsVolume() const { return effectsVolume_; }
  // Re-reads "audio.music_volume" and "audio.effects_volume"; a missing key keeps 1.
  void applySettings(const Settings& settings);

  // Mixes `frames` stereo frames (2 × frames floats, interleaved) into `out` and moves
  // the voices on. For tests and tools; with a device open the callback does this.
  void renderMix(float* out, size_t frames);

  // Once a frame (the audio system's render phase): listener, sources, and without a
  // device the frame clock.
  void update(World& world);

  // Sources register while enabled so the frame update can follow them.
  void addSource(AudioSource* source);
  void removeSource(AudioSource* source);

 private:
  static void callback(void* self, uint8_t* stream, int bytes);

  std::unique_ptr<Mixer> mixer_;
  uint32_t device_ = 0;
  bool ownsSubsystem_ = false;
  bool paused_ = false;
  float musicVolume_ = 1, effectsVolume_ = 1;
  double pendingFrames_ = 0;  // headless clock: fraction of a frame carried over
  std::vector<AudioSource*> sources_;
};

// Plays a clip on an object. With `spatial` the sound comes from the object's position
// and fades with distance (full within minDistance, silent beyond maxDistance).
class AudioSource : public Component {
  IH_COMPONENT(AudioSource)

 public:
  AssetRef<AudioClip> clip;
  bool loop = false;
  float volume = 1;
  float pitch = 1;
  bool playOnEnable = false;  // start `clip` whenever the component becomes enabled
  bool spatial = false;
  float minDistance = 1;
  float maxDistance = 500;
  bool music = false;         // follows the music volume; otherwise the effects volume

  // Starts `clip` from its beginning (or resumes it after pause()).
  void play();
  // Ends the clip and every one-shot of this source.
  void stop();
  // Holds the clip where it is; play() continues it.
  void pause();
  // Plays `sound` once over whatever else plays, at volume × `volumeScale`.
  void playOneShot(const AudioClip* sound, float volumeScale = 1);
  void playOneShot(const AssetRef<AudioClip>& sound, float volumeScale = 1) { playOneShot(sound.get(), volumeScale); }
  // The clip or any one-shot of this source is sounding.
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class Audio;
  static constexpr size_t kOneShots = 8;  // tracked for stop(); more still play out
  VoiceParams params(const Audio& audio) const;
  void follow(const Audio& audio, Mixer& mixer);  // per frame: volume, loop and position of live voices
  Audio* service() const;

  VoiceId voice_;
  std::array<VoiceId, kOneShots> oneShots_{};
  size_t nextOneShot_ = 0;
};

namespace audio {

// Owns the Audio service and the system that updates it; removes both when destroyed.
class AudioModule : public System {
 public:
  AudioModule(World& world, bool useDevice);
  ~AudioModule() override;
  Audio& audio() { return audio_; }
  void render(World& world) override;

 private:
  World& world_;
  Audio audio_;
};

// A clip by name through the asset library; a missing or damaged one gives one log line
// (once per name) and an empty reference.
AssetRef<AudioClip> loadClip(const std::string& name);

// Registers the AudioSource component type.
void registerTypes(TypeRegistry& registry);
// Creates the service and its system for `world`, and the "AudioClip" asset loader that
// reads from the world's content folder. Keep the result until the world is gone.
[[nodiscard]] std::unique_ptr<AudioModule> install(World& world, bool useDevice);

}  // namespace audio
}  // namespace engine
