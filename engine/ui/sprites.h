#pragma once
// The UI's sprites: shapes drawn in code (no image files), white with anti-aliased
// alpha so an image's colour tints them. They share one atlas bitmap, filled in lazily
// the first time each shape is drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/layout.h"

namespace engine::ui {

// Scene files name them in lower case: sprite = "rounded".
enum class Sprite {
  None,     // plain rectangle
  Rounded,  // panel with round corners; drawn nine-sliced
  Circle,
  Ring,
  Star,
  Arrow,    // points right
  Lock,
  Play,
  Pause,
  Gift,
  Coin,
  Heart,
  Fist,
  Boot,
  Wing,
  Check,
  Cross,
  Vignette,  // clear in the middle, darkening smoothly to the edges and corners
  Count
};

const std::vector<std::string>& spriteNames();

// Coverage (0..255) of `sprite` in a size×size bitmap, first row at the top.
void rasterizeSprite(Sprite sprite, int size, std::vector<uint8_t>& alpha);

class SpriteAtlas {
 public:
  static constexpr int kCell = 120;     // drawn area of each sprite
  static constexpr int kPad = 4;        // edge pixels repeated around it (no bleeding)
  static constexpr int kStride = kCell + 2 * kPad;
  static constexpr int kColumns = 8;
  // The rounded panel's corner radius in bitmap pixels.
  static constexpr int kPanelRadius = 52;

  SpriteAtlas();
  int width() const { return kColumns * kStride; }
  int height() const { return rows_ * kStride; }

  // Draws the sprite into the atlas if it is not there yet.
  void ensure(Sprite s);
  // UV rectangle in the convention of geometry.h (min = bottom-left).
  Rect uv(Sprite s) const;
  // Nine-slice border of the sprite as a fraction of its extent (0 = not sliced).
  static float borderUv(Sprite s);

  // One byte of coverage per pixel, rows from the top (shown as white with that alpha).
  const std::vector<uint8_t>& bitmap() const { return coverage_; }
  // Set when a sprite was added since the last `markUploaded`.
  bool dirty() const { return dirty_; }
  void markUploaded() { dirty_ = false; }

 private:
  int rows_;
  std::vector<uint8_t> coverage_;
  std::vector<bool> ready_;
  std::vector<uint8_t> scratch_;
  bool dirty_ = false;
};

}  // namespace engine::ui
