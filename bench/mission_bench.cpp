// The enemy-crowd benchmark: content/scenes/bench/EnemyCrowd.scene in the whole game
// runtime (every module the game installs, the game's guard prefabs): 30 armed guards
// chasing and firing at a runner, 4 brawlers, 40 cars on kinematic bodies, 100 crates. Headless by default on the virtual clock, nothing drawn: prints the median and
// 95th percentile of the frame (logic + physics + navigation + animation), each phase,
// and the heap allocations of the steady frames (the goal is none).
//
//   mission_bench [--frames N] [--window SECONDS] [--shot FILE.png] [--set KEY=VALUE ...]
//   --shot F     after the headless frames, a picture of the yard
//   --window S   play it in a 1280×720 window for S seconds instead and print the frame
//                times as shown (the stats panel on), draw calls and triangles
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/modules.h"
#include "bench/alloc_counter.h"
#include "bench/timed_animation.h"
#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[size_t(double(v.size() - 1) * p)];
}

// The hero's stand-in: runs a circle round the middle of the yard.
class BenchRunner : public Component {
  IH_COMPONENT(BenchRunner)
 public:
  float radius = 10, speed = 3;
  void update() override {
    float a = float(world().time().time()) * speed / radius;
    transform().setPosition({std::cos(a) * radius, 1, std::sin(a) * radius});
  }
};
void BenchRunner::describe(TypeBuilder<BenchRunner>& t) { t.field("radius", &BenchRunner::radius).field("speed", &BenchRunner::speed); }

// A car: drives the square ring road of half-side `loop`, `phase` metres along it.
class BenchCar : public Component {
  IH_COMPONENT(BenchCar)
 public:
  float loop = 30, speed = 8, phase = 0;
  void onStart() override { body_ = object().getComponent<Rigidbody>(); }
  void fixedUpdate() override {
    float side = 2 * loop, d = std::fmod(phase + float(world().time().time()) * speed, 4 * side);
    int leg = int(d / side);
    float t = d - float(leg) * side - loop;
    Vec3 at, dir;
    switch (leg) {
      case 0: at = {t, 0, -loop}; dir = {1, 0, 0}; break;
      case 1: at = {loop, 0, t}; dir = {0, 0, 1}; break;
      case 2: at = {-t, 0, loop}; dir = {-1, 0, 0}; break;
      default: at = {-loop, 0, -t}; dir = {0, 0, -1}; break;
    }
    if (body_) {
      body_->movePosition(at);
      body_->moveRotation(quatLookRotation(dir));
    } else {
      transform().setPositionAndRotation(at, quatLookRotation(dir));
    }
  }

 private:
  Rigidbody* body_ = nullptr;
};
void BenchCar::describe(TypeBuilder<BenchCar>& t) {
  t.field("loop", &BenchCar::loop).field("speed", &BenchCar::speed).field("phase", &BenchCar::phase);
}

