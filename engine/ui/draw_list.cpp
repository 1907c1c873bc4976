/*
 * Appends triangles to one vertex array and cuts it into batches: setting a texture or clip only
 * records state, and the next triangle extends the last batch if both match or opens a new one.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

void DrawList::setClip(bool clipped, const Rect& clip) {
  clipped_ = clipped;
  clip_ = clipped ? clip : Rect{};
}

DrawBatch& DrawList::current() {
  if (!batches_.empty()) {
    DrawBatch& b = batches_.back();
    bool sameClip = b.clipped == clipped_ &&
                    (!clipped_ || (b.clip.min == clip_.min && b.clip.max == clip_.max));
    if (b.texture == texture_ && sameClip) return b;
  }
  DrawBatch b;
  b.texture = texture_;
  b.clipped = clipped_;
  b.clip = clip_;
  b.first = uint32_t(vertices_.size());
  batches_.push_back(b);
  return batches_.back();
}

void DrawList::triangle(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
  // Must run before the vertices are appended, since a new batch takes its `first` from the
  // current vertex count.
  DrawBatch& batch = current();
  vertices_.push_back(a);
  vertices_.push_back(b);
  vertices_.push_back(c);
  batch.count += 3;
}

void DrawList::quad(const UiVertex& a, const UiVertex& b, const UiVertex& c, const UiVertex& d) {
  triangle(a, b, c);
  triangle(a, c, d);
}

float coveredArea(const DrawList& list, size_t firstVertex, size_t lastVertex) {
  const auto& v = list.vertices();
  lastVertex = std::min(lastVertex, v.size());
  float area = 0;
  for (size_t i = firstVertex; i + 2 < lastVertex; i += 3) {
    Vec2 a = v[i].pos, b = v[i + 1].pos, c = v[i + 2].pos;
    // Half the cross product; fabs makes either winding count, so (0,0), (4,0), (0,2) gives 4.
    area += 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  }
  return area;
}

}  // namespace engine::ui
