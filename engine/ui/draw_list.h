#pragma once
// What the UI draws in one frame, as data: triangles in screen pixels (top-left
// origin), grouped into batches that share a texture and a clip rectangle. The UI
// system fills it in draw order and hands it to the renderer's 2D overlay; tests read
// it directly, so every shape the UI makes can be checked without a GPU.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/draw2d.h"
#include "engine/ui/layout.h"

namespace engine::ui {

// The UI's textures: plain white, or its one atlas (every sprite and every glyph), so
// a whole UI usually goes to the renderer as one batch.
enum class UiTexture : uint8_t { White, Atlas };

// Screen pixels (top-left origin), texture coordinate, colour: the overlay's own
// vertex, so a batch goes to the renderer without conversion.
using UiVertex = Vertex2D;

struct DrawBatch {
  UiTexture texture = UiTexture::White;
  bool clipped = false;
  Rect clip;  // screen pixels, when `clipped`
  uint32_t first = 0;
  uint32_t count = 0;  // vertices; a multiple of 3
};

class DrawList {
 public:
  // Capacity is kept across frames: a steady frame does not allocate.
  void clear() { vertices_.clear(); batches_.clear(); }
  void reserve(size_t vertices, size_t batches) { vertices_.reserve(vertices); batches_.reserve(batches); }

  // Clip rectangle for what follows (screen pixels); `clipped` false lifts it.
  void setClip(bool clipped, const Rect& clip = {});
  void setTexture(UiTexture t) { texture_ = t; }

  void triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c);
  // A quad with corners in order around its edge (either winding).
  void quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d);

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<DrawBatch>& batches() const { return batches_; }
  size_t triangleCount() const { return vertices_.size() / 3; }

 private:
  DrawBatch& current();
  std::vector<UiVertex> vertices_;
  std::vector<DrawBatch> batches_;
  UiTexture texture_ = UiTexture::White;
  bool clipped_ = false;
  Rect clip_;
};

// Area covered by the triangles of batches [first, last), in square pixels (overlaps
// counted twice). Tests use it to check fills without rasterising.
float coveredArea(const DrawList& list, size_t firstVertex = 0, size_t lastVertex = SIZE_MAX);

}  // namespace engine::ui
