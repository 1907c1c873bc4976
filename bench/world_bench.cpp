// World objects under load: a street of traffic cars (each eight kinematic parts on a
// dynamic chassis) and props, and ten car blasts in one second, each spawning the car
// effect (particles and its blast) and breaking loose every part within reach. Frames at
// 60 Hz as fast as they go, headless and without drawing: logic and physics only.
//
//   world_bench --cars N --props M --blasts B --runs R
//   WORLD_BENCH_TRACE=1 world_bench ...   also lists every frame above 1.5 ms
//
// Frame costs are the thread's CPU time (the machine is shared: wall time also counts
// the moments the scheduler gave to others); the wall-clock worst is printed beside.
// Prints, over R runs (medians of the runs):
//   world-bench cars=N parts=P props=M blasts=B blast_frame_ms_median=.. blast_frame_ms_max=..
//               steady_frame_ms_median=.. ratio_blast_to_steady=..
//   detail allocations: blast second total, per blast frame (median, max), steady frame
//               (median); loose parts made; frames over 4 ms
// Effects and loose parts are made with World::instantiate (not pooled): their frames
// allocate; the steady frames before and after do not.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/world/explosions.h"

#include "bench/alloc_counter.h"

using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// CPU time of this thread: the frame's own cost, without the time the machine (shared
// with other work) gave to other processes in between.
double threadMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Options {
  int cars = 40, props = 100, blasts = 10, runs = 5;
};

// The street: a floor, the explosion service, cars in two lanes of 20, props on the
// pavements (half already knocked loose, so dynamic; half resting, kinematic).
std::string street(const Options& o) {
  std::string s = R"(
object "Floor" layer="Ground"
  position 0 -0.5 0
  component BoxCollider
    size = 400 1 400
  end
end
object "GameController" tag="GameController"
  component Explosion_G_Controllers
    explosionparticles = ["World_ExplosionProp", "World_ExplosionCar"]
    explosion = "explosion"
    explosioncar = "explosion_car"
  end
end
object "Kicker"
  position 0 1 -20
  rotation -25 0 0
end
)";
  char buf[256];
  for (int i = 0; i < o.cars; ++i) {
    const int lane = i % 2;
    std::snprintf(buf, sizeof buf, "object \"Car%d\" prefab=\"World_TrafficCar\"\n  position %d 0 %d\nend\n", i,
                  -100 + (i / 2) * 10, lane * 6);
    s += buf;
  }
  for (int i = 0; i < o.props; ++i) {
    const bool loose = i % 2 == 0;
    std::snprintf(buf, sizeof buf,
                  "object \"Prop%d\" prefab=\"World_Crate\"\n  position %g 0.5 %d\n  component Rigidbody\n"
                  "    isKinematic = %s\n  end\nend\n",
                  i, -100 + i * 2.0, (i % 4 < 2) ? -4 : 10, loose ? "false" : "true");
    s += buf;
  }
  return s;
}

struct Run {
  std::vector<double> blastMs, steadyMs;  // thread CPU time
  std::vector<double> blastWallMs;
  std::vector<double> blastAllocs, steadyAllocs;
  long blastSecondAllocs = 0;
  int looseParts = 0;
  int over4 = 0;
};

