/*
 * Moves scenery a little each frame: sweeps between two bounds, a height that rises and falls, and
 * steady spins. The sliding movers all go through sweepStep, which gets the class's shared
 * progress and the object's own bounds by reference and changes them in place. The height is
 * worked out from game time alone, so it keeps no progress.
 */
#include "game/world/animators.h"

#include <cmath>
#include <utility>

#include "engine/core/world.h"

namespace game::world {

float pingPong(float t, float length) {
  // Written as a negated test so that a length that is not a number is caught too.
  if (!(length > 0) || !std::isfinite(t)) return 0;
  const float period = 2 * length;
  float r = std::fmod(t, period);
  // fmod keeps the sign of t. With t = -1 and length 3, r goes from -1 to 5, and the result is 3 -
  // |5 - 3| = 1.
  if (r < 0) r += period;
  return length - std::fabs(r - length);
}

void sweepStep(engine::Component& c, float& t, float& min, float& max, int axis, float rate) {
  engine::Transform& tr = c.transform();
  engine::Vec3 p = tr.position();
  const float u = t < 0 ? 0.f : t > 1 ? 1.f : t;
  p[axis] = min + (max - min) * u;
  tr.setPosition(p);
  t += rate * c.world().time().deltaTime();
  // The swap makes the next sweep start where this one ended: bounds -1 and 1 become 1 and -1, and
  // t = 0 then places the object at 1. Progress beyond 1 is dropped.
  if (t > 1) {
    std::swap(min, max);
    t = 0;
  }
}

#define IH_DESCRIBE_SWEEP(Name) \
  void Name::describe(engine::TypeBuilder<Name>& b) { describeSweep(b); }
IH_DESCRIBE_SWEEP(MovementToX)
IH_DESCRIBE_SWEEP(MovementToX1)
IH_DESCRIBE_SWEEP(MovementToX2)
IH_DESCRIBE_SWEEP(MovementToX3)
IH_DESCRIBE_SWEEP(MovementToZ)
IH_DESCRIBE_SWEEP(MovementToZ1)
IH_DESCRIBE_SWEEP(MovementToZ2)
#undef IH_DESCRIBE_SWEEP

void MovementToY::describe(engine::TypeBuilder<MovementToY>& b) {
  b.field("speed", &MovementToY::speed).field("min", &MovementToY::min).field("max", &MovementToY::max);
}

void MovementToY::update() {
  engine::Transform& tr = transform();
  engine::Vec3 p = tr.position();
  // With speed 1, min 2 and max 5, time 4 gives pingPong(4, 3) = 2, so a height of 4.
  p.y = PingPong(float(world().time().time()) * speed, min, max);
  tr.setPosition(p);
}

void Carrotate::describe(engine::TypeBuilder<Carrotate>& b) { b.field("speed", &Carrotate::speed); }
void Carrotate::update() { transform().rotate(engine::Vec3(0, speed, 0)); }

void Keyrotate::describe(engine::TypeBuilder<Keyrotate>& b) { b.field("RotationSpeed", &Keyrotate::RotationSpeed); }
void Keyrotate::update() { transform().rotate(engine::Vec3(0, RotationSpeed * world().time().deltaTime(), 0)); }

void ObjectRotaion::describe(engine::TypeBuilder<ObjectRotaion>&) {}
void ObjectRotaion::update() { transform().rotate(engine::Vec3(0, kDegreesPerSecond * world().time().deltaTime(), 0)); }

void rotation::describe(engine::TypeBuilder<rotation>& b) { b.field("RotationSpeed", &rotation::RotationSpeed); }
void rotation::update() { transform().rotate(engine::Vec3(0, 0, RotationSpeed * world().time().deltaTime())); }

}  // namespace game::world
