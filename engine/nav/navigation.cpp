/*
 * Holds one Detour mesh, query and crowd, and moves NavMeshAgents with them. bake gathers collider
 * triangles under surfaces and takes tile data from the cache or a fresh bake; install then builds
 * the three Detour objects and joins the waiting agents. agents_ lists the added agents whether or
 * not a mesh exists, while join and leave only give and take crowd slots, so a rebuild loses no
 * agent or destination. update passes edits into the crowd, steps it and writes the results to the
 * transforms. Handles carry their slot's generation, and agentState rejects stale ones.
 */
#include "engine/nav/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

constexpr float kMaxAgentRadius = 2.0f;
constexpr int kMaxPath = 256;
constexpr float kArriveSlack = 0.05f;  // arrived this close past the stopping distance
constexpr float kSlideLimit = 2.0f;    // a destination moved less than this slides the path end
constexpr float kSameGoal = 0.01f;     // a destination moved less than this is the same one
constexpr float kTeleport = 0.25f;     // a transform moved farther than this from the agent warps it

std::string defaultCacheDir() {
  namespace fs = std::filesystem;
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return (fs::path(x) / "ironhold" / "navmesh").string();
  if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".cache" / "ironhold" / "navmesh").string();
  return (fs::temp_directory_path() / "ironhold-navmesh").string();
}

// Refs are carried as uint64_t and cut back to dtPolyRef in overLastPoly.
static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "polygon refs are 32-bit here");

inline const float* f3(const Vec3& v) { return &v.x; }
inline Vec3 v3(const float* f) { return {f[0], f[1], f[2]}; }

}  // namespace

nav::BakeSettings NavMeshSurface::settings() const {
  nav::BakeSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.maxSlope = maxSlope;
  s.stepHeight = stepHeight;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  return s;
}

void NavMeshSurface::describe(TypeBuilder<NavMeshSurface>& t) {
  t.field("agentRadius", &NavMeshSurface::agentRadius)
      .field("agentHeight", &NavMeshSurface::agentHeight)
      .field("maxSlope", &NavMeshSurface::maxSlope)
      .field("stepHeight", &NavMeshSurface::stepHeight)
      .field("cellSize", &NavMeshSurface::cellSize)
      .field("cellHeight", &NavMeshSurface::cellHeight)
      .field("layerMask", &NavMeshSurface::layerMask);
}

Navigation::Navigation(World& world) : world_(world), cacheDir_(defaultCacheDir()) {
  // Sized for the largest crowd and kept across rebuilds, so a slot's count goes on rising.
  // Starting at 1 keeps a blank handle's 0 from matching.
  generations_.assign(kMaxAgents, 1);
  agents_.reserve(kMaxAgents);
  pathScratch_.reserve(kMaxPath);
  cornerScratch_.reserve(kMaxPath * 3);
}

Navigation::~Navigation() {
  while (!agents_.empty()) remove(*agents_.back());
  clear();
}

// ---- the mesh ------------------------------------------------------------------------

void Navigation::gather(nav::BakeInput& input, nav::BakeSettings& settings, bool& anySurface) const {
  // Walks the active objects from the roots down and collects one soup for the whole world. The
  // first enabled surface met supplies the settings; later ones add only their triangles.
  std::vector<Vec3> verts;
  std::vector<int> idx;
  std::vector<Collider*> colliders;
  auto collect = [&](GameObject* root, uint32_t mask) {
    colliders.clear();
    root->getComponentsInChildren(colliders);
    for (Collider* c : colliders) {
      if (!c->isActiveAndEnabled() || c->isTrigger() || c->attachedRigidbody()) continue;
      if (!((mask >> (c->object().layer() & 31)) & 1u)) continue;
      c->appendTriangles(verts, idx);
    }
  };
  std::vector<GameObject*> walk;
  for (auto* list : {&world_.sceneRoots(), &world_.persistentRoots()})
    for (GameObject* r : *list) walk.push_back(r);
  while (!walk.empty()) {
    // Taken from the end, so persistent roots come before scene roots and the last sibling first;
    // that decides whose settings win.
    GameObject* o = walk.back();
    walk.pop_back();
    if (!o->activeInHierarchy() || o->destroyed()) continue;
    if (auto* s = o->getComponent<NavMeshSurface>(); s && s->enabled()) {
      if (!anySurface) settings = s->settings();
      anySurface = true;
      collect(o, uint32_t(s->layerMask));
      continue;  // its subtree is in; nested surfaces add nothing more
    }
    for (GameObject* ch : o->children()) walk.push_back(ch);
  }
  input.vertices.reserve(verts.size() * 3);
  for (Vec3 v : verts) input.vertices.insert(input.vertices.end(), {v.x, v.y, v.z});
  input.triangles = std::move(idx);
}

