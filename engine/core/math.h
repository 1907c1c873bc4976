#pragma once
// Vector maths for the whole engine: glm types under short names, plus the conventions
// the game relies on.
//
// Axes: x right, y up, z forward. A transform's forward is its rotation applied to +z.
// Euler angles are degrees, applied z, then x, then y (roll, pitch, yaw), so a positive
// y angle turns forward toward +x and a positive x angle tilts forward downward.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/norm.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
  Vec4 vec() const { return {r, g, b, a}; }
};

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg2Rad = kPi / 180.f;
inline constexpr float kRad2Deg = 180.f / kPi;

inline Quat quatIdentity() { return Quat(1, 0, 0, 0); }
Quat quatFromEuler(Vec3 degrees);
// Degrees, each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
Quat quatAngleAxis(float degrees, Vec3 axis);
// Rotation that looks along `forward` with `up` as close to up as possible.
Quat quatLookRotation(Vec3 forward, Vec3 up = {0, 1, 0});
// Angle in degrees between two rotations.
float quatAngle(const Quat& a, const Quat& b);
Quat quatRotateTowards(const Quat& from, const Quat& to, float maxDegrees);

float clamp01(float v);
// Toward zero, held to int's range; NaN gives 0 (a plain int() of these is undefined).
int saturatingInt(double v);
float lerp(float a, float b, float t);
float moveTowards(float current, float target, float maxDelta);
// Shortest difference between two angles in degrees, in (-180, 180].
float deltaAngle(float from, float to);
// Critically damped approach (the smoothing used by damped animation parameters).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
float signedAngle(Vec3 from, Vec3 to, Vec3 axis);

}  // namespace engine
