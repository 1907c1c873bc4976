#pragma once
// Textures: pictures that materials paint their surfaces with. Loaded by name from
// content/textures/NAME.png, or else from the textures the build paints
// (IRONHOLD_GENERATED_DIR/textures/NAME.png, tools/texture_gen). The GPU copy is
// mipmapped. A texture read from a file lets its pixels go once uploaded (the renderer
// calls releasePixels) and reads the file again when a lost graphics context needs them;
// one made in code keeps its pixels.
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
  std::vector<uint8_t> rgba;  // rows from the top, RGBA8; empty after releasePixels
  std::string file;           // the picture it was read from ("" for one made in code)

  // A texture made in code, not cached by the asset library.
  static std::shared_ptr<Texture> create(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
  // Decodes a PNG (or any picture stb_image reads); nullptr with `error` set when it
  // cannot.
  static std::shared_ptr<Texture> decode(const std::string& name, const std::string& bytes, std::string& error);
  // Frees the CPU pixels of a texture read from a file (its GPU copy holds them).
  void releasePixels();
  // The pixels again (read from the file if released); false, with one log line, when
  // the file cannot be read or has changed size.
  bool ensurePixels();
  // Bytes on the GPU with all its mip levels.
  size_t gpuBytes() const { return size_t(width) * size_t(height) * 4 * 4 / 3; }
};

// Registers the "Texture" loader with the asset library.
void registerTextureLoader();

}  // namespace engine
