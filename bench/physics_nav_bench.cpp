// Physics and navigation step cost: a 100×100 floor with 20 walls, N boxes dropped in
// a grid, M agents walking between random points, R raycasts and S sphere overlaps per
// physics step, F steps at 60 Hz as fast as they go.
//
//   physics_nav_bench --bodies N --agents M --idle I --rays R --spheres S --frames F --seed K
//                   (I more agents stand still with no destination)
//   ... --bare      the same physics and queries straight on Bullet (its convenience
//                   calls, default settings), no wrapper, no agents
//   ... --compare   both in one run, frame by frame alternating, and their ratio
//
// Prints per mode:
//   physics-nav-bench frames=F bodies=N agents=M rays=R spheres=S usec_per_step=X
//   detail mode=... (µs per ray, per overlap, per agent update, the physics step,
//   boxes asleep at the end, query hits, heap allocations per step on our side)
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"

#include "bench/alloc_counter.h"


using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double usSince(Clock::time_point t) { return std::chrono::duration<double, std::micro>(Clock::now() - t).count(); }

// Defaults for a run without arguments; parse() overwrites them in place and both modes read the
// same values.
struct Options {
  int bodies = 200, agents = 30, rays = 500, spheres = 50, frames = 600;
  int idle = 0;  // agents more, standing where they start with no destination
  uint64_t seed = 1;
  bool bare = false, compare = false;
};

// splitmix64: the same numbers on every platform.
struct Rng {
  uint64_t s;
  // Advances the state by a fixed odd step, then mixes a copy. The generator is therefore nothing
  // but `s`, and copying an Rng forks the sequence at that point.
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Keeps the top 24 bits of the draw, as many as a float holds exactly, and divides by 2^24 for a
  // fraction from 0 to just under 1. With a = -45 and b = 45, a draw of 0 gives -45 and a half-way
  // draw gives 0.
  float uniform(float a, float b) { return a + (b - a) * float(next() >> 40) / float(1ull << 24); }
};

// `size` is the full edge length, halved where Bullet wants half extents; `yaw` is in degrees.
struct Box {
  Vec3 center, size;
  float yaw;
};
struct Ray {
  // `dir` has unit length, so that rayLength is a distance in metres.
  Vec3 origin, dir;
};
struct Sphere {
  Vec3 center;
  float radius;
};

// Everything both modes share, made from the seed.
struct Workload {
  std::vector<Box> walls;
  std::vector<Box> boxes;  // size 1
  std::vector<Ray> rays;   // kRaySets × R
  std::vector<Sphere> spheres;
  std::vector<Vec3> agentStarts;
  // Queries are made beforehand in eight sets and replayed in turn, so drawing random numbers
  // never falls inside a timed section.
  static constexpr int kSets = 8;
  float rayLength = 60;

  // One generator feeds walls, boxes, rays, spheres and agent starts in that order. Changing a
  // count shifts everything drawn after it: another --bodies value also gives other rays for the
  // same seed.
  Workload(const Options& o) {
    Rng r{o.seed};
    for (int i = 0; i < 20; ++i) {
      // Walls in a ring around the pile, where the agents walk.
      float ang = r.uniform(0, 2 * kPi), dist = r.uniform(18, 42);
      // A centre at 1.5 with height 3 stands the wall on the floor, whose top is at 0. The low bit
      // of a draw picks one of two orientations.
      walls.push_back({{std::cos(ang) * dist, 1.5f, std::sin(ang) * dist}, {r.uniform(4, 12), 3, 0.5f},
                       r.next() & 1 ? 0.f : 90.f});
    }
    const int perRow = 10;
    for (int i = 0; i < o.bodies; ++i) {
      // Layers of 10×10 boxes, 1.5 m apart. Box 123 is layer 1, cell 23, so column 3 and row 2: x
      // = -2.25, y = 4.5, z = -3.75 before the jitter.
      int layer = i / (perRow * perRow), cell = i % (perRow * perRow);
      Vec3 c((float(cell % perRow) - 4.5f) * 1.5f, 3 + float(layer) * 1.5f, (float(cell / perRow) - 4.5f) * 1.5f);
      c.x += r.uniform(-0.2f, 0.2f);
      c.z += r.uniform(-0.2f, 0.2f);
      boxes.push_back({c, {1, 1, 1}, r.uniform(0, 90)});
    }
    for (int i = 0; i < o.rays * kSets; ++i) {
      // Rays start anywhere around the pile and aim at its middle, so that many of them cross the
      // boxes.
      Vec3 from(r.uniform(-20, 20), r.uniform(0.5f, 12), r.uniform(-20, 20));
      Vec3 to(r.uniform(-10, 10), r.uniform(-1, 3), r.uniform(-10, 10));
      rays.push_back({from, glm::normalize(to - from)});
    }
    for (int i = 0; i < o.spheres * kSets; ++i)
      spheres.push_back({{r.uniform(-12, 12), r.uniform(0, 4), r.uniform(-12, 12)}, r.uniform(1, 2.5f)});
    // The walkers come first and the idle agents after them; Ours tells them apart by index alone.
    // The radius of 14 to 45 m keeps them outside the pile and on the floor, which reaches 50 m
    // each way.
    for (int i = 0; i < o.agents + o.idle; ++i) {
      float ang = r.uniform(0, 2 * kPi), dist = r.uniform(14, 45);
      agentStarts.push_back({std::cos(ang) * dist, 0, std::sin(ang) * dist});
    }
  }
};

