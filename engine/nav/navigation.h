#pragma once
// Navigation: the navigation mesh of the running scene and the crowd of agents on it,
// shared as a service (world.service<Navigation>()).
//
// The mesh is baked with Recast when a scene has loaded, from the static colliders
// (no Rigidbody, not triggers) under every NavMeshSurface; the first surface's
// settings apply. Bakes are cached on disk by a hash of the geometry and settings, so
// loading the same scene again reads the file instead; a damaged file is reported
// once and baked over. Nothing walkable gives one log line, and agents stay put.
//
// Agents (NavMeshAgent) join and leave the crowd themselves; the navigation system
// moves them in the animate phase of the frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
struct dtCrowdAgent;

namespace engine {

class World;

// Marks a subtree whose static colliders make the walkable world; carries the bake
// settings.
class NavMeshSurface : public Component {
  IH_COMPONENT(NavMeshSurface)
 public:
  float agentRadius = 0.4f;
  float agentHeight = 2;
  float maxSlope = 45;
  float stepHeight = 0.4f;
  float cellSize = 0.2f;
  float cellHeight = 0.1f;
  int layerMask = -1;  // layers whose colliders count (all by default)
  nav::BakeSettings settings() const;
};

class Navigation {
 public:
  // Agents the crowd can hold at once. It starts with room for a few and doubles when
  // full: the crowd's update walks every slot, used or not, each frame.
  static constexpr int kMaxAgents = 512;
  static constexpr int kFirstCrowdRoom = 16;

  explicit Navigation(World& world);
  ~Navigation();
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  // Where baked meshes are kept. Default: $XDG_CACHE_HOME/ironhold/navmesh (or
  // ~/.cache/..., or the temp folder); the game sets its data folder's.
  void setCacheDir(std::string dir) { cacheDir_ = std::move(dir); }
  const std::string& cacheDir() const { return cacheDir_; }

  // Bakes (or reads from the cache) the mesh for the world's scene now; the
  // navigation system does this when a scene has loaded. Returns whether a mesh exists.
  bool bake();
  // Bakes from given geometry (tests, tools).
  bool bake(const nav::BakeInput& input, const nav::BakeSettings& settings, const std::string& label);
  // Drops the mesh; agents stand still until the next bake.
  void clear();

  enum class Source { None, Baked, Cache, Failed };
  Source lastSource() const { return lastSource_; }
  bool hasMesh() const { return mesh_ != nullptr; }

  // The nearest mesh point within `maxDistance` of `position`.
  bool samplePosition(Vec3 position, float maxDistance, Vec3& out) const;
  // Corner points of the path from `from` to `to` (or to the nearest reachable point);
  // false without a mesh or a path.
  bool findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

  // Moves every agent by `dt` (the navigation system calls this in animate).
  void update(float dt);
  double lastUpdateMicros() const { return updateMicros_; }
  size_t agentCount() const { return agents_.size(); }

  // ---- agents call these ----
  void add(NavMeshAgent& a);
  void remove(NavMeshAgent& a);
  bool requestDestination(NavMeshAgent& a, Vec3 target);
  bool warp(NavMeshAgent& a, Vec3 position);
  float remainingDistance(const NavMeshAgent& a) const;
  // The crowd's record of an agent, or nullptr if the handle is stale.
  const dtCrowdAgent* agentState(const NavMeshAgent& a) const;
  dtCrowdAgent* editableAgentState(NavMeshAgent& a);
  // The crowd stops walking the agent (its destination is kept by the agent).
  void forgetTarget(NavMeshAgent& a);

 private:
  bool nearest(Vec3 p, Vec3 halfExtents, uint64_t& ref, Vec3& out) const;
  bool nearestWide(Vec3 p, float radius, uint64_t& ref, Vec3& out) const;
  // `target` near the agent's last goal and over the polygon that goal came to, within
  // the mesh's climb height: that polygon and the point on it.
  bool overLastPoly(const NavMeshAgent& a, Vec3 target, uint64_t& ref, Vec3& out) const;
  void gather(nav::BakeInput& input, nav::BakeSettings& settings, bool& anySurface) const;
  bool install(std::vector<unsigned char>& data);
  void join(NavMeshAgent& a);
  void leave(NavMeshAgent& a);
  // A crowd twice the size, every agent joined again (on its way where it was going);
  // false at kMaxAgents.
  bool growCrowd();
  // `avoid`: steer around other agents (obstacle avoidance, its cost per agent whether
  // it moves or not). Off while an agent stands or has no one near; others still steer
  // around it.
  void applyParams(NavMeshAgent& a, float maxSpeed, bool avoid);

  World& world_;
  std::string cacheDir_;
  Source lastSource_ = Source::None;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  int crowdRoom_ = 0;
  std::vector<uint32_t> generations_;  // per crowd slot
  std::vector<NavMeshAgent*> agents_;  // every enabled agent, on the crowd or waiting
  mutable std::vector<unsigned int> pathScratch_;  // polygon refs
  mutable std::vector<float> cornerScratch_;
  double updateMicros_ = 0;
};

}  // namespace engine