bool Navigation::bake() {
  nav::BakeInput input;
  nav::BakeSettings settings;
  bool anySurface = false;
  gather(input, settings, anySurface);
  if (!anySurface) {
    clear();
    // A missing surface is only worth a message when agents are waiting for a mesh.
    if (!agents_.empty()) {
      logLine("navmesh: scene '", world_.activeSceneName(), "' has no NavMeshSurface; agents stay put");
      lastSource_ = Source::Failed;
    } else {
      lastSource_ = Source::None;
    }
    return false;
  }
  return bake(input, settings, world_.activeSceneName());
}

bool Navigation::bake(const nav::BakeInput& input, const nav::BakeSettings& settings, const std::string& label) {
  clear();
  uint64_t hash = nav::bakeHash(input, settings);
  char name[40];
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(hash));
  std::string path = (std::filesystem::path(cacheDir_) / name).string();
  std::vector<unsigned char> data;
  nav::CacheRead read = input.empty() ? nav::CacheRead::Missing : nav::readCache(path, hash, data);
  if (read == nav::CacheRead::Ok) {
    if (install(data)) {
      lastSource_ = Source::Cache;
      return true;
    }
    // The file was whole but no mesh came of it: bake again and overwrite it.
    read = nav::CacheRead::Damaged;
  }
  if (read == nav::CacheRead::Damaged) logLine("navmesh: cache file '", path, "' is damaged; baking again");
  std::string error;
  if (!nav::bakeNavMesh(input, settings, data, error)) {
    logLine("navmesh: nothing walkable to bake for '", label, "' (", error, "); agents stay put");
    lastSource_ = Source::Failed;
    return false;
  }
  if (!nav::writeCache(path, hash, data)) logLine("navmesh: could not write the cache file '", path, "'");
  if (!install(data)) {
    logLine("navmesh: the baked mesh for '", label, "' could not be loaded; agents stay put");
    lastSource_ = Source::Failed;
    return false;
  }
  lastSource_ = Source::Baked;
  return true;
}

// Builds mesh, query and crowd in locals and sets the members only when all three stand. The old
// objects are not freed here, so clear must have run before.
bool Navigation::install(std::vector<unsigned char>& data) {
  dtNavMesh* mesh = dtAllocNavMesh();
  // The mesh points into this copy for its whole life. DT_TILE_FREE_DATA hands it over when init
  // succeeds, to be released with dtFree; until then it is ours to free.
  auto* buffer = static_cast<unsigned char*>(dtAlloc(int(data.size()), DT_ALLOC_PERM));
  std::memcpy(buffer, data.data(), data.size());
  if (!mesh || dtStatusFailed(mesh->init(buffer, int(data.size()), DT_TILE_FREE_DATA))) {
    dtFree(buffer);
    dtFreeNavMesh(mesh);
    return false;
  }
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  dtCrowd* crowd = dtAllocCrowd();
  if (!query || dtStatusFailed(query->init(mesh, 4096)) || !crowd || !crowd->init(kFirstCrowdRoom, kMaxAgentRadius, mesh)) {
    dtFreeNavMeshQuery(query);
    dtFreeCrowd(crowd);
    dtFreeNavMesh(mesh);
    return false;
  }
  mesh_ = mesh;
  query_ = query;
  crowd_ = crowd;
  crowdRoom_ = kFirstCrowdRoom;
  for (NavMeshAgent* a : agents_) join(*a);
  return true;
}