Run runOnce(const Options& o) {
  Run r;
  engine::World world;
  app::ModuleOptions mo;
  mo.headless = true;
  app::Modules modules(world, mo);
  if (!world.loadSceneFromText("WorldBench", street(o), "world_bench.scene")) {
    std::fprintf(stderr, "world_bench: %s\n", world.lastLoadError().c_str());
    std::exit(1);
  }
  const float dt = 1.f / 60;
  const bool trace = std::getenv("WORLD_BENCH_TRACE") != nullptr;
  for (int i = 0; i < 120; ++i) world.frame(dt);  // settle: props land, bodies sleep

  auto frame = [&](std::vector<double>& ms, std::vector<double>& allocs, std::vector<double>* wall = nullptr) {
    const long a0 = bench::allocations.load();
    const auto t0 = Clock::now();
    const double c0 = threadMs();
    world.frame(dt);
    const double t = threadMs() - c0;
    if (wall) wall->push_back(msSince(t0));
    ms.push_back(t);
    allocs.push_back(double(bench::allocations.load() - a0));
    if (t > 4) ++r.over4;
    if (trace && t > 1.5) std::fprintf(stderr, "frame %zu: %.2f ms, %ld allocations\n", ms.size(), t, bench::allocations.load() - a0);
  };
  for (int i = 0; i < 60; ++i) frame(r.steadyMs, r.steadyAllocs);

  auto* service = world.findWithTag("GameController")->getComponent<game::world::Explosion_G_Controllers>();
  engine::GameObject* kicker = world.find("Kicker");
  const long before = bench::allocations.load();
  // One second: a blast every sixth frame, each at the next car along the street.
  for (int f = 0; f < 60; ++f) {
    if (f % (60 / std::max(o.blasts, 1)) == 0 && f / (60 / std::max(o.blasts, 1)) < o.blasts) {
      const int car = (f / (60 / std::max(o.blasts, 1))) * std::max(o.cars / std::max(o.blasts, 1), 1);
      if (engine::GameObject* c = world.find("Car" + std::to_string(car % o.cars))) service->onExplosionCar(*kicker, *c);
    }
    frame(r.blastMs, r.blastAllocs, &r.blastWallMs);
  }
  r.blastSecondAllocs = bench::allocations.load() - before;
  for (engine::GameObject* root : world.sceneRoots())
    if (!root->destroyed() && root->name().find("(Clone)") != std::string::npos && root->compareTag("Trafficcarparts"))
      ++r.looseParts;
  // Six more seconds: copies and effects run out and go.
  for (int i = 0; i < 360; ++i) world.frame(dt);
  std::vector<double> after, afterAllocs;
  for (int i = 0; i < 60; ++i) frame(after, afterAllocs);
  r.steadyMs.insert(r.steadyMs.end(), after.begin(), after.end());
  r.steadyAllocs.insert(r.steadyAllocs.end(), afterAllocs.begin(), afterAllocs.end());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* k = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (!std::strcmp(k, "--cars")) o.cars = std::max(v, 1);
    else if (!std::strcmp(k, "--props")) o.props = std::max(v, 0);
    else if (!std::strcmp(k, "--blasts")) o.blasts = std::clamp(v, 1, 60);
    else if (!std::strcmp(k, "--runs")) o.runs = std::max(v, 1);
    else {
      std::fprintf(stderr, "usage: world_bench [--cars N] [--props M] [--blasts B] [--runs R]\n");
      return 2;
    }
  }
  engine::Log::setEcho(false);
  app::registerAllTypes();
  std::vector<double> wallMax, blastMed, blastMax, steadyMed, allocMed, allocMax, steadyAlloc, secondAllocs, loose, over;
  for (int i = 0; i < o.runs; ++i) {
    Run r = runOnce(o);
    blastMed.push_back(median(r.blastMs));
    blastMax.push_back(*std::max_element(r.blastMs.begin(), r.blastMs.end()));
    wallMax.push_back(*std::max_element(r.blastWallMs.begin(), r.blastWallMs.end()));
    steadyMed.push_back(median(r.steadyMs));
    allocMed.push_back(median(r.blastAllocs));
    allocMax.push_back(*std::max_element(r.blastAllocs.begin(), r.blastAllocs.end()));
    steadyAlloc.push_back(median(r.steadyAllocs));
    secondAllocs.push_back(double(r.blastSecondAllocs));
    loose.push_back(r.looseParts);
    over.push_back(r.over4);
  }
  const double b = median(blastMed), s = median(steadyMed);
  std::printf("world-bench cars=%d parts=%d props=%d blasts=%d runs=%d blast_frame_ms_median=%.3f "
              "blast_frame_ms_max=%.3f steady_frame_ms_median=%.3f ratio_blast_to_steady=%.2f\n",
              o.cars, o.cars * 8, o.props, o.blasts, o.runs, b, median(blastMax), s, s > 0 ? b / s : 0);
  std::printf("detail allocations_blast_second=%.0f allocations_per_blast_frame_median=%.0f max=%.0f "
              "allocations_per_steady_frame_median=%.0f loose_parts=%.0f frames_over_4ms=%.0f wall_ms_max=%.3f pooled=no\n",
              median(secondAllocs), median(allocMed), median(allocMax), median(steadyAlloc), median(loose), median(over),
              median(wallMax));
  return 0;
}
