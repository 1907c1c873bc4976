#pragma once
// Screen-UI geometry without any engine state: rectangles, the 2D frames elements live
// in, anchor layout and canvas scaling. Everything here is plain arithmetic, so layout
// is testable without a window or a GPU.
//
// Conventions:
//   - Canvas units are reference pixels: at the reference resolution (1280×720 by
//     default) one unit is one screen pixel; elsewhere the canvas scale maps them.
//   - Inside a canvas, x grows to the right and y grows UP (anchor 0,0 is the
//     bottom-left of the parent, 1,1 its top-right), like the rest of the engine.
//   - Screen pixels (what the renderer and pointers use) have their origin at the
//     top-left with y growing down; the canvas frame does the flip.
#include "engine/core/math.h"

namespace engine::ui {

struct Rect {
  Vec2 min{0};
  Vec2 max{0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  float area() const { return (max.x - min.x) * (max.y - min.y); }
  // Empty (min > max) when the two do not overlap.
  Rect intersect(const Rect& o) const { return {glm::max(min, o.min), glm::min(max, o.max)}; }
  bool empty() const { return max.x <= min.x || max.y <= min.y; }
};

// A 2D affine map p → origin + x·p.x + y·p.y: translation, rotation, scale and the
// canvas's y flip in one.
struct Frame2 {
  Vec2 x{1, 0};
  Vec2 y{0, 1};
  Vec2 origin{0};

  Vec2 apply(Vec2 p) const { return origin + x * p.x + y * p.y; }
  Vec2 applyVector(Vec2 v) const { return x * v.x + y * v.y; }
  // `this` after `inner`: (a * b).apply(p) == a.apply(b.apply(p)).
  Frame2 operator*(const Frame2& inner) const {
    return {applyVector(inner.x), applyVector(inner.y), apply(inner.origin)};
  }
  Frame2 inverse() const;
  // True when the map keeps axes on axes (no rotation): text can snap to pixels.
  bool axisAligned() const { return x.y == 0 && y.x == 0; }
  // Screen pixels per local unit, averaged over both axes.
  float unitScale() const { return 0.5f * (glm::length(x) + glm::length(y)); }

  static Frame2 translation(Vec2 t) { return {{1, 0}, {0, 1}, t}; }
  // Counter-clockwise on screen for positive degrees (y up).
  static Frame2 rotationScale(float degrees, Vec2 scale);
};

// Axis-aligned bounds of a rectangle after the map.
Rect mapBounds(const Frame2& f, const Rect& r);

// How a canvas turns screen size into a scale.
enum class ScaleMode { MatchWidthOrHeight, Expand, Shrink, ConstantPixelSize };

// Screen pixels per canvas unit. `match` blends, in log space, from fitting the width
// (0) to fitting the height (1); Expand keeps the whole reference area visible, Shrink
// fills the screen with it; ConstantPixelSize uses `constantScale`.
float canvasScale(Vec2 screen, Vec2 reference, ScaleMode mode, float match, float constantScale = 1);

// One element's placement inside its parent's rectangle (both in the parent's frame).
struct Placement {
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0};
  Vec2 sizeDelta{100, 100};
};

// The anchored layout rule. The anchors mark a region of the parent (fractions of its
// size); the element is that region grown by `sizeDelta`; its pivot (a fraction of its
// own size) sits at the region's pivot point moved by `anchoredPosition`.
//   pivotPoint = parent(anchorMin + (anchorMax - anchorMin)·pivot) + anchoredPosition
//   size       = parent.size·(anchorMax - anchorMin) + sizeDelta
// Returns the pivot point in the parent's frame and the element's rectangle in its own
// frame (origin at the pivot).
struct Resolved {
  Vec2 pivotPoint{0};
  Rect local;
};
Resolved resolvePlacement(const Rect& parent, const Placement& p);

}  // namespace engine::ui
