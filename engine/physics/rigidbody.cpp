/*
 * Forwards velocity, force, torque and sleep calls to the Bullet body. Those that act on it go
 * through PhysicsAccess::prepare first, so pending scene edits and changed settings are in place
 * before the call lands. body_ may still be null after that: velocities are then kept in the
 * pending fields, while forces and torques are dropped. Kinematic bodies ignore all of these but
 * wakeUp; movePosition and moveRotation only record a target for the next step.
 */
#include "engine/physics/rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <cstdlib>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"

namespace engine {

// Without a physics world it does nothing, and body_ can stay null even after the flush, so
// callers test body_ again afterwards.
void PhysicsAccess::prepare(Rigidbody& b) {
  if (!b.physics_) return;
  b.physics_->flush();
  if (!b.body_) return;
  if (b.isKinematic != b.applied_.isKinematic) {
    // Switching kind changes which pairs exist: rebuild now so a force right after a
    // switch (a prop knocked loose) acts on the dynamic body.
    b.physics_->impl_->detachFromBullet(b);
    // The second flush takes the detached body in again, so the caller goes on with the new kind.
    b.physics_->flush();
    return;
  }
  b.physics_->impl_->applySettings(b);
}

// Three floats and eight bools make 20 bytes. A field put between mass and freezeRotationZ, or
// padding there, moves the end and aborts at once, rather than letting the byte compare miss a
// setting.
Rigidbody::Rigidbody() {
  // settingsBytes() spans the settings fields; folded away while they stay together.
  if (reinterpret_cast<const unsigned char*>(&freezeRotationZ) + 1 != settingsBytes() + kSettingsBytes) std::abort();
}

Rigidbody::~Rigidbody() {
  if (physics_) physics_->remove(*this);
}

void Rigidbody::onEnable() {
  if (auto* pw = world().service<PhysicsWorld>()) pw->add(*this);
}

void Rigidbody::onDisable() {
  if (physics_) physics_->remove(*this);
}

// Reads do not flush; before the body exists they return what the setter stored.
Vec3 Rigidbody::velocity() const { return body_ ? toVec(body_->getLinearVelocity()) : pendingVelocity_; }

void Rigidbody::setVelocity(Vec3 v) {
  PhysicsAccess::prepare(*this);
  if (!body_) {
    pendingVelocity_ = v;
    return;
  }
  if (isKinematic) return;
  body_->setLinearVelocity(toBt(v));
  // A sleeping body is not integrated, so it must be woken for the new velocity to show.
  body_->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
  return body_ ? toVec(body_->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
  PhysicsAccess::prepare(*this);
  if (!body_) {
    pendingAngularVelocity_ = w;
    return;
  }
  if (isKinematic) return;
  body_->setAngularVelocity(toBt(w));
  body_->activate(true);
}

Vec3 Rigidbody::position() const {
  return body_ ? toVec(body_->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
  return body_ ? toQuat(body_->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  PhysicsAccess::prepare(*this);
  if (!body_ || isKinematic) return;
  btRigidBody& r = *body_;
  switch (mode) {
    case ForceMode::Force: r.applyCentralForce(toBt(f)); break;
    // Bullet divides force by mass, so mass is multiplied in first: 10 m/s² on a 2 kg body is 10 /
    // 0.5 = 20 N.
    case ForceMode::Acceleration: r.applyCentralForce(toBt(f) / r.getInvMass()); break;
    case ForceMode::Impulse: r.applyCentralImpulse(toBt(f)); break;
    // Setting a velocity skips the linear factor that Bullet applies to forces and impulses, so it
    // is applied here.
    case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + toBt(f) * r.getLinearFactor()); break;
  }
  r.activate(true);
}

void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) { addForce(rotation() * f, mode); }

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 point, ForceMode mode) {
  PhysicsAccess::prepare(*this);
  if (!body_ || isKinematic) return;
  btRigidBody& r = *body_;
  // Bullet wants the offset from the centre of mass in world axes: 10 N along +y at 1 m along +x
  // gives a torque of 10 about +z.
  btVector3 rel = toBt(point) - r.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: r.applyForce(toBt(f), rel); break;
    case ForceMode::Acceleration: r.applyForce(toBt(f) / r.getInvMass(), rel); break;
    case ForceMode::Impulse: r.applyImpulse(toBt(f), rel); break;
    case ForceMode::VelocityChange: r.applyImpulse(toBt(f) / r.getInvMass(), rel); break;
  }
  r.activate(true);
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  PhysicsAccess::prepare(*this);
  if (!body_ || isKinematic) return;
  btRigidBody& r = *body_;
  btVector3 bt = toBt(t);
  switch (mode) {
    case ForceMode::Force: r.applyTorque(bt); break;
    case ForceMode::Acceleration: {
      // Inertia times the wanted angular acceleration.
      btMatrix3x3 inertia = r.getInvInertiaTensorWorld().inverse();
      r.applyTorque(inertia * bt);
      break;
    }
    case ForceMode::Impulse: r.applyTorqueImpulse(bt); break;
    case ForceMode::VelocityChange: r.setAngularVelocity(r.getAngularVelocity() + bt * r.getAngularFactor()); break;
  }
  r.activate(true);
}

void Rigidbody::addRelativeTorque(Vec3 t, ForceMode mode) { addTorque(rotation() * t, mode); }

// Nothing moves yet; a second call before the step replaces the first target.
void Rigidbody::movePosition(Vec3 p) {
  hasMovePosition_ = true;
  movePosition_ = p;
}

void Rigidbody::moveRotation(Quat q) {
  hasMoveRotation_ = true;
  moveRotation_ = glm::normalize(q);
}

void Rigidbody::sleep() {
  PhysicsAccess::prepare(*this);
  if (!body_ || isKinematic) return;
  // Speeds are cleared first, or the body would resume its old motion on waking.
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
  PhysicsAccess::prepare(*this);
  if (body_) body_->activate(true);
}

bool Rigidbody::isSleeping() const { return body_ && !isKinematic && !body_->isActive(); }

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
  t.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("freezePositionX", &Rigidbody::freezePositionX)
      .field("freezePositionY", &Rigidbody::freezePositionY)
      .field("freezePositionZ", &Rigidbody::freezePositionZ)
      .field("freezeRotationX", &Rigidbody::freezeRotationX)
      .field("freezeRotationY", &Rigidbody::freezeRotationY)
      .field("freezeRotationZ", &Rigidbody::freezeRotationZ);
}

}  // namespace engine
