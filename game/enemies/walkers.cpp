/*
 * Moves characters along waypoint routes or after a target by way of a child reference point, and
 * logs whether two objects face each other. The route walkers share setUp, which must run before
 * walk can steer, and walk, which picks the waypoint, steers and advances the index. The follower
 * keeps its own loop in physics steps and shares one static switch with its kind, so pausing one
 * holds them all. Missing agents, points and targets are skipped.
 */
#include "game/enemies/walkers.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace game::enemies {

using engine::GameObject;
using engine::Vec3;

namespace {

constexpr const char* kReferencePoint = "ReferenceMovingPoint";

// Reads the point's position at the moment of the call, so moving the point afterwards changes
// nothing until the next call.
void sendTo(engine::NavMeshAgent* agent, const engine::Ref<GameObject>& point) {
  if (!agent) return;
  if (GameObject* p = point.get()) agent->setDestination(p->transform().position());
}

GameObject* referencePoint(GameObject& walker) { return walker.findChild(kReferencePoint); }

}  // namespace

// ---- waypoint walkers ------------------------------------------------------------------

void WaypointWalker::setUp() {
  // Set first, so a walker lacking a route, point or agent still counts as set up and update does
  // not repeat the search every frame.
  setUp_ = true;
  // Without a parent object the list is left as it is, so a route already filled in stays in use.
  if (GameObject* parent = MovingPoints.get()) {
    targertArray.clear();
    for (GameObject* c : parent->children()) targertArray.emplace_back(c);
  }
  agentDestination = referencePoint(object());
  agent = object().getComponent<engine::NavMeshAgent>();
  sendTo(agent.get(), agentDestination);
}

// Expects setUp to have run. `distance` and the index are updated even when `steer` is false; only
// the agent and the reference point are left alone.
void WaypointWalker::walk(bool steer) {
  const int count = int(targertArray.size());
  if (count == 0) return;  // no route: nothing to walk to
  // Must come before the indexing: a negative index cast to size_t would become a huge one.
  if (pointCount < 0 || pointCount >= count) pointCount = 0;
  destination = targertArray[size_t(pointCount)];
  GameObject* goal = destination.get();
  if (!goal) return;  // a waypoint destroyed under the route
  const Vec3 goalAt = goal->transform().position();
  if (steer) {
    // The agent gets the point's old position before the point moves onto the goal; swapping these
    // two lines would remove the one-step lag.
    sendTo(agent.get(), agentDestination);
    if (GameObject* p = agentDestination.get()) p->transform().setPosition(goalAt);
  }
  distance = glm::distance(transform().position(), goalAt);
  // With three waypoints and the default switch distance of 5, coming within 4.9 of waypoint 2
  // raises the index to 3, and the next line wraps it to 0. `destination` still names the reached
  // waypoint until the next call.
  if (distance < targetSwitchDistance && pointCount != count) ++pointCount;
  if (pointCount >= count) pointCount = 0;
}

// Only the flag changes here; the agent itself is not told to stop.
void WaypointWalker::PauseMovement() { canMove = false; }
void WaypointWalker::ResumeMovement() { canMove = true; }

// Defined in this source file, so it can only be instantiated here; a walker described in another
// file would fail to link.
template <class T>
void WaypointWalker::describeWalker(engine::TypeBuilder<T>& t) {
  t.field("agent", &WaypointWalker::agent)
      .field("destination", &WaypointWalker::destination)
      .field("MovingPoints", &WaypointWalker::MovingPoints)
      .field("pointCount", &WaypointWalker::pointCount)
      .field("distance", &WaypointWalker::distance)
      .field("previousVel", &WaypointWalker::previousVel)
      .field("targertArray", &WaypointWalker::targertArray)
      .field("canMove", &WaypointWalker::canMove)
      .field("agentDestination", &WaypointWalker::agentDestination)
      .field("targetSwitchDistance", &WaypointWalker::targetSwitchDistance)
      .op("setcanmove", &WaypointWalker::setcanmove);
}

void NavMeshMovementPoints::onStart() {
  if (canMove) setUp();
}

void NavMeshMovementPoints::update() {
  if (!canMove) return;
  // Off on its first frame (a guard's start), on now: set up as that frame would have.
  if (!setUp_) setUp();
  if (auto* a = anim.get()) a->setFloat("speed", 0.5f);
  // Written again every frame because a guard chasing with the same agent uses its own stopping
  // distance.
  if (auto* a = agent.get()) a->stoppingDistance = 0.1f;
  walk(true);
}

void NavMeshMovementPoints::describe(engine::TypeBuilder<NavMeshMovementPoints>& t) {
  describeWalker(t);
  t.field("anim", &NavMeshMovementPoints::anim)
      .op("PauseMovement", &WaypointWalker::PauseMovement)
      .op("ResumeMovement", &WaypointWalker::ResumeMovement);
}

void NavMeshMovement1::onStart() {
  setUp();
  // Overrides whatever value the scene gave the flag.
  canMove = true;
}

void NavMeshMovement1::update() { walk(canMove); }

