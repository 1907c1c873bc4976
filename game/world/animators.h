#pragma once
// Scenery animators: each moves its own object from its fields and the frame time,
// with no game logic.
//
// Sliding movers: one algorithm, seven classes that differ in the world axis and in
// the rate of their sweep progress `t` (per second):
//   MovementToX, MovementToX1, MovementToX2, MovementToX3   x, 3 (a sweep in 1/3 s)
//   MovementToZ, MovementToZ1, MovementToZ2                  z, 2 (a sweep in 1/2 s)
// Every frame the moved coordinate of the world position is set to the point between
// `min` and `max` at `t`, then `t` advances; past 1 this object swaps its `min` and `max`
// and `t` starts again at 0. `t` is static, one per class: several objects of one class
// all advance it (so each sweeps faster) and only the one whose step passed 1 swaps.
// It outlives scene switches. `min` and `max` are world coordinates, not offsets.
//
// MovementToY: height = PingPong(game time x `speed`, `min`, `max`), a triangle wave;
// a range of zero length holds `min`.
//
// Spinners, about the object's own axis: Carrotate `speed` degrees a frame about y
// (frame-rate dependent, and turning even while time stands still), Keyrotate
// `RotationSpeed` degrees a second about y, ObjectRotaion 90 degrees a second about y,
// rotation `RotationSpeed` degrees a second about z.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game::world {

// Ping-pong of `t` over `length`: 0 up to `length` and back, period
// 2 x `length`. A length of 0 (or less, or not a number) gives 0.
float pingPong(float t, float length);

// One frame of a sweep: place `c`'s object at `t` between `min` and `max` on `axis`, then
// advance `t` at `rate` a second, swapping the bounds past 1.
void sweepStep(engine::Component& c, float& t, float& min, float& max, int axis, float rate);

// The sliding movers' one algorithm; `Axis` 0 is x, 2 is z; `Self` gives each class its
// own static progress.
template <class Self, int Axis, int Rate>
class SweepMover : public engine::Component {
 public:
  static constexpr float kRate = float(Rate);
  static inline float t = 0;  // sweep progress 0..1, shared by every instance of the class
  float min = -1;
  float max = 1;

  void update() override { sweepStep(*this, t, min, max, Axis, kRate); }

  static void describeSweep(engine::TypeBuilder<Self>& b) {
    b.field("min", &Self::min).field("max", &Self::max).field("t", &Self::t);
  }
};

#define IH_SWEEP_MOVER(Name, Axis, Rate)                         \
  class Name : public SweepMover<Name, Axis, Rate> {             \
    IH_COMPONENT(Name)                                           \
  };
IH_SWEEP_MOVER(MovementToX, 0, 3)
IH_SWEEP_MOVER(MovementToX1, 0, 3)
IH_SWEEP_MOVER(MovementToX2, 0, 3)
IH_SWEEP_MOVER(MovementToX3, 0, 3)
IH_SWEEP_MOVER(MovementToZ, 2, 2)
IH_SWEEP_MOVER(MovementToZ1, 2, 2)
IH_SWEEP_MOVER(MovementToZ2, 2, 2)
#undef IH_SWEEP_MOVER

class MovementToY : public engine::Component {
  IH_COMPONENT(MovementToY)
 public:
  float speed = 1;
  float min = -1;
  float max = 1;

  void update() override;
  // Ping-pong of `t` over (maximum - minimum), plus minimum.
  static float PingPong(float t, float minimum, float maximum) { return pingPong(t, maximum - minimum) + minimum; }
};

class Carrotate : public engine::Component {
  IH_COMPONENT(Carrotate)
 public:
  float speed = 1;  // degrees a frame
  void update() override;
};

class Keyrotate : public engine::Component {
  IH_COMPONENT(Keyrotate)
 public:
  float RotationSpeed = 90;  // degrees a second
  void update() override;
};

class ObjectRotaion : public engine::Component {
  IH_COMPONENT(ObjectRotaion)
 public:
  static constexpr float kDegreesPerSecond = 90;
  void update() override;
};

class rotation : public engine::Component {
  IH_COMPONENT(rotation)
 public:
  float RotationSpeed = 90;  // degrees a second, about the object's own z
  void update() override;
};

}  // namespace game::world
