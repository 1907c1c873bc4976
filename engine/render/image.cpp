// Pictures to PNG files; the one home of stb_image_write's implementation.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {

Color Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // Rows follow each other without padding, four bytes a pixel: (2, 1) in an image 10 wide starts
  // at byte 48. The size_t casts keep large images from overflowing int.
  const uint8_t* p = rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

bool writePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) {
    logLine("Screenshot ", path, ": nothing has been drawn");
    return false;
  }
  // The last argument is the bytes per row, matching the unpadded layout pixel() reads. stb
  // returns 0 on failure.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    logLine("Screenshot ", path, ": cannot write the file");
    return false;
  }
  return true;
}

}  // namespace engine