// Replaces the crowd by one twice as large, since a dtCrowd's capacity is fixed at init. The new
// one is made first, so on failure the old keeps running. Doubling stops at kMaxAgents: 100 under
// a limit of 150 would become 150, and the next call would return false.
bool Navigation::growCrowd() {
  const int room = std::min(crowdRoom_ * 2, kMaxAgents);
  if (room <= crowdRoom_) return false;
  dtCrowd* bigger = dtAllocCrowd();
  if (!bigger || !bigger->init(room, kMaxAgentRadius, mesh_)) {
    dtFreeCrowd(bigger);
    return false;
  }
  // Handles name slots of the old crowd, so all agents leave before it is freed and get new slots
  // below, where join asks for their destinations again.
  for (NavMeshAgent* a : agents_) leave(*a);
  dtFreeCrowd(crowd_);
  crowd_ = bigger;
  crowdRoom_ = room;
  for (NavMeshAgent* a : agents_) join(*a);
  return true;
}

void Navigation::clear() {
  // leave needs the crowd alive. The agents stay in agents_, waiting for the next install.
  for (NavMeshAgent* a : agents_) leave(*a);
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  crowd_ = nullptr;
  crowdRoom_ = 0;
  query_ = nullptr;
  mesh_ = nullptr;
}

bool Navigation::nearest(Vec3 p, Vec3 halfExtents, uint64_t& ref, Vec3& out) const {
  if (!query_) return false;
  dtQueryFilter filter;
  dtPolyRef r = 0;
  float pt[3];
  // Detour reports success with ref 0 when the box holds no polygon. On false neither output is
  // touched.
  if (dtStatusFailed(query_->findNearestPoly(f3(p), f3(halfExtents), &filter, &r, pt)) || !r) return false;
  ref = r;
  out = v3(pt);
  return true;
}

bool Navigation::nearestWide(Vec3 p, float radius, uint64_t& ref, Vec3& out) const {
  // Tries a small box before the costlier wide ones. A radius of 0.5 starts at 1 m to each side
  // and 4 m up and down, a radius of 2 at 4 m to each side; nothing in the 50 m box means failure.
  float near = std::max(radius * 2, 1.f);
  for (Vec3 e : {Vec3(near, 4, near), Vec3(10, 10, 10), Vec3(50, 50, 50)})
    if (nearest(p, e, ref, out)) return true;
  return false;
}

bool Navigation::samplePosition(Vec3 position, float maxDistance, Vec3& out) const {
  uint64_t ref;
  Vec3 e(maxDistance);
  // The box reaches past the distance at its corners (2 m each way gives 3.46 m), hence the second
  // test; `out` may be written even when this returns false.
  return nearest(position, e, ref, out) && glm::distance(out, position) <= maxDistance;
}

bool Navigation::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  corners.clear();
  uint64_t a, b;
  Vec3 pa, pb;
  if (!nearestWide(from, 0.5f, a, pa) || !nearestWide(to, 0.5f, b, pb)) return false;
  dtQueryFilter filter;
  dtPolyRef path[kMaxPath];
  int n = 0;
  if (dtStatusFailed(query_->findPath(a, b, f3(pa), f3(pb), &filter, path, &n, kMaxPath)) || n == 0) return false;
  // A partial path ends on the last polygon it reached.
  if (path[n - 1] != b) query_->closestPointOnPoly(path[n - 1], f3(pb), &pb.x, nullptr);
  float pts[kMaxPath * 3];
  unsigned char flags[kMaxPath];
  dtPolyRef refs[kMaxPath];
  int count = 0;
  query_->findStraightPath(f3(pa), f3(pb), path, n, pts, flags, refs, &count, kMaxPath);
  for (int i = 0; i < count; ++i) corners.push_back(v3(pts + 3 * i));
  return count > 0;
}