// Hides the base method, which is not virtual: a call through a WaypointWalker pointer would flip
// the flag without stopping the agent.
void NavMeshMovement1::PauseMovement() {
  if (auto* a = agent.get()) a->stop();
  canMove = false;
}

void NavMeshMovement1::ResumeMovement() {
  if (auto* a = agent.get()) a->resume();
  canMove = true;
}

void NavMeshMovement1::describe(engine::TypeBuilder<NavMeshMovement1>& t) {
  describeWalker(t);
  t.op("PauseMovement", &NavMeshMovement1::PauseMovement).op("ResumeMovement", &NavMeshMovement1::ResumeMovement);
}

// ---- follower ----------------------------------------------------------------------------

bool NavMeshMovement::canMove = false;

void NavMeshMovement::onStart() {
  agentDestination = referencePoint(object());
  agent = object().getComponent<engine::NavMeshAgent>();
  sendTo(agent.get(), agentDestination);
  // Static, so a follower that starts later also releases those that were paused.
  canMove = true;
  pointCount = 0;
}

// Looked up on first use and kept; while none is found, every call searches again.
engine::anim::Animator* NavMeshMovement::animator() {
  if (!anim_) anim_ = object().getComponent<engine::anim::Animator>();
  return anim_.get();
}

void NavMeshMovement::fixedUpdate() {
  GameObject* target = MovingPoints.get();
  engine::anim::Animator* a = animator();
  // Uses the distance measured at the end of the previous step. With a target 10 away, the first
  // step sees 0 and stands, then stores 10; the second step walks.
  if (distance > stopDistanceCode && canMove) {
    // Another follower's PauseMovement stopped this agent too: the shared switch on
    // again walks every follower, not only the one that resumed.
    if (auto* ag = agent.get(); ag && ag->isStopped()) ag->resume();
    sendTo(agent.get(), agentDestination);
    if (GameObject* p = agentDestination.get(); p && target) p->transform().setPosition(target->transform().position());
    if (a) {
      // Root motion is off while walking so that the animation does not move the body along with
      // the agent.
      a->setApplyRootMotion(false);
      a->setFloat("horizontal", 1);
    }
  } else {
    // Zero velocity holds this agent without putting it in the stopped state, so followers paused
    // through another one need no resume of their own.
    if (auto* ag = agent.get()) ag->setVelocity(Vec3(0));
    if (a) {
      a->setApplyRootMotion(true);
      a->setFloat("horizontal", 0);
    }
  }
  // No target: the follower stands (its distance stays 0).
  if (target) distance = glm::distance(transform().position(), target->transform().position());
}

void NavMeshMovement::PauseMovement() {
  if (auto* a = agent.get()) a->stop();
  canMove = false;
}

void NavMeshMovement::ResumeMovement() {
  if (auto* a = agent.get()) a->resume();
  canMove = true;
}

// Sets the target, despite the name. `distance` still refers to the old one until the next physics
// step ends.
void NavMeshMovement::gettarget(GameObject* target) { MovingPoints = target; }

void NavMeshMovement::describe(engine::TypeBuilder<NavMeshMovement>& t) {
  t.field("agent", &NavMeshMovement::agent)
      .field("destination", &NavMeshMovement::destination)
      .field("MovingPoints", &NavMeshMovement::MovingPoints)
      .field("stopDistanceCode", &NavMeshMovement::stopDistanceCode)
      .field("pointCount", &NavMeshMovement::pointCount)
      .field("distance", &NavMeshMovement::distance)
      .field("previousVel", &NavMeshMovement::previousVel)
      .field("canMove", &NavMeshMovement::canMove)
      .field("agentDestination", &NavMeshMovement::agentDestination)
      .field("targetSwitchDistance", &NavMeshMovement::targetSwitchDistance)
      .op("PauseMovement", &NavMeshMovement::PauseMovement)
      .op("ResumeMovement", &NavMeshMovement::ResumeMovement)
      .op("gettarget", &NavMeshMovement::gettarget);
}

// ---- facing check ------------------------------------------------------------------------

float PositionChecker::getfacing(const engine::Transform& obj1, const engine::Transform& obj2) {
  // Only the sign matters to update. With obj1 at the origin looking along +z, an obj2 at (3, 0,
  // 4) gives 4 and one at (3, 0, -4) gives -4; exactly sideways gives 0, which counts as not
  // facing.
  return glm::dot(obj2.position() - obj1.position(), obj1.forward());
}

void PositionChecker::update() {
  GameObject* t = target.get();
  if (!t) return;
  if (getfacing(transform(), t->transform()) > 0) {
    engine::Log::write("Player is facing");
    // The arguments are swapped to test the other direction, and only once the first test has
    // passed. "Player" in the messages is this object, "enemy" the target.
    engine::Log::write(getfacing(t->transform(), transform()) > 0 ? "enemy is facing" : "enemy is not facing");
  } else {
    engine::Log::write("player is not facing");
  }
}

void PositionChecker::describe(engine::TypeBuilder<PositionChecker>& t) { t.field("target", &PositionChecker::target); }

}  // namespace game::enemies
