#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Frame2 Frame2::inverse() const {
  float det = x.x * y.y - y.x * x.y;
  if (det == 0) return {{0, 0}, {0, 0}, {0, 0}};
  float inv = 1.f / det;
  Frame2 r;
  r.x = Vec2(y.y, -x.y) * inv;
  r.y = Vec2(-y.x, x.x) * inv;
  r.origin = -(r.x * origin.x + r.y * origin.y);
  return r;
}

Frame2 Frame2::rotationScale(float degrees, Vec2 scale) {
  if (degrees == 0) return {{scale.x, 0}, {0, scale.y}, {0, 0}};
  float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
  return {Vec2(c, s) * scale.x, Vec2(-s, c) * scale.y, {0, 0}};
}

Rect mapBounds(const Frame2& f, const Rect& r) {
  Vec2 a = f.apply(r.min), b = f.apply({r.max.x, r.min.y});
  Vec2 c = f.apply(r.max), d = f.apply({r.min.x, r.max.y});
  return {glm::min(glm::min(a, b), glm::min(c, d)), glm::max(glm::max(a, b), glm::max(c, d))};
}

float canvasScale(Vec2 screen, Vec2 reference, ScaleMode mode, float match, float constantScale) {
  if (mode == ScaleMode::ConstantPixelSize || reference.x <= 0 || reference.y <= 0)
    return constantScale > 0 ? constantScale : 1.f;
  float sx = screen.x / reference.x, sy = screen.y / reference.y;
  if (sx <= 0 || sy <= 0) return 1.f;
  switch (mode) {
    case ScaleMode::Expand: return std::min(sx, sy);
    case ScaleMode::Shrink: return std::max(sx, sy);
    default: {
      float m = std::clamp(match, 0.f, 1.f);
      return std::exp2(lerp(std::log2(sx), std::log2(sy), m));
    }
  }
}

Resolved resolvePlacement(const Rect& parent, const Placement& p) {
  Vec2 psize = parent.size();
  Vec2 regionMin = parent.min + psize * p.anchorMin;
  Vec2 regionMax = parent.min + psize * p.anchorMax;
  Vec2 size = (regionMax - regionMin) + p.sizeDelta;
  Resolved r;
  r.pivotPoint = regionMin + (regionMax - regionMin) * p.pivot + p.anchoredPosition;
  r.local.min = -size * p.pivot;
  r.local.max = size * (Vec2(1) - p.pivot);
  return r;
}

}  // namespace engine::ui
