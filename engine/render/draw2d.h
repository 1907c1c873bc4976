#pragma once
// The 2D overlay: coloured, textured triangles in screen pixels, drawn over the 3D scene.
// Reached as world.service<Draw2D>() once the renderer is installed.
//
// - Coordinates are pixels from the top-left corner of the screen, y down.
// - Colours and texture pixels are straight (not premultiplied) alpha: a texel of
//   (r, g, b, a) times the vertex colour is blended as src*a + dst*(1-a).
// - Everything queued in a frame is drawn after that frame's 3D scene, in queue order.
//   The queue is emptied when the next frame starts (System::frameStart), so queue from
//   update/onGui hooks, or from a system's render phase that runs before the renderer's
//   (add such a system before installing the renderer).
// - A renderer that draws only on demand (RenderConfig::renderEveryFrame = false) draws
//   what was queued in the last frame when a picture is asked for. Drawing that is costly
//   to queue and is wanted only in drawn frames goes through an OverlaySource instead.
// - Textures keep their CPU copy, so a lost graphics context rebuilds them unseen.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct TextureId {
  uint32_t value = 0;
  explicit operator bool() const { return value != 0; }
};

struct Vertex2D {
  Vec2 pos;    // pixels from the top-left of the screen
  Vec2 uv;
  Color color;
};

class Renderer;
class Draw2D;

// Queues its 2D drawing only for frames that are drawn (the screen UI). One per world,
// as world.service<OverlaySource>(). The renderer calls it once per overlay queue, just
// before it draws, whether from its render phase or from capture() between frames, so
// the overlay shows the world as it is at that moment.
class OverlaySource {
 public:
  virtual void queueOverlay(Draw2D& overlay) = 0;

 protected:
  ~OverlaySource() = default;
};

class Draw2D {
 public:
  // A texture from `width` × `height` RGBA8 pixels, rows from the top. `smooth` picks
  // linear filtering (photos, text) over nearest (pixel art). Returns an empty id for a
  // bad size.
  TextureId createTexture(int width, int height, const uint8_t* rgba, bool smooth = true);
  // A texture of one byte per pixel, shown as white with that alpha (text, shapes): a
  // quarter of the memory of RGBA. `coverage` may be null (all transparent).
  TextureId createCoverageTexture(int width, int height, const uint8_t* coverage, bool smooth = true);
  // Replaces every pixel (same size and kind as created).
  void updateTexture(TextureId id, const uint8_t* pixels);
  // The texture's pixels to change in place (4 or 1 bytes each, rows from the top); the
  // GPU copy follows at the next drawn frame. Empty for an unknown id.
  std::span<uint8_t> editTexture(TextureId id);
  // Frees the texture; its id is not handed out again.
  void destroyTexture(TextureId id);

  // An axis-aligned rectangle; texture 0 is plain white, so `color` alone fills it.
  void quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, TextureId texture = {});
  // Any triangles (`count` a multiple of 3; a remainder is dropped).
  void triangles(const Vertex2D* vertices, size_t count, TextureId texture = {});

  // Limits what follows to a rectangle (within any enclosing clip) until popClip.
  void pushClip(Vec2 min, Vec2 max);
  void popClip();

  // Screen size in pixels, as the renderer draws it this frame.
  Vec2 screenSize() const { return screen_; }

  // What is queued now (for tests and statistics).
  size_t queuedVertices() const { return vertices_.size(); }
  size_t textureCount() const;

 private:
  friend class Renderer;
  struct Texture {
    int width = 0, height = 0;
    int channels = 4;  // 4 RGBA, 1 coverage
    bool smooth = true;
    bool live = false;
    bool dirty = true;  // CPU copy newer than the GPU one (or no GPU one)
    uint32_t gl = 0;
    std::vector<uint8_t> pixels;
  };
  struct Command {
    uint32_t texture;
    int clip;  // index into clips_, -1 for none
    uint32_t first, count;
  };
  struct Rect {
    Vec2 min, max;
  };
  void append(const Vertex2D* v, size_t count, TextureId texture);
  TextureId addTexture(int width, int height, int channels, const uint8_t* pixels, bool smooth);
  static constexpr Vec2 kWhiteUv{-2, -2};  // the overlay shader reads this uv as white
  void clear();

  Vec2 screen_{1, 1};
  std::vector<Texture> textures_ = std::vector<Texture>(1);  // slot 0: white
  std::vector<Vertex2D> vertices_;
  std::vector<Command> commands_;
  std::vector<Rect> clips_;     // every clip rect used this frame
  std::vector<int> clipStack_;  // indices into clips_
};

}  // namespace engine