// ---- agents --------------------------------------------------------------------------

const dtCrowdAgent* Navigation::agentState(const NavMeshAgent& a) const {
  // The index is checked before it is used on generations_. A slot given to another agent has a
  // higher generation, so an old handle gives null.
  if (!crowd_ || !a.handle_ || generations_[size_t(a.handle_.index)] != a.handle_.generation) return nullptr;
  const dtCrowdAgent* ag = crowd_->getAgent(a.handle_.index);
  return ag && ag->active ? ag : nullptr;
}

dtCrowdAgent* Navigation::editableAgentState(NavMeshAgent& a) {
  if (!agentState(a)) return nullptr;
  return crowd_->getEditableAgent(a.handle_.index);
}

void Navigation::forgetTarget(NavMeshAgent& a) {
  if (agentState(a)) crowd_->resetMoveTarget(a.handle_.index);
}

void Navigation::add(NavMeshAgent& a) {
  // Adding twice does nothing. Without a mesh the agent is only listed, and install joins it
  // later.
  if (a.nav_) return;
  a.nav_ = this;
  a.listIndex_ = agents_.size();
  agents_.push_back(&a);
  join(a);
}

void Navigation::remove(NavMeshAgent& a) {
  if (a.nav_ != this) return;
  leave(a);
  // Constant-time removal: the last agent moves into the gap and learns its new index. Removing
  // index 0 of three puts the agent from index 2 there, so the order changes and no range loop
  // over agents_ may call this.
  NavMeshAgent* last = agents_.back();
  agents_[a.listIndex_] = last;
  last->listIndex_ = a.listIndex_;
  agents_.pop_back();
  a.nav_ = nullptr;
}

void Navigation::applyParams(NavMeshAgent& a, float maxSpeed, bool avoid) {
  dtCrowdAgentParams p{};
  p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
  p.height = std::max(a.height, 0.1f);
  p.maxAcceleration = std::max(a.acceleration, 0.f);
  p.maxSpeed = std::max(maxSpeed, 0.f);
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
  if (avoid) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 3;
  p.userData = &a;
  crowd_->updateAgentParameters(a.handle_.index, &p);
  // The raw values are stored, not the clamped ones, because update compares them with the raw
  // fields: a radius of 3 clamped to 2 would otherwise differ every frame.
  a.appliedSpeed_ = maxSpeed;
  a.appliedAcceleration_ = a.acceleration;
  a.appliedRadius_ = a.radius;
  a.appliedHeight_ = a.height;
  a.appliedAvoid_ = avoid;
}

void Navigation::join(NavMeshAgent& a) {
  if (!crowd_ || agentState(a)) return;
  a.askKnown_ = false;  // a new mesh may put the goal elsewhere
  Transform& t = a.transform();
  Vec3 foot = t.position() - Vec3(0, a.baseOffset, 0);
  uint64_t ref;
  Vec3 at;
  // Noted before the search, so update tries an agent off the mesh again only after its transform
  // changes, not every frame.
  a.poseVersion_ = t.version();
  if (!nearestWide(foot, a.radius, ref, at)) return;  // off the mesh: tried again when moved
  dtCrowdAgentParams p{};
  p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
  p.height = std::max(a.height, 0.1f);
  p.maxSpeed = a.speed;
  p.maxAcceleration = a.acceleration;
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  int idx = crowd_->addAgent(f3(at), &p);
  // A full crowd grows; the agents it joins again include this one.
  if (idx < 0 && growCrowd()) return;
  if (idx < 0) {
    static bool told = false;
    if (!told) logLine("navmesh: the crowd is full (", kMaxAgents, " agents); raise Navigation::kMaxAgents");
    told = true;
    return;
  }
  // Set before applyParams and requestDestination, which both find the agent by its handle.
  a.handle_ = {idx, generations_[size_t(idx)]};
  applyParams(a, a.speed, false);
  // The object snaps to the mesh, and the version is noted after the write so that update does not
  // take it for a move from outside.
  t.setPosition(at + Vec3(0, a.baseOffset, 0));
  a.poseVersion_ = t.version();
  if (a.hasDestination_ && !a.arrived_ && !a.stopped_) requestDestination(a, a.destination_);
}

