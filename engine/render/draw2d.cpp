/*
 * Collects 2D triangles into one vertex array, plus commands that each cover a run of it with one
 * texture and one clip. quad() and triangles() both end in append(), which extends the last run or
 * starts a new one under the clip on top of the stack. Textures are separate from the queue: edits
 * change the CPU copy and mark it dirty, and clear() leaves them alone.
 */
#include "engine/render/draw2d.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine {

TextureId Draw2D::createTexture(int width, int height, const uint8_t* rgba, bool smooth) {
  return addTexture(width, height, 4, rgba, smooth);
}

TextureId Draw2D::createCoverageTexture(int width, int height, const uint8_t* coverage, bool smooth) {
  return addTexture(width, height, 1, coverage, smooth);
}

TextureId Draw2D::addTexture(int width, int height, int channels, const uint8_t* pixels, bool smooth) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    logLine("Draw2D: cannot make a texture of ", width, "x", height);
    return {};
  }
  Texture t;
  t.width = width;
  t.height = height;
  t.channels = channels;
  t.smooth = smooth;
  t.live = true;
  // Without pixels, an RGBA texture starts opaque white and a coverage texture fully transparent.
  t.pixels.resize(size_t(width) * size_t(height) * size_t(channels), channels == 4 ? 255 : 0);
  if (pixels) std::memcpy(t.pixels.data(), pixels, t.pixels.size());
  textures_.push_back(std::move(t));
  // The id is the index, so entries must never be erased or reordered; destroyTexture only empties
  // them.
  return TextureId{uint32_t(textures_.size() - 1)};
}

void Draw2D::updateTexture(TextureId id, const uint8_t* pixels) {
  std::span<uint8_t> to = editTexture(id);
  if (pixels && !to.empty()) std::memcpy(to.data(), pixels, to.size());
}

std::span<uint8_t> Draw2D::editTexture(TextureId id) {
  if (!id || id.value >= textures_.size() || !textures_[id.value].live) return {};
  Texture& t = textures_[id.value];
  // Marked before the caller writes, as nothing reports the writing itself; ask for the span again
  // for each later edit.
  t.dirty = true;
  return t.pixels;
}

void Draw2D::destroyTexture(TextureId id) {
  if (!id || id.value >= textures_.size()) return;
  Texture& t = textures_[id.value];
  t.live = false;
  t.pixels = {};
  t.dirty = true;  // the renderer deletes the GPU copy on its next frame
}

size_t Draw2D::textureCount() const {
  return size_t(std::count_if(textures_.begin() + 1, textures_.end(), [](const Texture& t) { return t.live; }));
}

void Draw2D::quad(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color, TextureId texture) {
  const Vertex2D v[6] = {
      {min, uvMin, color},
      {{max.x, min.y}, {uvMax.x, uvMin.y}, color},
      {max, uvMax, color},
      {min, uvMin, color},
      {max, uvMax, color},
      {{min.x, max.y}, {uvMin.x, uvMax.y}, color},
  };
  append(v, 6, texture);
}

void Draw2D::triangles(const Vertex2D* vertices, size_t count, TextureId texture) {
  append(vertices, count - count % 3, texture);
}

void Draw2D::append(const Vertex2D* v, size_t count, TextureId texture) {
  if (count == 0) return;
  uint32_t tex = texture.value;
  if (tex >= textures_.size() || !textures_[tex].live) tex = 0;
  int clip = clipStack_.empty() ? -1 : clipStack_.back();
  // Untextured vertices carry a marker uv the shader reads as white, so they join the
  // run of whatever texture is bound: a panel of plain and textured pieces is one draw.
  Command* last = commands_.empty() ? nullptr : &commands_.back();
  // Plain, texture 3, plain, texture 5 under one clip makes two commands: the first three share
  // one that takes on texture 3, and texture 5 starts another.
  if (last && last->clip == clip && (tex == 0 || last->texture == 0 || last->texture == tex)) {
    last->count += uint32_t(count);
    if (tex) last->texture = tex;
  } else {
    commands_.push_back({tex, clip, uint32_t(vertices_.size()), uint32_t(count)});
  }
  size_t first = vertices_.size();
  vertices_.insert(vertices_.end(), v, v + count);
  if (tex == 0)
    for (size_t i = first; i < vertices_.size(); ++i) vertices_[i].uv = kWhiteUv;
}

void Draw2D::pushClip(Vec2 min, Vec2 max) {
  Rect r{glm::min(min, max), glm::max(min, max)};
  if (!clipStack_.empty()) {
    const Rect& outer = clips_[size_t(clipStack_.back())];
    r.min = glm::max(r.min, outer.min);
    // The outer max stops a clip outside its parent from turning inside out: 150..200 within
    // 0..100 becomes the empty 150..150.
    r.max = glm::max(glm::min(r.max, outer.max), r.min);
  }
  // Popped rectangles stay in clips_ until clear(), because queued commands refer to them by
  // index.
  clips_.push_back(r);
  clipStack_.push_back(int(clips_.size() - 1));
}

void Draw2D::popClip() {
  if (!clipStack_.empty()) clipStack_.pop_back();
}

void Draw2D::clear() {
  vertices_.clear();
  commands_.clear();
  clips_.clear();
  clipStack_.clear();
}

}  // namespace engine