struct Result {
  // Microseconds summed over all timed steps; print() does the dividing. `total` covers the whole
  // frame, so the other times are parts of it and not additions to it.
  double total = 0, rays = 0, spheres = 0, agents = 0, physics = 0, bullet = 0;
  long rayHits = 0, overlapFound = 0, allocs = 0;
  // `sleeping` is a snapshot taken by finish(), unlike the sums above.
  int sleeping = 0, bodies = 0;
  double awake = 0;  // boxes awake, summed over steps
};

// ---- ours ----------------------------------------------------------------------------

// Casts the step's rays and spheres from the fixed-step hook, where game code does.
class QueryDriver : public Component {
  IH_COMPONENT(QueryDriver)
 public:
  // Borrowed from whoever builds the driver: the workload and the result must both outlive the
  // world's last step.
  const Workload* work = nullptr;
  int rays = 0, spheres = 0, step = 0;
  Result* result = nullptr;
  std::vector<Collider*> found;
  // Runs inside world_.frame(), so the time spent here is also part of the total that
  // Ours::frame() measures.
  void fixedUpdate() override {
    PhysicsWorld& pw = *world().service<PhysicsWorld>();
    // With 500 rays, step 9 uses set 1, which is rays 500 to 999. The count must be the one the
    // workload was built with, or the index runs into another set or past the end.
    int set = step++ % Workload::kSets;
    auto t0 = Clock::now();
    for (int i = 0; i < rays; ++i) {
      const Ray& r = work->rays[size_t(set * rays + i)];
      RaycastHit hit;
      result->rayHits += pw.raycast(r.origin, r.dir, work->rayLength, hit);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < spheres; ++i) {
      const Sphere& s = work->spheres[size_t(set * spheres + i)];
      // `found` is a member so its capacity survives from one query to the next; a local vector
      // would add its own allocations to the count.
      result->overlapFound += long(pw.overlapSphere(s.center, s.radius, kAllLayers, found));
    }
    result->rays += std::chrono::duration<double, std::micro>(t1 - t0).count();
    result->spheres += usSince(t1);
  }
};
void QueryDriver::describe(TypeBuilder<QueryDriver>&) {}

// Walks to random points of the arena, one after another.
class Wanderer : public Component {
  IH_COMPONENT(Wanderer)
 public:
  // Must be set before the first update(), which uses it unchecked.
  NavMeshAgent* agent = nullptr;
  Rng rng{0};
  void update() override {
    // Picks the next target already at 1 m from the old one, so a walker does not have to reach
    // the exact point, and also whenever it has no path at all, as at the start.
    if (!agent->hasPath() || agent->remainingDistance() < 1)
      agent->setDestination({rng.uniform(-45, 45), 0, rng.uniform(-45, 45)});
  }
};
void Wanderer::describe(TypeBuilder<Wanderer>&) {}

