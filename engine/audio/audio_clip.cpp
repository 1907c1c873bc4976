/*
 * Builds AudioClip objects from WAV files, or from samples already in memory, and reports failures
 * through a null pointer and an error text.
 */
#include "engine/audio/audio_clip.h"

#include <filesystem>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::loadFile(const std::string& path, const std::string& name, std::string& error) {
  auto clip = std::make_shared<AudioClip>();
  std::string why;
  if (!wav::read(path, clip->pcm, why)) {
    error = path + ": " + why;
    return nullptr;
  }
  clip->name = name;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& contentDir, const std::string& name, std::string& error) {
  namespace fs = std::filesystem;
  const std::string file = "audio/" + name + ".wav";
  // The first folder that has the file decides. A damaged file in the content folder returns its
  // own error; the generated sound of that name is not tried instead.
  for (const std::string& dir : {contentDir, std::string(IRONHOLD_GENERATED_DIR)}) {
    const fs::path path = fs::path(dir) / file;
    if (fs::exists(path)) return loadFile(path.string(), name, error);
  }
  error = "no " + file + " in " + contentDir + " or " + IRONHOLD_GENERATED_DIR;
  return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::fromPcm(std::string name, wav::Pcm16 pcm) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->pcm = std::move(pcm);
  return clip;
}

}  // namespace engine
