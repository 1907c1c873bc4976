#include "engine/ui/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::ui {
namespace {

// Shapes are predicates over the unit square, x right and y up.
bool disc(Vec2 p, Vec2 c, float r) { return glm::length2(p - c) <= r * r; }

bool ring(Vec2 p, Vec2 c, float inner, float outer) {
  float d = glm::length2(p - c);
  return d <= outer * outer && d >= inner * inner;
}

bool box(Vec2 p, Vec2 c, Vec2 half, float radius = 0) {
  Vec2 q = glm::abs(p - c) - (half - Vec2(radius));
  float outside = glm::length(glm::max(q, Vec2(0)));
  float inside = std::min(std::max(q.x, q.y), 0.f);
  return outside + inside <= radius;
}

bool capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 ab = b - a;
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
  return glm::length2(p - (a + ab * t)) <= r * r;
}

template <size_t N>
bool polygon(Vec2 p, const std::array<Vec2, N>& pts) {
  bool inside = false;
  for (size_t i = 0, j = N - 1; i < N; j = i++) {
    if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
        p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
      inside = !inside;
  }
  return inside;
}

const std::array<Vec2, 10>& starPoints() {
  static const std::array<Vec2, 10> pts = [] {
    std::array<Vec2, 10> a{};
    for (int i = 0; i < 10; ++i) {
      float r = (i % 2 == 0) ? 0.49f : 0.2f;
      float ang = (90.f + 36.f * float(i)) * kDeg2Rad;
      a[size_t(i)] = Vec2(0.5f, 0.53f) + Vec2(std::cos(ang), std::sin(ang)) * r;
    }
    return a;
  }();
  return pts;
}

bool inside(Sprite s, Vec2 p) {
  switch (s) {
    case Sprite::None:
    case Sprite::Count: return true;
    case Sprite::Vignette: return false;  // graded: see vignette()
    case Sprite::Rounded:
      return box(p, {0.5f, 0.5f}, {0.5f, 0.5f}, float(SpriteAtlas::kPanelRadius) / SpriteAtlas::kCell);
    case Sprite::Circle: return disc(p, {0.5f, 0.5f}, 0.49f);
    case Sprite::Ring: return ring(p, {0.5f, 0.5f}, 0.36f, 0.49f);
    case Sprite::Star: return polygon(p, starPoints());
    case Sprite::Arrow: {
      static const std::array<Vec2, 3> head{Vec2(0.48f, 0.14f), Vec2(0.93f, 0.5f), Vec2(0.48f, 0.86f)};
      return box(p, {0.32f, 0.5f}, {0.24f, 0.12f}) || polygon(p, head);
    }
    case Sprite::Lock: {
      bool body = box(p, {0.5f, 0.33f}, {0.33f, 0.26f}, 0.06f);
      bool shackle = (p.y >= 0.6f && ring(p, {0.5f, 0.6f}, 0.14f, 0.24f)) ||
                     box(p, {0.31f, 0.58f}, {0.05f, 0.03f}) || box(p, {0.69f, 0.58f}, {0.05f, 0.03f});
      bool keyhole = disc(p, {0.5f, 0.38f}, 0.065f) || box(p, {0.5f, 0.27f}, {0.03f, 0.09f});
      return (body && !keyhole) || shackle;
    }
    case Sprite::Play: {
      static const std::array<Vec2, 3> tri{Vec2(0.22f, 0.1f), Vec2(0.88f, 0.5f), Vec2(0.22f, 0.9f)};
      return polygon(p, tri);
    }
    case Sprite::Pause:
      return box(p, {0.32f, 0.5f}, {0.11f, 0.38f}, 0.04f) || box(p, {0.68f, 0.5f}, {0.11f, 0.38f}, 0.04f);
    case Sprite::Gift: {
      bool boxPart = box(p, {0.5f, 0.3f}, {0.36f, 0.24f}, 0.03f) || box(p, {0.5f, 0.64f}, {0.43f, 0.08f}, 0.03f);
      bool gaps = (p.y > 0.54f && p.y < 0.57f) ||
                  ((p.x > 0.41f && p.x < 0.44f) || (p.x > 0.56f && p.x < 0.59f));
      bool bow = (ring(p, {0.37f, 0.83f}, 0.05f, 0.12f) || ring(p, {0.63f, 0.83f}, 0.05f, 0.12f)) && p.y > 0.74f;
      return (boxPart && !gaps) || bow;
    }
    case Sprite::Coin:
      return disc(p, {0.5f, 0.5f}, 0.49f) && !ring(p, {0.5f, 0.5f}, 0.35f, 0.4f) &&
             !box(p, {0.5f, 0.5f}, {0.04f, 0.18f});
    case Sprite::Heart: {
      float x = (p.x - 0.5f) * 2.35f, y = (p.y - 0.46f) * 2.35f;
      float a = x * x + y * y - 1.f;
      return a * a * a - x * x * y * y * y <= 0.f;
    }
    case Sprite::Fist: {
      bool palm = box(p, {0.5f, 0.42f}, {0.31f, 0.25f}, 0.09f);
      bool knuckles = false;
      for (float x : {0.28f, 0.43f, 0.58f, 0.73f}) knuckles = knuckles || disc(p, {x, 0.64f}, 0.09f);
      bool wrist = box(p, {0.52f, 0.12f}, {0.2f, 0.1f}, 0.03f);
      bool gaps = false;
      for (float x : {0.355f, 0.505f, 0.655f}) gaps = gaps || (std::fabs(p.x - x) < 0.012f && p.y > 0.5f);
      bool thumbLine = std::fabs(p.y - 0.47f) < 0.012f && p.x > 0.19f && p.x < 0.6f;
      bool cuff = std::fabs(p.y - 0.2f) < 0.012f;
      return (palm || knuckles || wrist) && !gaps && !thumbLine && !cuff;
    }
    case Sprite::Boot: {
      bool shaft = box(p, {0.44f, 0.62f}, {0.16f, 0.31f}, 0.03f);
      bool foot = box(p, {0.58f, 0.24f}, {0.32f, 0.15f}, 0.1f);
      bool heel = box(p, {0.36f, 0.12f}, {0.1f, 0.07f}, 0.02f);
      bool sole = std::fabs(p.y - 0.17f) < 0.015f;
      bool top = std::fabs(p.y - 0.82f) < 0.015f;
      return (shaft || foot || heel) && !sole && !top;
    }
    case Sprite::Wing: {
      Vec2 root(0.16f, 0.3f);
      const float angles[4] = {8.f, 28.f, 48.f, 68.f};
      const float lengths[4] = {0.78f, 0.72f, 0.62f, 0.48f};
      bool feathers = false;
      for (int i = 0; i < 4; ++i) {
        Vec2 tip = root + Vec2(std::cos(angles[i] * kDeg2Rad), std::sin(angles[i] * kDeg2Rad)) * lengths[i];
        feathers = feathers || capsule(p, root, tip, 0.075f);
      }
      return feathers || disc(p, root, 0.14f);
    }
    case Sprite::Check:
      return capsule(p, {0.16f, 0.52f}, {0.4f, 0.24f}, 0.085f) || capsule(p, {0.4f, 0.24f}, {0.86f, 0.8f}, 0.085f);
    case Sprite::Cross:
      return capsule(p, {0.2f, 0.2f}, {0.8f, 0.8f}, 0.085f) || capsule(p, {0.2f, 0.8f}, {0.8f, 0.2f}, 0.085f);
  }
  return false;
}

}  // namespace