class Ours {
 public:
  Ours(const Workload& w, const Options& o) : opt_(o) {
    // The same length as the dt given to world_.frame(), so that a frame stands for one physics
    // step and can be set against one step of Bare.
    world_.time().setFixedDeltaTime(1 / 60.f);
    physics_ = physics::install(world_);
    nav_ = nav::install(world_);
    nav_->navigation().setCacheDir((std::filesystem::temp_directory_path() / "ironhold-bench-navmesh").string());
    GameObject* level = world_.createObject("Level");
    auto* surface = level->addComponent<NavMeshSurface>();
    surface->cellSize = 0.3f;
    auto addStatic = [&](const char* name, Vec3 c, Vec3 size, float yaw) {
      // Floor and walls hang under the object that carries the surface; boxes and agents are
      // created outside it.
      GameObject* g = world_.createObject(name, level);
      g->transform().setPosition(c);
      g->transform().setEulerAngles({0, yaw, 0});
      g->addComponent<BoxCollider>()->setSize(size);
    };
    addStatic("Floor", {0, -0.5f, 0}, {100, 1, 100}, 0);
    for (const Box& b : w.walls) addStatic("Wall", b.center, b.size, b.yaw);
    for (const Box& b : w.boxes) {
      GameObject* g = world_.createObject("Box");
      g->transform().setPosition(b.center);
      // A tilt of a tenth of the yaw, at most 9 degrees, makes boxes land on an edge instead of
      // flat. Bare builds its rotation from the same angles, and the two must stay alike for the
      // comparison to hold.
      g->transform().setEulerAngles({b.yaw * 0.1f, b.yaw, 0});
      g->addComponent<BoxCollider>()->setSize(b.size);
      g->addComponent<Rigidbody>();
    }
    // Comes after the walls, which the mesh has to take into account, and before the agents, which
    // need a mesh to stand on.
    nav_->navigation().bake();
    // A generator apart from the workload's, so that handing out walker seeds leaves the shared
    // layout untouched.
    Rng rng{o.seed * 7 + 3};
    for (size_t i = 0; i < w.agentStarts.size(); ++i) {
      GameObject* g = world_.createObject("Agent");
      g->transform().setPosition(w.agentStarts[i]);
      auto* agent = g->addComponent<NavMeshAgent>();
      // With 30 agents and 10 idle, indices 30 to 39 stop here: they have an agent but nothing
      // that gives it a destination.
      if (int(i) >= o.agents) continue;
      auto* wanderer = g->addComponent<Wanderer>();
      wanderer->agent = agent;
      // Each walker owns its sequence, so its targets do not depend on the order in which walkers
      // update or arrive.
      wanderer->rng = Rng{rng.next()};
    }
    auto* driver = world_.createObject("Queries")->addComponent<QueryDriver>();
    driver->work = &w;
    driver->rays = o.rays;
    driver->spheres = o.spheres;
    // The driver keeps this address, so an Ours object must stay where it was built.
    driver->result = &result_;
    driver->found.reserve(1024);
    // One frame to take the scene in (bodies built, agents placed), not timed.
    world_.frame(1 / 60.f);
    // Drops what the driver added during the untimed frame. Assigning in place keeps the driver's
    // pointer valid.
    result_ = {};
  }

  // The clock is read right after the world's frame, before the statistics are gathered, so the
  // bookkeeping stays out of `total`. The statistics describe the latest step and have to be added
  // up after every frame.
  void frame() {
    long a0 = bench::allocations.load(std::memory_order_relaxed);
    auto t0 = Clock::now();
    world_.frame(1 / 60.f);
    result_.total += usSince(t0);
    result_.allocs += bench::allocations.load(std::memory_order_relaxed) - a0;
    result_.physics += physics_->physics().stats().stepMicros;
    result_.bullet += physics_->physics().stats().bulletMicros;
    result_.agents += nav_->navigation().lastUpdateMicros();
    const auto& st = physics_->physics().stats();
    result_.awake += st.bodies - st.sleepingBodies;
  }

  Result finish() {
    result_.sleeping = physics_->physics().stats().sleepingBodies;
    result_.bodies = opt_.bodies;
    return result_;
  }

 private:
  Options opt_;
  World world_;
  // Declared after world_, so both installations are destroyed before the world they were
  // installed in.
  std::unique_ptr<physics::Installation> physics_;
  std::unique_ptr<nav::Installation> nav_;
  Result result_;
};

// ---- bare Bullet ---------------------------------------------------------------------

