/*
 * Keeps the walker's side of navigation: tunable fields, the wanted destination and the flags that
 * Navigation reads and writes as a friend. Calls that need the mesh go through nav_, which is set
 * from Navigation::add until remove; without it they store what was asked or answer zero. Field
 * changes and velocity overrides take effect in Navigation's next update.
 */
#include "engine/nav/nav_agent.h"

#include <DetourCrowd.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"

namespace engine {

NavMeshAgent::NavMeshAgent() = default;

NavMeshAgent::~NavMeshAgent() {
  // Navigation lists this agent by raw pointer, so the entry must go before the memory does.
  if (nav_) nav_->remove(*this);
}

void NavMeshAgent::onEnable() {
  if (auto* n = world().service<Navigation>()) n->add(*this);
}

void NavMeshAgent::onDisable() {
  if (nav_) nav_->remove(*this);
}

bool NavMeshAgent::setDestination(Vec3 target) {
  // The goal is kept although this returns false: Navigation::join requests it once the agent is
  // in a crowd.
  if (!nav_) {
    destination_ = target;
    hasDestination_ = true;
    arrived_ = false;
    return false;
  }
  return nav_->requestDestination(*this, target);
}

bool NavMeshAgent::hasPath() const { return hasDestination_ && !arrived_ && isOnNavMesh(); }

void NavMeshAgent::setStopped(bool stopped) {
  if (stopped == stopped_) return;
  stopped_ = stopped;
  if (!nav_) return;
  // Drops only the crowd's target; destination_ stays, so resuming can ask for it again.
  if (stopped) nav_->forgetTarget(*this);
  else if (hasDestination_ && !arrived_) nav_->requestDestination(*this, destination_);
}

float NavMeshAgent::remainingDistance() const { return nav_ ? nav_->remainingDistance(*this) : 0; }

Vec3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* ag = nav_ ? nav_->agentState(*this) : nullptr;
  return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0);
}

void NavMeshAgent::setVelocity(Vec3 v) {
  // The last call before the next Navigation::update wins.
  velocityOverride_ = v;
  pendingVelocity_ = true;
}

Vec3 NavMeshAgent::desiredVelocity() const {
  const dtCrowdAgent* ag = nav_ ? nav_->agentState(*this) : nullptr;
  return ag ? Vec3(ag->dvel[0], ag->dvel[1], ag->dvel[2]) : Vec3(0);
}

bool NavMeshAgent::warp(Vec3 position) {
  if (!nav_) {
    transform().setPosition(position);
    return false;
  }
  return nav_->warp(*this, position);
}

bool NavMeshAgent::isOnNavMesh() const { return nav_ && nav_->agentState(*this); }

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("baseOffset", &NavMeshAgent::baseOffset)
      .field("updateRotation", &NavMeshAgent::updateRotation)
      .op("Stop", &NavMeshAgent::stop)
      .op("Resume", &NavMeshAgent::resume);
}

}  // namespace engine