const std::vector<std::string>& spriteNames() {
  static const std::vector<std::string> names{"none", "rounded", "circle", "ring", "star", "arrow",
                                              "lock", "play", "pause", "gift", "coin", "heart",
                                              "fist", "boot", "wing", "check", "cross", "vignette"};
  return names;
}

// A graded shape, not a predicate: a faint veil over the middle, deepening from half way
// out to nearly opaque at the edges (stretched over a screen, the middle stays readable).
float vignette(Vec2 p) {
  const float r = glm::length((p - Vec2(0.5f)) * 2.f);
  const float t = std::clamp((r - 0.45f) / 0.7f, 0.f, 1.f);
  return 0.12f + 0.88f * t * t * (3 - 2 * t);
}

void rasterizeSprite(Sprite sprite, int size, std::vector<uint8_t>& alpha) {
  constexpr int kSub = 4;  // 4×4 samples a pixel
  alpha.assign(size_t(size) * size_t(size), 0);
  if (sprite == Sprite::Vignette) {
    for (int row = 0; row < size; ++row)
      for (int col = 0; col < size; ++col) {
        const Vec2 p((float(col) + 0.5f) / float(size), 1.f - (float(row) + 0.5f) / float(size));
        alpha[size_t(row) * size_t(size) + size_t(col)] = uint8_t(std::lround(vignette(p) * 255));
      }
    return;
  }
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      int hits = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          float u = (float(col) + (float(sx) + 0.5f) / kSub) / float(size);
          float v = 1.f - (float(row) + (float(sy) + 0.5f) / kSub) / float(size);
          hits += inside(sprite, {u, v}) ? 1 : 0;
        }
      alpha[size_t(row) * size_t(size) + size_t(col)] = uint8_t((hits * 255 + kSub * kSub / 2) / (kSub * kSub));
    }
}

SpriteAtlas::SpriteAtlas()
    : rows_((int(Sprite::Count) + kColumns - 1) / kColumns),
      coverage_(size_t(kColumns * kStride) * size_t(rows_ * kStride), 0),
      ready_(size_t(Sprite::Count), false) {}

void SpriteAtlas::ensure(Sprite s) {
  size_t index = size_t(s);
  if (index >= ready_.size() || ready_[index]) return;
  rasterizeSprite(s, kCell, scratch_);
  int cx = int(index) % kColumns * kStride, cy = int(index) / kColumns * kStride;
  int w = width();
  for (int y = 0; y < kStride; ++y)
    for (int x = 0; x < kStride; ++x) {
      // The padding repeats the nearest edge pixel so filtering never reads a neighbour.
      int sx = std::clamp(x - kPad, 0, kCell - 1), sy = std::clamp(y - kPad, 0, kCell - 1);
      coverage_[size_t(cy + y) * size_t(w) + size_t(cx + x)] = scratch_[size_t(sy) * kCell + size_t(sx)];
    }
  ready_[index] = true;
  dirty_ = true;
}

Rect SpriteAtlas::uv(Sprite s) const {
  int index = int(s);
  float w = float(width()), h = float(height());
  float x0 = float(index % kColumns * kStride + kPad), y0 = float(index / kColumns * kStride + kPad);
  // A plain rectangle samples the middle of its (solid) cell, away from any edge.
  if (s == Sprite::None) {
    Vec2 c(x0 + kCell * 0.5f, y0 + kCell * 0.5f);
    return {{c.x / w, c.y / h}, {c.x / w, c.y / h}};
  }
  return {{x0 / w, (y0 + kCell) / h}, {(x0 + kCell) / w, y0 / h}};
}

float SpriteAtlas::borderUv(Sprite s) {
  return s == Sprite::Rounded ? float(kPanelRadius) / float(kCell) : 0.f;
}

}  // namespace engine::ui