class Bare {
 public:
  Bare(const Workload& w, const Options& o) : work_(w), opt_(o) {
    // Set explicitly because Bullet's own default is -10.
    world_.setGravity(btVector3(0, -9.81f, 0));
    auto addStatic = [&](Vec3 c, Vec3 size, float yaw) {
      // Bullet takes half extents: the 100×1×100 floor becomes 50×0.5×50.
      auto* shape = new btBoxShape(btVector3(size.x, size.y, size.z) * 0.5f);
      shapes_.emplace_back(shape);
      btTransform t(btQuaternion(btVector3(0, 1, 0), yaw * kDeg2Rad), btVector3(c.x, c.y, c.z));
      auto* ms = new btDefaultMotionState(t);
      states_.emplace_back(ms);
      // Mass 0 makes the body static.
      auto* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, ms, shape));
      bodies_.emplace_back(body);
      world_.addRigidBody(body);
    };
    addStatic({0, -0.5f, 0}, {100, 1, 100}, 0);
    for (const Box& b : w.walls) addStatic(b.center, b.size, b.yaw);
    // One shape and one inertia serve all the dynamic boxes, since each is a 1 m cube of mass 1.
    auto* cube = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
    shapes_.emplace_back(cube);
    btVector3 inertia;
    cube->calculateLocalInertia(1, inertia);
    for (const Box& b : w.boxes) {
      Quat q = quatFromEuler({b.yaw * 0.1f, b.yaw, 0});
      btTransform t(btQuaternion(q.x, q.y, q.z, q.w), btVector3(b.center.x, b.center.y, b.center.z));
      auto* ms = new btDefaultMotionState(t);
      states_.emplace_back(ms);
      auto* body = new btRigidBody(btRigidBody::btRigidBodyConstructionInfo(1, ms, cube, inertia));
      bodies_.emplace_back(body);
      dynamic_.push_back(body);
      world_.addRigidBody(body);
    }
    probe_.setCollisionShape(&probeShape_);
    world_.stepSimulation(1 / 60.f);  // as the wrapper's untimed first frame
  }

  // Bodies must leave the world before they are freed. bodies_ is declared after world_ and so
  // dies first, which would leave the world's destructor with dangling pointers.
  ~Bare() {
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
  }

  struct Collect : btCollisionWorld::ContactResultCallback {
    std::vector<const btCollisionObject*>* out;
    // Called once per contact point, so the same object can be pushed several times; frame()
    // removes the repeats.
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      if (p.getDistance() > 0) return 0;  // near, not touching
      // The probe may be reported on either side of the pair, so take the side that is not the
      // probe.
      const btCollisionObject* other = a->getCollisionObject();
      if (other == probe) other = b->getCollisionObject();
      out->push_back(other);
      return 0;
    }
    const btCollisionObject* probe = nullptr;
  };

  // Queries run before the step and see the poses left by the previous one. Their time and the
  // step's both count towards `total`.
  void frame() {
    int set = step_++ % Workload::kSets;
    auto t0 = Clock::now();
    auto q0 = Clock::now();
    for (int i = 0; i < opt_.rays; ++i) {
      const Ray& r = work_.rays[size_t(set * opt_.rays + i)];
      btVector3 from(r.origin.x, r.origin.y, r.origin.z);
      // Bullet wants an end point rather than a direction and a length.
      btVector3 to = from + btVector3(r.dir.x, r.dir.y, r.dir.z) * work_.rayLength;
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world_.rayTest(from, to, cb);
      result_.rayHits += cb.hasHit();
    }
    auto q1 = Clock::now();
    for (int i = 0; i < opt_.spheres; ++i) {
      const Sphere& s = work_.spheres[size_t(set * opt_.spheres + i)];
      // One probe is resized and moved for each query instead of building a new shape; it is never
      // added to the world.
      probeShape_.setUnscaledRadius(s.radius);
      probe_.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(s.center.x, s.center.y, s.center.z)));
      found_.clear();
      Collect cb;
      cb.out = &found_;
      cb.probe = &probe_;
      world_.contactTest(&probe_, cb);
      // Sorting brings repeats together for std::unique. Three points on the floor and one on a
      // box make four entries but count as two colliders.
      std::sort(found_.begin(), found_.end());
      result_.overlapFound += long(std::unique(found_.begin(), found_.end()) - found_.begin());
    }
    auto q2 = Clock::now();
    // By default Bullet allows one sub-step of 1/60 s per call, so this advances exactly one step.
    world_.stepSimulation(1 / 60.f);
    result_.physics += usSince(q2);
    // There is no wrapper around Bullet here, so the step and the time within Bullet are the same
    // span.
    result_.bullet += usSince(q2);
    result_.rays += std::chrono::duration<double, std::micro>(q1 - q0).count();
    result_.spheres += std::chrono::duration<double, std::micro>(q2 - q1).count();
    result_.total += usSince(t0);
    // Counted after the clock has been read, so this loop is not part of the timing.
    for (btRigidBody* b : dynamic_) result_.awake += b->isActive();
  }

  Result finish() {
    int sleeping = 0;
    for (btRigidBody* b : dynamic_) sleeping += !b->isActive();
    result_.sleeping = sleeping;
    result_.bodies = opt_.bodies;
    return result_;
  }

 private:
  // A reference, not a copy: the workload must outlive this object.
  const Workload& work_;
  Options opt_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  // Built from pointers to the four members above, so they must stay declared before it; that
  // order also destroys the world ahead of them.
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btMotionState>> states_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<btRigidBody*> dynamic_;
  btSphereShape probeShape_{1};
  btCollisionObject probe_;
  std::vector<const btCollisionObject*> found_;
  int step_ = 0;
  Result result_;
};

