#pragma once
// NavMeshAgent: moves its object over the navigation mesh toward a destination,
// steering around walls and other agents (a Detour crowd underneath).
//
// The agent writes its object's position (and, with updateRotation, its heading) in
// the animate phase of every frame, after the update hooks; writing the transform
// yourself teleports the agent (the same as warp). A disabled agent leaves the crowd
// and stands still; enabled again it joins where its object stands.
//
// Setting fields directly works (they are read every frame).
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Navigation;

// A crowd slot and the generation it had when the agent joined: stale once the agent
// left the crowd or the crowd was rebuilt for a new mesh.
struct AgentHandle {
  int index = -1;
  uint32_t generation = 0;
  explicit operator bool() const { return index >= 0; }
};

class NavMeshAgent : public Component {
  IH_COMPONENT(NavMeshAgent)
 public:
  float speed = 3.5f;             // m/s at full walk
  float acceleration = 8;         // m/s²
  float angularSpeed = 120;       // degrees/s of turning toward the walking direction
  float radius = 0.5f;            // kept from walls and other agents
  float height = 2;
  float stoppingDistance = 0;     // stops this close to the destination
  float baseOffset = 0;           // object origin above the mesh surface
  bool updateRotation = true;

  NavMeshAgent();
  ~NavMeshAgent() override;

  // Walks toward `target`, or the nearest point of the mesh that can be reached from
  // here. False when no mesh point is near `target` at all (the agent keeps its old
  // destination). Before the agent is on a mesh, the request waits for it.
  bool setDestination(Vec3 target);
  // The point actually walked to (on the mesh).
  Vec3 destination() const { return destination_; }
  bool hasPath() const;
  // Stops (keeping the destination) and walks on again.
  void stop() { setStopped(true); }
  void resume() { setStopped(false); }
  void setStopped(bool stopped);
  bool isStopped() const { return stopped_; }
  // Along the path to the destination; 0 when there is none.
  float remainingDistance() const;
  Vec3 velocity() const;
  // Overrides the velocity for this frame (acceleration takes it back from there).
  void setVelocity(Vec3 v);
  // The velocity the agent wants before avoiding others.
  Vec3 desiredVelocity() const;
  // Moves the agent to the nearest mesh point to `position` at once.
  bool warp(Vec3 position);
  // On a navigation mesh right now.
  bool isOnNavMesh() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class Navigation;
  Navigation* nav_ = nullptr;
  AgentHandle handle_;
  size_t listIndex_ = 0;
  Vec3 destination_{0};
  bool hasDestination_ = false;
  bool arrived_ = false;
  bool stopped_ = false;
  bool pendingVelocity_ = false;
  Vec3 velocityOverride_{0};
  uint32_t poseVersion_ = ~0u;
  float appliedSpeed_ = -1, appliedAcceleration_ = -1, appliedRadius_ = -1, appliedHeight_ = -1;
  bool appliedAvoid_ = false;
  // The last goal asked for and the mesh point it came to, while the agent is on the
  // crowd: a walker asks for the same goal every frame.
  bool askKnown_ = false;
  Vec3 asked_{0}, askedAt_{0};
  uint64_t askedRef_ = 0;  // the polygon askedAt_ lies on
  float askedRadius_ = 0;
  bool idle() const { return !hasDestination_ || arrived_ || stopped_; }
};

}  // namespace engine
