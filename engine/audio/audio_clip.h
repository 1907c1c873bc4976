#pragma once
// Audio clips: decoded 16-bit PCM held in memory, loaded by name through the asset
// library ("AudioClip"). The search order is <contentDir>/audio/NAME.wav, then the sounds
// the build synthesises, IRONHOLD_GENERATED_DIR/audio/NAME.wav.
#include <memory>
#include <string>

#include "engine/audio/wav.h"
#include "engine/core/reflect.h"

namespace engine {

class AudioClip : public Asset, public std::enable_shared_from_this<AudioClip> {
 public:
  static constexpr const char* kAssetType = "AudioClip";

  wav::Pcm16 pcm;

  int sampleRate() const { return pcm.sampleRate; }
  int channels() const { return pcm.channels; }
  size_t frames() const { return pcm.frames(); }
  float length() const { return pcm.sampleRate ? float(frames()) / float(pcm.sampleRate) : 0.f; }

  // Reads one file. On failure: null, and `error` says which file and what is wrong.
  static std::shared_ptr<AudioClip> loadFile(const std::string& path, const std::string& name, std::string& error);
  // Finds NAME.wav in the content folder, then among the generated sounds.
  static std::shared_ptr<AudioClip> load(const std::string& contentDir, const std::string& name, std::string& error);
  // A clip made in code (tests, procedural effects).
  static std::shared_ptr<AudioClip> fromPcm(std::string name, wav::Pcm16 pcm);
};

}  // namespace engine
