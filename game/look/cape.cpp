#include "game/look/cape.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"

namespace game::look {

using engine::Vec3;

void Cape::describe(engine::TypeBuilder<Cape>& t) {
  t.field("segments", &Cape::segments)
      .field("length", &Cape::length)
      .field("width", &Cape::width)
      .field("hemWidth", &Cape::hemWidth)
      .field("thickness", &Cape::thickness)
      .field("color", &Cape::color)
      .field("material", &Cape::material)
      .field("damping", &Cape::damping)
      .field("gravity", &Cape::gravity)
      .field("clearance", &Cape::clearance);
}

int Cape::segmentCount() const { return std::clamp(segments, 1, kMaxSegments); }

void Cape::onStart() {
  const int n = segmentCount();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* part = world().createObject("cape" + std::to_string(i), &object());
    auto* r = part->addComponent<engine::MeshRenderer>();
    r->mesh = "cube";
    r->color = color;
    if (material) r->materials = {material};
    parts_[size_t(i)] = part;
  }
  started_ = true;
  settle();
  place();
}

void Cape::onEnable() {
  // Back on (a giant turned small again): hang straight down rather than snap from
  // where the cloth was left.
  if (started_) settle();
}

void Cape::followHeading() {
  Vec3 fwd = transform().forward();
  fwd.y = 0;
  if (glm::length(fwd) > 1e-3f) heading_ = glm::normalize(fwd);
}

// Straight down the back from the shoulders, at rest.
void Cape::settle() {
  const engine::Transform& t = transform();
  const float seg = length / float(segmentCount());
  followHeading();
  const Vec3 back = -heading_ * clearance;
  for (int i = 0; i <= segmentCount(); ++i) {
    nodes_[size_t(i)] = prev_[size_t(i)] = t.position() + back + Vec3(0, -seg * float(i), 0);
  }
}

void Cape::step(float dt) {
  const engine::Transform& t = transform();
  const int n = segmentCount();
  const float seg = length / float(n);
  const Vec3 top = t.position();
  // The back's plane faces the way the wearer heads, level: the joint itself pitches and
  // twists with every blow, and a plane tilted with it would push the cloth up over the
  // head.
  // The cloth turns with the wearer: left where it hung, a quick turn (the hero swings
  // round with the view) swept the back through it and whipped the pieces into a zigzag.
  const Vec3 before = heading_;
  followHeading();
  const Vec3 fwd = heading_;
  const float turn = std::atan2(glm::cross(before, fwd).y, glm::dot(before, fwd));
  if (std::abs(turn) > 1e-4f) {
    const engine::Quat q = engine::quatAngleAxis(glm::degrees(turn), {0, 1, 0});
    for (int i = 1; i <= n; ++i) {
      nodes_[size_t(i)] = top + q * (nodes_[size_t(i)] - top);
      prev_[size_t(i)] = top + q * (prev_[size_t(i)] - top);
    }
  }
  // Damping given per 1/60 s, so the cloth moves alike at any frame rate.
  const float keep = std::pow(std::clamp(damping, 0.f, 1.f), dt * 60);
  nodes_[0] = prev_[0] = top;
  for (int i = 1; i <= n; ++i) {
    Vec3& p = nodes_[size_t(i)];
    Vec3 v = (p - prev_[size_t(i)]) * keep;
    prev_[size_t(i)] = p;
    p += v + Vec3(0, -gravity * dt * dt, 0);
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 1; i <= n; ++i) {
      Vec3& p = nodes_[size_t(i)];
      const Vec3& up = nodes_[size_t(i - 1)];
      Vec3 d = p - up;
      float len = glm::length(d);
      p = up + (len > 1e-5f ? d / len : Vec3(0, -1, 0)) * seg;
      // Never through the wearer (a plane just behind the back) and never over the
      // shoulders: the cloth may stream out level behind, not stand up.
      float ahead = glm::dot(p - top, fwd) + clearance * float(i);
      if (ahead > 0) p -= fwd * ahead;
      p.y = std::min(p.y, top.y);
    }
  }
}

void Cape::place() {
  const int n = segmentCount();
  const float seg = length / float(n);
  // Across the back, level: the joint's own right twists with every blow.
  const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), heading_));
  for (int i = 0; i < n; ++i) {
    engine::GameObject* part = parts_[size_t(i)].get();
    if (!part) continue;
    Vec3 a = nodes_[size_t(i)], b = nodes_[size_t(i + 1)];
    Vec3 down = b - a;
    float len = glm::length(down);
    down = len > 1e-5f ? down / len : Vec3(0, -1, 0);
    // The segment's y runs up along the cloth, x across it (the wearer's right), z out
    // of its face.
    Vec3 y = -down;
    Vec3 z = glm::cross(right, y);
    if (glm::length(z) < 1e-4f) z = transform().forward();
    z = glm::normalize(z);
    Vec3 x = glm::cross(y, z);
    engine::Quat q = glm::quat_cast(glm::mat3(x, y, z));
    float f = (float(i) + 0.5f) / float(n);
    part->transform().setPositionAndRotation((a + b) * 0.5f, q);
    // Parts hang under the cape's object: divide out whatever scale it has.
    Vec3 parentScale = transform().lossyScale();
    Vec3 want(width + (hemWidth - width) * f, seg * 1.08f, thickness);
    part->transform().setLocalScale(want / glm::max(glm::abs(parentScale), Vec3(1e-4f)));
  }
}

void Cape::lateUpdate() {
  if (!started_) return;
  float dt = world().time().deltaTime();
  if (dt > 0) {
    // Long frames in small steps, so a hitch does not fling the cloth.
    int steps = std::clamp(int(std::ceil(dt / (1.f / 60))), 1, 4);
    for (int s = 0; s < steps; ++s) step(std::min(dt / float(steps), 1.f / 30));
  } else {
    // Time stopped (a panel): the cloth keeps its shape and follows the wearer.
    Vec3 shift = transform().position() - nodes_[0];
    for (int i = 0; i <= segmentCount(); ++i) {
      nodes_[size_t(i)] += shift;
      prev_[size_t(i)] += shift;
    }
  }
  // Only pictures read the cloth's parts.
  world().forPictures(*this, placeWaiting_, [](engine::Component& c) { static_cast<Cape&>(c).place(); });
}

}  // namespace game::look