void Navigation::leave(NavMeshAgent& a) {
  if (agentState(a)) {
    crowd_->removeAgent(a.handle_.index);
    ++generations_[size_t(a.handle_.index)];
  }
  a.handle_ = {};
  a.askKnown_ = false;
}

// Tries the cheap answers first: the same goal returns at once, a near one can reuse the last
// polygon and slide the corridor's end, and the rest starts a new path search. False means no mesh
// point was found; destination_ is then unchanged and the agent walks on.
bool Navigation::requestDestination(NavMeshAgent& a, Vec3 target) {
  if (!agentState(a)) {
    // Not on a mesh yet: the request waits.
    a.destination_ = target;
    a.hasDestination_ = true;
    a.arrived_ = false;
    return true;
  }
  dtCrowdAgent* ag = crowd_->getEditableAgent(a.handle_.index);
  const bool walking = !a.stopped_ && a.hasDestination_ && !a.arrived_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  // The very goal it walks to asked for again (walkers ask every frame): the mesh point
  // would come out the same, close enough to the destination to change nothing (below).
  if (walking && a.askKnown_ && std::memcmp(&target, &a.asked_, sizeof target) == 0 && a.radius == a.askedRadius_ &&
      glm::distance(a.askedAt_, a.destination_) < kSameGoal)
    return true;
  uint64_t ref;
  Vec3 at;
  const bool wasKnown = walking && a.askKnown_ && a.radius == a.askedRadius_;
  // Cleared until the lookup succeeds, so a failure leaves no stale answer. overLastPoly still
  // reads the old asked_, which is why the new one is stored after it.
  a.askKnown_ = false;
  // A goal that moved a little (a follower's) usually still stands over the polygon the
  // last one came to, within a step's height: that polygon is the one the nearest-point
  // search would pick, without searching.
  if (!(wasKnown && overLastPoly(a, target, ref, at)) && !nearestWide(target, a.radius, ref, at)) return false;
  a.askKnown_ = true;
  a.asked_ = target;
  a.askedAt_ = at;
  a.askedRef_ = ref;
  a.askedRadius_ = a.radius;
  // Followers ask every frame for a goal that moved a little: slide the end of the
  // current corridor there instead of planning again (a full request is a new search).
  if (walking && glm::distance(at, a.destination_) < kSlideLimit) {
    // Measured from destination_, which a skipped move leaves alone, so small steps add up: 6 mm
    // is ignored, a second 6 mm makes 12 and slides. A jump of 3 m goes to the full request.
    if (glm::distance(at, a.destination_) < kSameGoal) return true;
    // The slide follows the surface and can end at a wall; if it stops 5 cm or more from the goal,
    // the full request below takes over.
    if (ag->corridor.moveTargetPosition(f3(at), query_, crowd_->getFilter(0)) &&
        dtVdist(ag->corridor.getTarget(), f3(at)) < 0.05f) {
      // The crowd keeps its own copy of the target and may replan when its polygon is not the
      // corridor's last, so both must move together.
      dtVcopy(ag->targetPos, ag->corridor.getTarget());
      ag->targetRef = ag->corridor.getLastPoly();
      a.destination_ = at;
      return true;
    }
  }
  a.destination_ = at;
  a.hasDestination_ = true;
  a.arrived_ = false;
  // A stopped agent only remembers the goal; setStopped(false) requests it.
  if (!a.stopped_) crowd_->requestMoveTarget(a.handle_.index, ref, f3(at));
  return true;
}