// ---- output --------------------------------------------------------------------------

void print(const char* mode, const Options& o, int agents, const Result& r) {
  double f = o.frames;
  std::printf("physics-nav-bench frames=%d bodies=%d agents=%d rays=%d spheres=%d usec_per_step=%.1f\n", o.frames,
              o.bodies, agents, o.rays, o.spheres, r.total / f);
  // Zero counts print 0 instead of dividing by zero. As an example, 150000 µs of rays over 600
  // frames of 500 rays is 0.5 µs per ray.
  std::printf(
      "detail mode=%s usec_per_ray=%.3f usec_per_overlap=%.3f usec_per_agent=%.3f usec_physics_step=%.1f usec_in_bullet=%.1f "
      "asleep_at_end=%d/%d awake_mean=%.0f ray_hits_per_step=%.1f overlap_colliders_per_step=%.1f allocs_per_step=%.2f\n",
      mode, o.rays ? r.rays / f / o.rays : 0, o.spheres ? r.spheres / f / o.spheres : 0,
      agents ? r.agents / f / agents : 0, r.physics / f, r.bullet / f, r.sleeping, r.bodies, r.awake / f, double(r.rayHits) / f,
      double(r.overlapFound) / f, double(r.allocs) / f);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the following argument by advancing the loop's own `i`, and fails when there is
    // none.
    auto num = [&](auto& out) {
      if (i + 1 >= argc) return false;
      // The unary plus turns the reference into a plain value type, so the cast goes to the
      // field's own type: int for the counts, uint64_t for the seed.
      out = decltype(+out)(std::strtoll(argv[++i], nullptr, 10));
      return true;
    };
    bool ok = true;
    if (a == "--bodies") ok = num(o.bodies);
    else if (a == "--agents") ok = num(o.agents);
    else if (a == "--idle") ok = num(o.idle);
    else if (a == "--rays") ok = num(o.rays);
    else if (a == "--spheres") ok = num(o.spheres);
    else if (a == "--frames") ok = num(o.frames);
    else if (a == "--seed") ok = num(o.seed);
    else if (a == "--bare") o.bare = true;
    else if (a == "--compare") o.compare = true;
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "physics_nav_bench: bad argument '%s'\n", a.c_str());
      return false;
    }
  }
  // At least one frame is required because print() divides by the frame count; every other count
  // may be 0.
  return o.frames > 0 && o.bodies >= 0 && o.agents >= 0 && o.idle >= 0 && o.rays >= 0 && o.spheres >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: physics_nav_bench --bodies N --agents M --idle I --rays R --spheres S --frames F --seed K "
                 "[--bare | --compare]\n");
    return 2;
  }
  Log::setEcho(true);
  physics::registerTypes(TypeRegistry::global());
  nav::registerTypes(TypeRegistry::global());
  // The components must be registered before an Ours is built, as its constructor adds them to
  // objects.
  TypeRegistry::global().add<QueryDriver>();
  TypeRegistry::global().add<Wanderer>();
  Workload work(o);

  // Takes precedence over --bare when both are given. Alternating single frames lets changes in
  // the machine's speed fall on both modes about equally.
  if (o.compare) {
    Ours ours(work, o);
    Bare bare(work, o);
    for (int i = 0; i < o.frames; ++i) {
      ours.frame();
      bare.frame();
    }
    Result a = ours.finish(), b = bare.finish();
    // Idle agents count too, because the navigation time being divided covers them as well.
    print("ours", o, o.agents + o.idle, a);
    print("bare", o, 0, b);
    // A ratio of 1.2 means our frames took 20% longer; our side includes the agents, which bare
    // Bullet does not have.
    std::printf("ratio ours/bare=%.3f\n", a.total / b.total);
  } else if (o.bare) {
    Bare bare(work, o);
    for (int i = 0; i < o.frames; ++i) bare.frame();
    print("bare", o, 0, bare.finish());
  } else {
    Ours ours(work, o);
    for (int i = 0; i < o.frames; ++i) ours.frame();
    print("ours", o, o.agents + o.idle, ours.finish());
  }
  return 0;
}
