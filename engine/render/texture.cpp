// The one home of stb_image's implementation.
#include "engine/render/texture.h"

#include "engine/core/module_support.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop


#include "engine/core/log.h"
#include "engine/core/world.h"

#ifndef IRONHOLD_GENERATED_DIR
#define IRONHOLD_GENERATED_DIR ""
#endif

namespace engine {

// Takes `rgba` as given: the caller must supply width * height * 4 bytes, as nothing is checked
// here. `file` stays empty, which later makes releasePixels keep these pixels.
std::shared_ptr<Texture> Texture::create(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->width = width;
  t->height = height;
  t->rgba = std::move(rgba);
  return t;
}

std::shared_ptr<Texture> Texture::decode(const std::string& name, const std::string& bytes, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb_image expand any source to RGBA, so the size sum below holds for grey or
  // RGB pictures too; `channels` only receives the file's own count.
  stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &w, &h,
                                      &channels, 4);
  if (!px) {
    error = std::string("not a picture (") + stbi_failure_reason() + ")";
    return nullptr;
  }
  // Widened to size_t before multiplying, so a large picture cannot overflow int. 1024 by 512
  // copies 2,097,152 bytes; stb's own buffer is then freed separately.
  auto t = create(name, w, h, std::vector<uint8_t>(px, px + size_t(w) * size_t(h) * 4));
  stbi_image_free(px);
  return t;
}

void Texture::releasePixels() {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  if (!file.empty()) std::vector<uint8_t>().swap(rgba);
}

bool Texture::ensurePixels() {
  if (!rgba.empty() || width <= 0 || height <= 0) return !rgba.empty();
  // This wording survives only when the read fails; a failed decode replaces it.
  std::string bytes, error = "cannot be read";
  std::shared_ptr<Texture> again;
  if (readTextFile(file, bytes)) again = decode(name, bytes, error);
  // width and height stay as first loaded, so pixels of another size would no longer match them.
  if (again && (again->width != width || again->height != height)) {
    error = "changed size";
    again.reset();
  }
  if (!again) {
    logLine("Texture '", name, "': ", file, " ", error, "; drawn without it");
    return false;
  }
  rgba = std::move(again->rgba);
  return true;
}

void registerTextureLoader() {
  AssetLibrary::global().addLoader(Texture::kAssetType, [](const std::string& name, std::string& error)
                                                            -> std::shared_ptr<Asset> {
    std::string content = World::current() ? World::current()->contentDir() : std::string(IRONHOLD_SOURCE_CONTENT);
    // The first directory wins, so a content picture hides a generated one of the same name. A
    // file that reads but does not decode ends the search with an error.
    for (const std::string& dir : {content + "/textures", std::string(IRONHOLD_GENERATED_DIR) + "/textures"}) {
      std::string bytes;
      if (!readTextFile(dir + "/" + name + ".png", bytes)) continue;
      auto t = Texture::decode(name, bytes, error);
      if (t) t->file = dir + "/" + name + ".png";
      else error = dir + "/" + name + ".png: " + error;
      return t;
    }
    error = "no texture '" + name + "' (" + content + "/textures or " + IRONHOLD_GENERATED_DIR + "/textures)";
    return nullptr;
  });
}

}  // namespace engine
