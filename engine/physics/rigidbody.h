#pragma once
// Rigidbody: makes its object (and the colliders under it) a simulated body.
//
// A dynamic body is moved by gravity, forces and contacts, and its pose is written to
// its transform after every physics step. A kinematic body (isKinematic) is moved only
// by its transform or movePosition/moveRotation, pushes dynamic bodies, and is not
// pushed. Writing a dynamic body's transform teleports it (its velocity stays).
//
// The settings fields are read every physics step, so changing them directly works;
// the setters are the same thing, spelled as calls. Forces accumulate until the next
// step; impulses and velocity changes act at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class btRigidBody;
class btCompoundShape;

namespace engine {

class Collider;
class PhysicsWorld;

enum class ForceMode {
  Force,           // newtons, over the next step (mass matters)
  Acceleration,    // m/s², over the next step (mass ignored)
  Impulse,         // N·s, now (mass matters)
  VelocityChange,  // m/s, now (mass ignored)
};

class Rigidbody : public Component {
  IH_COMPONENT(Rigidbody)
 public:
  float mass = 1;             // kg, > 0
  float drag = 0;             // linear slow-down per second (0 none; 1 loses ~63 % a second)
  float angularDrag = 0.05f;  // the same for spin
  bool useGravity = true;
  bool isKinematic = false;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

  Rigidbody();
  ~Rigidbody() override;

  void setMass(float kg) { mass = kg; }
  void setKinematic(bool on) { isKinematic = on; }
  void setUseGravity(bool on) { useGravity = on; }
  // All three rotation axes at once (a character that must stay upright).
  void setFreezeRotation(bool on) { freezeRotationX = freezeRotationY = freezeRotationZ = on; }

  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // Radians per second, world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // The body's pose in the physics world (equal to the transform after a step).
  Vec3 position() const;
  Quat rotation() const;

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // `force` in the body's local axes.
  void addRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // Applies `force` at a world point: pushes and spins.
  void addForceAtPosition(Vec3 force, Vec3 point, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // `torque` in the body's local axes.
  void addRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  // Moves the body to the pose at the next step: a kinematic body sweeps there (and
  // pushes what is in the way); a dynamic one is placed there.
  void movePosition(Vec3 position);
  void moveRotation(Quat rotation);

  // A sleeping body costs nothing until something touches it or a force wakes it.
  void sleep();
  void wakeUp();
  bool isSleeping() const;

  // The colliders this body is made of, as the physics world sees them now.
  const std::vector<Collider*>& colliders() const { return colliders_; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsAccess;

  struct Applied {
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = false, isKinematic = false;
    uint8_t freeze = 0xff;
    friend bool operator==(const Applied&, const Applied&) = default;
  };
  // The settings fields (mass to freezeRotationZ, declared together) as bytes, and what
  // was applied, as the last step saw them: an untouched body costs the step one compare.
  static constexpr size_t kSettingsBytes = 3 * sizeof(float) + 8 * sizeof(bool);
  const unsigned char* settingsBytes() const { return reinterpret_cast<const unsigned char*>(&mass); }
  unsigned char seenSettings_[kSettingsBytes] = {};
  Applied seenApplied_;
  bool settingsSeen_ = false;
  uint8_t freezeBits() const {
    return uint8_t(freezePositionX | freezePositionY << 1 | freezePositionZ << 2 | freezeRotationX << 3 |
                   freezeRotationY << 4 | freezeRotationZ << 5);
  }

  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<Collider*> colliders_;  // live colliders that belong to this body
  bool usesCompound_ = false;
  bool inBullet_ = false;
  Applied applied_;
  uint32_t poseVersion_ = ~0u;
  bool hasMovePosition_ = false, hasMoveRotation_ = false;
  Vec3 movePosition_{0};
  Quat moveRotation_{1, 0, 0, 0};
  Vec3 pendingVelocity_{0}, pendingAngularVelocity_{0};  // set before the body is in the world
  size_t listIndex_ = 0;             // place in the world's list of bodies
  bool inDirtyList_ = false;
  bool wasActive_ = false;           // awake when the step began
  Vec3 stepVelocity_{0}, stepAngularVelocity_{0};  // when the step began: impact speeds
};

}  // namespace engine