// Copies the scene's one guard, fighter, car and crate up to the counts, laid out.
class BenchSpawner : public Component {
  IH_COMPONENT(BenchSpawner)
 public:
  Ref<GameObject> guard, fighter, car, crate;
  int guards = 30, fighters = 4, cars = 40, crates = 100;
  void onCreate() override {
    // Posts on rings round the middle, all within the guards' 25 m of the runner.
    for (int i = 1; i < guards; ++i)
      if (GameObject* g = guard.get()) {
        float a = float(i) * 6.2832f / float(guards);
        world().instantiate(*g, {-std::cos(a) * 18, 0, -std::sin(a) * 18}, quatIdentity());
      }
    for (int i = 1; i < fighters; ++i)
      if (GameObject* f = fighter.get()) {
        float a = float(i) * 6.2832f / float(fighters);
        world().instantiate(*f, {std::sin(a) * 12, 0, -std::cos(a) * 12}, quatIdentity());
      }
    for (int i = 0; i < cars; ++i)
      if (GameObject* c = car.get()) {
        GameObject* copy = i == 0 ? c : world().instantiate(*c, {0, 0, 0}, quatIdentity());
        if (auto* drive = copy->getComponent<BenchCar>()) drive->phase = float(i) * 8 * drive->loop / float(cars);
      }
    // Stacks of five, twenty of them, on a ring the runner and its chasers cross.
    for (int i = 1; i < crates; ++i)
      if (GameObject* c = crate.get()) {
        int stack = i / 5, level = i % 5;
        float a = float(stack) * 6.2832f / float((crates + 4) / 5);
        world().instantiate(*c, {std::cos(a) * 13, 0.5f + float(level) * 1.01f, std::sin(a) * 13}, quatIdentity());
      }
  }
};
void BenchSpawner::describe(TypeBuilder<BenchSpawner>& t) {
  t.field("guard", &BenchSpawner::guard).field("fighter", &BenchSpawner::fighter).field("car", &BenchSpawner::car)
      .field("crate", &BenchSpawner::crate).field("guards", &BenchSpawner::guards)
      .field("fighters", &BenchSpawner::fighters).field("cars", &BenchSpawner::cars)
      .field("crates", &BenchSpawner::crates);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 1200;
  double windowSeconds = 0;
  std::string shot;
  auto& settings = Settings::global();
  settings.loadFile(std::string(IRONHOLD_SOURCE_CONTENT) + "/settings.ini", true);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (a == "--window" && i + 1 < argc) windowSeconds = std::atof(argv[++i]);
    else if (a == "--set" && i + 1 < argc) settings.setFromArgument(argv[++i]);
    else if (a == "--shot" && i + 1 < argc) shot = argv[++i];
    else {
      std::fprintf(stderr, "usage: mission_bench [--frames N] [--window SECONDS] [--shot FILE.png] [--set KEY=VALUE ...]\n");
      return 2;
    }
  }
  Log::setEcho(false);
  app::registerAllTypes();
  auto& types = TypeRegistry::global();
  types.add<BenchRunner>();
  types.add<BenchCar>();
  types.add<BenchSpawner>();

  const bool windowed = windowSeconds > 0;
  std::string data = (std::filesystem::temp_directory_path() / "ironhold-mission-bench").string();
  std::filesystem::create_directories(data);
  WorldConfig wc;
  wc.deterministicLoads = true;
  World world(wc);
  app::ModuleOptions mo;
  mo.headless = !windowed;
  mo.dataDir = data;
  mo.stats = windowed;
  app::Modules modules(world, mo);
  if (!world.loadSceneNow("bench/EnemyCrowd")) {
    std::fprintf(stderr, "mission_bench: %s\n", world.lastLoadError().c_str());
    return 1;
  }
  auto* physics = world.service<PhysicsWorld>();
  auto* nav = world.service<Navigation>();
  auto* renderer = world.service<Renderer>();

  if (windowed) {
    if (!modules.hasWindow()) {
      std::fprintf(stderr, "mission_bench: no window here (set DISPLAY)\n");
      return 1;
    }
    std::vector<double> ms;
    auto start = Clock::now(), last = start;
    while (us(Clock::now() - start) < windowSeconds * 1e6) {
      if (!modules.pumpEvents()) break;
      auto now = Clock::now();
      float dt = std::chrono::duration<float>(now - last).count();
      last = now;
      world.frame(dt);
      if (us(now - start) > 2e6) ms.push_back(us(Clock::now() - now) / 1000);  // past the first two seconds
    }
    std::printf("mission_bench window 1280x720 quality=%s shadow_map=%d: %zu frames, frame median %.2f ms, p95 %.2f ms, "
                "draw calls %d, triangles %d, agents %zu\n",
                renderer->quality().preset.c_str(), renderer->config().shadowMapSize, ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.95), renderer->stats().drawCalls, renderer->stats().triangles, nav->agentCount());
    return 0;
  }

  auto* animation = world.service<anim::AnimationSystem>();
  bench::TimedAnimation timed(*animation);
  world.removeSystem(animation);
  world.addSystem(&timed);
  const float dt = 1.f / 60;
  // Warm up: bake, paths, every list at size, and every guard engaged (each gun builds
  // its pool of projectiles the first time it is raised).
  for (int f = 0; f < 1200; ++f) world.frame(dt);
  std::vector<double> whole, phys, navigation, animationUs;
  for (auto* v : {&whole, &phys, &navigation, &animationUs}) v->reserve(size_t(frames));
  long allocations = 0, worst = 0;
  int awake = 0;
  for (int f = 0; f < frames; ++f) {
    long before = bench::allocations.load();
    auto t0 = Clock::now();
    world.frame(dt);
    whole.push_back(us(Clock::now() - t0));
    long made = bench::allocations.load() - before;
    allocations += made;
    worst = std::max(worst, made);
    phys.push_back(physics->stats().stepMicros);
    navigation.push_back(nav->lastUpdateMicros());
    animationUs.push_back(timed.last);
    awake += physics->stats().bodies - physics->stats().sleepingBodies;
  }
  std::printf("mission_bench headless: %d frames, frame median %.0f us (p95 %.0f us); physics step median %.0f us, "
              "navigation %.0f us, animation %.0f us; %zu agents, %d bodies (%.0f awake on average); "
              "%.3f heap allocations per frame (worst frame %ld)\n",
              frames, percentile(whole, 0.5), percentile(whole, 0.95), percentile(phys, 0.5), percentile(navigation, 0.5),
              percentile(animationUs, 0.5), nav->agentCount(), physics->stats().bodies, double(awake) / frames,
              double(allocations) / frames, worst);
  world.removeSystem(&timed);
  world.addSystem(animation);
  if (!shot.empty() && !(renderer && renderer->screenshot(shot))) {
    std::fprintf(stderr, "mission_bench: no picture written to %s\n", shot.c_str());
    return 1;
  }
  return 0;
}
