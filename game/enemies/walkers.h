#pragma once
// Walkers: move a character over the navigation mesh through its NavMeshAgent.
//
// None of them steers the agent straight at its goal. Each walker has a child object
// "ReferenceMovingPoint": every step the agent is sent to that point's position, and
// then the point is moved onto the goal, so the agent's destination trails the goal by
// one step (and, the point being a child, by however far the walker moved since).
//
//   NavMeshMovementPoints  loops over the children of `MovingPoints`, every frame while
//                          `canMove` (scene data; the guards switch it off while they
//                          chase); sets "speed" 0.5 on `anim` and stopping distance 0.1.
//                          Switched on after a first frame spent off, it sets itself up
//                          the first time it runs: the guards start every mission so.
//   NavMeshMovement1       the same patrol without animation; `canMove` is true from its
//                          first frame. While off it still takes the next waypoint when
//                          near one, but does not steer.
//   NavMeshMovement        follows `MovingPoints` in every physics step while the static
//                          `canMove` is true (any follower's first frame turns it on;
//                          the enemy fighters turn it off during attacks) and it is
//                          farther than `stopDistanceCode`: root motion off and
//                          "horizontal" 1; otherwise zero velocity, root motion on,
//                          "horizontal" 0.
//   PositionChecker        logs every frame whether it and `target` face each other.
//
// An empty route, or `pointCount` outside it, never reads past the list: the walker
// stands (the index is brought back to the route's start when the route has points).
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/nav/nav_agent.h"

namespace game::enemies {

// What the two waypoint walkers share: fields in the order the scenes know them.
class WaypointWalker : public engine::Component {
 public:
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::GameObject> destination;   // the current waypoint
  engine::Ref<engine::GameObject> MovingPoints;  // its children, in order, are the route
  int pointCount = 0;
  float distance = 0;
  engine::Vec3 previousVel{0};
  std::vector<engine::Ref<engine::GameObject>> targertArray;
  bool canMove = false;
  engine::Ref<engine::GameObject> agentDestination;  // the child "ReferenceMovingPoint"
  float targetSwitchDistance = 5;

  void PauseMovement();
  void ResumeMovement();
  void setcanmove(bool on) { canMove = on; }

 protected:
  template <class T>
  static void describeWalker(engine::TypeBuilder<T>& t);
  // Builds the route and takes the reference point and the agent.
  void setUp();
  // Steps 2 to 6 of a frame: the waypoint, the steering (when `steer`), the index.
  void walk(bool steer);
  bool setUp_ = false;
};

class NavMeshMovementPoints : public WaypointWalker {
  IH_COMPONENT(NavMeshMovementPoints)
 public:
  engine::Ref<engine::anim::Animator> anim;

  void onStart() override;
  void update() override;
};

class NavMeshMovement1 : public WaypointWalker {
  IH_COMPONENT(NavMeshMovement1)
 public:
  void onStart() override;
  void update() override;
  void PauseMovement();
  void ResumeMovement();
};

class NavMeshMovement : public engine::Component {
  IH_COMPONENT(NavMeshMovement)
 public:
  engine::Ref<engine::NavMeshAgent> agent;
  engine::Ref<engine::GameObject> destination;   // not used
  engine::Ref<engine::GameObject> MovingPoints;  // the followed target
  float stopDistanceCode = 2;
  int pointCount = 0;
  float distance = 0;  // to the target at the end of the last step
  engine::Vec3 previousVel{0};
  static bool canMove;  // every follower's switch
  engine::Ref<engine::GameObject> agentDestination;
  float targetSwitchDistance = 5;  // not used

  void onStart() override;
  void fixedUpdate() override;
  void PauseMovement();
  void ResumeMovement();
  void gettarget(engine::GameObject* target);

 private:
  engine::anim::Animator* animator();
  engine::Ref<engine::anim::Animator> anim_;
};

class PositionChecker : public engine::Component {
  IH_COMPONENT(PositionChecker)
 public:
  engine::Ref<engine::GameObject> target;

  void update() override;
  // How far `obj2` lies ahead of `obj1` along `obj1`'s forward axis (positive: facing).
  static float getfacing(const engine::Transform& obj1, const engine::Transform& obj2);
};

}  // namespace game::enemies
