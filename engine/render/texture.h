#pragma once
// Textures: pictures that materials paint their surfaces with. Loaded by name from
// content/textures/NAME.png, or else from the textures the build paints
// (IRONHOLD_GENERATED_DIR/textures/NAME.png, tools/texture_gen). The pixels stay on the
// CPU so a lost graphics context can upload them again; the GPU copy is mipmapped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflect.h"

namespace engine {

class Texture : public Asset {
 public:
  static constexpr const char* kAssetType = "Texture";

  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, RGBA8

  // A texture made in code, not cached by the asset library.
  static std::shared_ptr<Texture> create(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
  // Decodes a PNG (or any picture stb_image reads); nullptr with `error` set when it
  // cannot.
  static std::shared_ptr<Texture> decode(const std::string& name, const std::string& bytes, std::string& error);
  // Bytes on the GPU with all its mip levels.
  size_t gpuBytes() const { return size_t(width) * size_t(height) * 4 * 4 / 3; }
};

// Registers the "Texture" loader with the asset library.
void registerTextureLoader();

}  // namespace engine