bool Navigation::overLastPoly(const NavMeshAgent& a, Vec3 target, uint64_t& ref, Vec3& out) const {
  const dtPolyRef last = dtPolyRef(a.askedRef_);
  if (!last || glm::distance(target, a.asked_) > kSlideLimit) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh_->getTileAndPolyByRef(last, &tile, &poly))) return false;
  float pt[3];
  bool over = false;
  if (dtStatusFailed(query_->closestPointOnPoly(last, f3(target), pt, &over)) || !over) return false;
  // The climb is the baked step height: at 0.4 a goal 0.3 m above the polygon passes, while one
  // 0.6 m above goes to the search, which may find another floor.
  if (std::fabs(pt[1] - target.y) > tile->header->walkableClimb) return false;
  ref = last;
  out = v3(pt);
  return true;
}

bool Navigation::warp(NavMeshAgent& a, Vec3 position) {
  // Leaving and joining drops the old corridor, snaps to the mesh and asks for an unfinished
  // destination again. With no mesh near, the object still stands at `position`, out of the crowd.
  leave(a);
  a.transform().setPosition(position);
  join(a);
  return agentState(a) != nullptr;
}

namespace {

// Path length through the agent's next corners; `complete` when they reach the end.
float cornerDistance(const dtCrowdAgent& ag, bool& complete) {
  complete = false;
  // With no corners the 0 must not be read as arrival, so `complete` stays false.
  if (ag.ncorners == 0) return 0;
  float d = 0;
  const float* prev = ag.npos;
  for (int i = 0; i < ag.ncorners; ++i) {
    d += dtVdist(prev, &ag.cornerVerts[i * 3]);
    prev = &ag.cornerVerts[i * 3];
  }
  // The crowd keeps just the next few corners, so on a long path the sum is only a part unless the
  // last one is the end.
  complete = (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
  return d;
}

bool moving(const dtCrowdAgent& ag) {
  return ag.targetState == DT_CROWDAGENT_TARGET_VALID || ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
         ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE || ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

float Navigation::remainingDistance(const NavMeshAgent& a) const {
  const dtCrowdAgent* ag = agentState(a);
  if (!ag || !a.hasDestination_) return 0;
  if (a.arrived_ || !moving(*ag)) return glm::distance(v3(ag->npos), a.destination_);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return glm::distance(v3(ag->npos), a.destination_);
  bool complete;
  float d = cornerDistance(*ag, complete);
  if (complete) return d;
  // The corners stop short of the end: walk the whole corridor.
  int count = 0;
  // Stays within the capacity reserved in the constructor. Both buffers are shared members, so
  // calls must not overlap.
  cornerScratch_.resize(kMaxPath * 3);
  pathScratch_.resize(kMaxPath);
  unsigned char flags[kMaxPath];
  query_->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), ag->corridor.getPathCount(),
                           cornerScratch_.data(), flags, pathScratch_.data(), &count,
                           kMaxPath);
  float total = 0;
  const float* prev = ag->npos;
  for (int i = 0; i < count; ++i) {
    total += dtVdist(prev, &cornerScratch_[size_t(i) * 3]);
    prev = &cornerScratch_[size_t(i) * 3];
  }
  // If the corridor walk yields no points, the known corners still give a figure.
  return std::max(total, d);
}

void Navigation::update(float dt) {
  if (!crowd_ || dt <= 0) return;
  auto t0 = std::chrono::steady_clock::now();
  // 1. edits since the last frame: moved transforms, new parameters, braking, velocity
  //    overrides
  for (NavMeshAgent* a : agents_) {
    Transform& t = a->transform();
    if (!agentState(*a)) {
      if (t.version() != a->poseVersion_) join(*a);
      continue;
    }
    if (t.version() != a->poseVersion_) {
      // Someone else wrote the transform. A real move warps the agent; a nudge (a body's
      // physics settling) is overwritten below.
      Vec3 p = t.position() - Vec3(0, a->baseOffset, 0);
      const dtCrowdAgent* now = agentState(*a);
      Vec3 d = p - v3(now->npos);
      // Only the horizontal move counts: 0.2 by 0.2 m gives 0.08, over 0.0625, and warps; 0.1 by
      // 0.2 gives 0.05 and does not. After a failed warp there is no slot to work on.
      if (d.x * d.x + d.z * d.z > kTeleport * kTeleport && !warp(*a, t.position())) continue;
      a->poseVersion_ = t.version();
    }
    // Fetched after the warp, which can change the slot and even the crowd.
    dtCrowdAgent* ag = crowd_->getEditableAgent(a->handle_.index);
    // Brake so as to stop at the stopping distance rather than coast past it.
    float maxSpeed = a->speed;
    if (a->hasDestination_ && !a->arrived_ && !a->stopped_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      bool complete;
      float d = cornerDistance(*ag, complete);
      if (complete) {
        float room = std::max(0.f, d - a->stoppingDistance);
        // The speed from which the acceleration can still stop within `room`: at 8 m/s², 1 m
        // allows 4.1 m/s and 0.25 m allows 2.1. The extra 0.1 keeps the limit above zero, so the
        // agent does not stall just short.
        maxSpeed = std::min(maxSpeed, std::sqrt(2 * std::max(a->acceleration, 0.1f) * room) + 0.1f);
      }
    }
    // Avoidance only steers around other agents (the corridor already keeps to the mesh):
    // an agent that had none within its query range last frame walks its path as it is.
    const bool avoid = (!a->idle() || a->pendingVelocity_) && ag->nneis > 0;
    if (maxSpeed != a->appliedSpeed_ || a->acceleration != a->appliedAcceleration_ || a->radius != a->appliedRadius_ ||
        a->height != a->appliedHeight_ || avoid != a->appliedAvoid_)
      applyParams(*a, maxSpeed, avoid);
    if (a->pendingVelocity_) {
      dtVcopy(ag->vel, f3(a->velocityOverride_));
      a->pendingVelocity_ = false;
    }
  }
  // 2. the crowd: paths, steering, avoidance, movement
  crowd_->update(dt, nullptr);
  // 3. results back to the objects; arrivals
  for (NavMeshAgent* a : agents_) {
    const dtCrowdAgent* ag = agentState(*a);
    if (!ag) continue;
    Transform& t = a->transform();
    Vec3 pos = v3(ag->npos) + Vec3(0, a->baseOffset, 0);
    Vec3 vel = v3(ag->vel);
    Vec3 flat(vel.x, 0, vel.z);
    // At 0.1 m/s or less the heading is kept: so slow a velocity says little about direction, and
    // a zero one cannot be normalised.
    if (a->updateRotation && glm::length2(flat) > 0.01f) {
      Quat want = quatLookRotation(glm::normalize(flat));
      t.setPositionAndRotation(pos, quatRotateTowards(t.rotation(), want, a->angularSpeed * dt));
    } else {
      t.setPosition(pos);
    }
    // Otherwise the next frame would take our own write for someone else's.
    a->poseVersion_ = t.version();
    if (a->hasDestination_ && !a->arrived_ && !a->stopped_) {
      if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
        // No path could be planned; counting it as arrived ends the walk until a new goal is set.
        a->arrived_ = true;
      } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        bool complete;
        float d = cornerDistance(*ag, complete);
        // Needs `complete`, or the sum to a mere middle corner could pass. With a stopping
        // distance of 1 the agent arrives at 1.05 m.
        if (complete && d <= a->stoppingDistance + kArriveSlack) {
          a->arrived_ = true;
          crowd_->resetMoveTarget(a->handle_.index);
        }
      }
    }
  }
  updateMicros_ = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace engine
