#include "engine/ui/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::ui {
namespace {

Vec2 uvAt(const Rect& r, const Rect& uv, Vec2 p) {
  Vec2 size = r.size();
  Vec2 t((size.x != 0 ? (p.x - r.min.x) / size.x : 0), (size.y != 0 ? (p.y - r.min.y) / size.y : 0));
  return uv.min + (uv.max - uv.min) * t;
}

UiVertex vertex(const Frame2& frame, const Rect& r, const Rect& uv, Vec2 p, Color c) {
  return {frame.apply(p), uvAt(r, uv, p), c};
}

// A point on the boundary of the square [-1,1]² in direction `radians`.
Vec2 squarePoint(float radians) {
  Vec2 d(std::cos(radians), std::sin(radians));
  float m = std::max(std::fabs(d.x), std::fabs(d.y));
  return d / m;
}

}  // namespace

Rect fillRect(const Rect& r, const FillSpec& fill) {
  float a = std::clamp(fill.amount, 0.f, 1.f);
  Rect f = r;
  Vec2 size = r.size();
  if (fill.method == FillMethod::Horizontal) {
    if (fill.origin == 1) f.min.x = r.max.x - size.x * a;
    else f.max.x = r.min.x + size.x * a;
  } else if (fill.method == FillMethod::Vertical) {
    if (fill.origin == 1) f.min.y = r.max.y - size.y * a;
    else f.max.y = r.min.y + size.y * a;
  }
  return f;
}

void emitRect(DrawList& out, const Frame2& frame, const Rect& r, const Rect& uv, Color color, const Rect* clip) {
  Rect q = clip ? r.intersect(*clip) : r;
  if (q.empty()) return;
  out.quad(vertex(frame, r, uv, q.min, color), vertex(frame, r, uv, {q.max.x, q.min.y}, color),
           vertex(frame, r, uv, q.max, color), vertex(frame, r, uv, {q.min.x, q.max.y}, color));
}

void emitImage(DrawList& out, const Frame2& frame, const Rect& r, const Rect& uv, Color color,
               const SliceSpec& slice, const FillSpec& fill) {
  if (r.empty()) return;
  if (fill.method == FillMethod::Radial360) {
    emitRadial(out, frame, r, uv, color, fill.amount, fill.origin, fill.clockwise);
    return;
  }
  Rect f = fillRect(r, fill);
  if (f.empty()) return;
  const Rect* clip = fill.method == FillMethod::None ? nullptr : &f;
  Vec2 size = r.size();
  float b = std::min({slice.border, size.x * 0.5f, size.y * 0.5f});
  if (b <= 0 || slice.borderUv <= 0) {
    emitRect(out, frame, r, uv, color, clip);
    return;
  }
  // A border squeezed by a small rectangle takes proportionally less of the bitmap, so
  // the corners shrink instead of being cut.
  float bu = slice.borderUv * (b / slice.border);
  std::array<float, 4> xs{r.min.x, r.min.x + b, r.max.x - b, r.max.x};
  std::array<float, 4> ys{r.min.y, r.min.y + b, r.max.y - b, r.max.y};
  Vec2 du = uv.max - uv.min;
  std::array<float, 4> us{uv.min.x, uv.min.x + du.x * bu, uv.max.x - du.x * bu, uv.max.x};
  std::array<float, 4> vs{uv.min.y, uv.min.y + du.y * bu, uv.max.y - du.y * bu, uv.max.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect cell{{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}};
      if (cell.empty()) continue;
      Rect cellUv{{us[i], vs[j]}, {us[i + 1], vs[j + 1]}};
      emitRect(out, frame, cell, cellUv, color, clip);
    }
}

void emitRadial(DrawList& out, const Frame2& frame, const Rect& r, const Rect& uv, Color color,
                float amount, int origin, bool clockwise) {
  float a = std::clamp(amount, 0.f, 1.f);
  if (a <= 0 || r.empty()) return;
  // Start directions: bottom, right, top, left.
  static constexpr float kStart[4] = {-90.f, 0.f, 90.f, 180.f};
  float start = kStart[std::clamp(origin, 0, 3)];
  float sweep = 360.f * a;
  float dir = clockwise ? -1.f : 1.f;

  // Boundary points of the sector: its start, the square's corners inside it, its end.
  std::array<float, 6> offsets{};
  int n = 0;
  offsets[size_t(n++)] = 0;
  std::array<float, 4> corners{};
  int nc = 0;
  for (float corner : {45.f, 135.f, 225.f, 315.f}) {
    float off = std::fmod(dir * (corner - start) + 720.f, 360.f);
    if (off > 0 && off < sweep) corners[size_t(nc++)] = off;
  }
  for (int i = 1; i < nc; ++i)  // at most four: insertion order
    for (int j = i; j > 0 && corners[size_t(j)] < corners[size_t(j - 1)]; --j) std::swap(corners[size_t(j)], corners[size_t(j - 1)]);
  for (int i = 0; i < nc; ++i) offsets[size_t(n++)] = corners[size_t(i)];
  offsets[size_t(n++)] = sweep;

  Vec2 c = r.center(), h = r.size() * 0.5f;
  UiVertex centre = vertex(frame, r, uv, c, color);
  UiVertex prev = vertex(frame, r, uv, c + squarePoint((start) * kDeg2Rad) * h, color);
  for (int i = 1; i < n; ++i) {
    Vec2 p = c + squarePoint((start + dir * offsets[size_t(i)]) * kDeg2Rad) * h;
    UiVertex next = vertex(frame, r, uv, p, color);
    out.triangle(centre, prev, next);
    prev = next;
  }
}

}  // namespace engine::ui
