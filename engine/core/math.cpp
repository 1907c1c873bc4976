/*
 * Implements the rotation, angle and smoothing helpers that transforms and other engine code build
 * on. Lengths are tested before a division and sines and cosines are clamped before asin or acos,
 * so near-zero vectors and rounding errors give a defined result instead of NaN. Nothing here
 * keeps state between calls: smoothDamp leaves its velocity with the caller, who must pass the
 * same variable each step.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

Quat quatAngleAxis(float degrees, Vec3 axis) {
  float len = glm::length(axis);
  if (len < 1e-9f) return quatIdentity();
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat quatFromEuler(Vec3 d) {
  return quatAngleAxis(d.y, {0, 1, 0}) * quatAngleAxis(d.x, {1, 0, 0}) * quatAngleAxis(d.z, {0, 0, 1});
}

// fmod keeps the sign of its input, so -90 needs the added turn to become 270. Results within 1e-4
// of 360 snap to 0, so a tiny negative rounding error does not read as almost a full turn.
static float wrap360(float a) {
  a = std::fmod(a, 360.f);
  if (a < 0) a += 360.f;
  if (a >= 360.f - 1e-4f) a = 0;
  return a;
}

Vec3 eulerFromQuat(const Quat& qIn) {
  // R = Ry * Rx * Rz; read the angles back off the rotation matrix.
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);
  // glm is column-major: m[col][row].
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  // Close to a pitch of 90 or -90 degrees, yaw and roll turn about the same line and cannot be
  // told apart. There z is set to 0 and y takes the whole turn.
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg)};
}

Quat quatLookRotation(Vec3 forward, Vec3 up) {
  if (glm::length2(forward) < 1e-12f) return quatIdentity();
  Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::length2(r) < 1e-12f) {
    // Looking straight up or down: pick any right vector.
    r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::length2(r) < 1e-12f) r = Vec3(1, 0, 0);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float quatAngle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.f);
  return 2.f * std::acos(d) * kRad2Deg;
}

Quat quatRotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = quatAngle(from, to);
  if (angle < 1e-4f) return to;
  // With 90 degrees to go and maxDegrees 30, t is 1/3; a larger step stops at the target.
  float t = std::min(1.f, maxDegrees / angle);
  return glm::slerp(from, to, t);
}

int saturatingInt(double v) {
  if (!(v == v)) return 0;
  if (v <= double(INT_MIN)) return INT_MIN;
  if (v >= double(INT_MAX)) return INT_MAX;
  return int(v);
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float deltaAngle(float from, float to) {
  // From 350 to 10 the raw difference is -340, which becomes 20.
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  if (deltaTime <= 0) return current;
  float omega = 2.f / smoothTime;
  float x = omega * deltaTime;
  // A cheap approximation of e^-x that stays below 1 for positive x.
  float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float out = target + (change + temp) * exp;
  // The step reached or passed the requested target: land on it, which also makes the velocity 0.
  if ((original - current > 0.f) == (out > original)) {
    out = original;
    velocity = (out - original) / deltaTime;
  }
  return out;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDistance || len < 1e-9f) return target;
  return current + d / len * maxDistance;
}

float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-9f || lt < 1e-9f) return 0;
  float c = std::clamp(glm::dot(from, to) / (lf * lt), -1.f, 1.f);
  float angle = std::acos(c) * kRad2Deg;
  // acos gives only 0 to 180; the cross product supplies the side. From +z to +x about +y is +90.
  return glm::dot(glm::cross(from, to), axis) < 0 ? -angle : angle;
}

}  // namespace engine
