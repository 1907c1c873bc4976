/*
 * Prints, without asserting, the speed a drag-free ball gains from a steady push while being
 * turned every step, first through its transform, then through its body.
 */
#include "tests/game/hero/hero_fixture.h"
namespace herotest { namespace {
class Dbg : public HeroWorld {};
TEST_F(Dbg, Drag) {
  yard();
  auto* o = w().createObject("Ball");
  o->transform().setPosition({0, 20, 0});
  o->addComponent<engine::SphereCollider>();
  auto* rb = o->addComponent<engine::Rigidbody>();
  rb->useGravity = false; rb->drag = 0;
  step(1);
  // 50 steps of 0.02 s at 1 unit/s² give the 1.0 printed in brackets.
  for (int i=0;i<50;++i){ rb->addForce({1,0,0}, engine::ForceMode::Acceleration); o->transform().setLocalEulerAngles({0, float(i), 0}); step(1);} 
  printf("accel 1 for 1 s with rotation writes: %.3f (1.0)\n", rb->velocity().x);
  // Back to rest, or the first run's speed would carry into the second reading.
  rb->setVelocity({0,0,0}); step(1);
  for (int i=0;i<50;++i){ rb->addForce({1,0,0}, engine::ForceMode::Acceleration); rb->moveRotation(engine::quatFromEuler({0,float(i),0})); step(1);} 
  printf("accel 1 for 1 s with moveRotation: %.3f (1.0)\n", rb->velocity().x);
}
}}
