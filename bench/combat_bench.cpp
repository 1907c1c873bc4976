// Combat benchmark: a walled yard with N guards around the hero, a third of each kind
// (armed chasers, brawlers, stationary shooters), all chasing, punching or firing at a
// hero who stands his ground, with their projectiles in flight. Real prefabs, real
// controllers, Bullet and the Detour crowd, every module installed as the game installs
// them, headless and drawing nothing.
//
//   combat_bench [--guards N ...] [--frames F] [--runs R]
//
// For each N (default 30 and 100): R runs (default 5) of F steady frames (default 600,
// after 8 s of closing in), the median run's µs per frame for the whole frame and for
// its parts: game logic (every hook, delayed call and event handler), the physics step,
// the navigation crowd and the animation phase; the projectiles in flight, the guards
// in reach of the hero, and heap allocations per steady frame (goal 0).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/prefs.h"
#include "game/combat/weapons.h"
#include "game/enemies/guards.h"

#include "bench/alloc_counter.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kDt = 1.f / 60;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Times the animation phase, around the system the world calls.
class TimedAnimation : public System {
 public:
  explicit TimedAnimation(anim::AnimationSystem& inner) : inner_(inner) {}
  void animate(World& w, float dt) override {
    auto t0 = Clock::now();
    inner_.animate(w, dt);
    micros += us(Clock::now() - t0);
  }
  double micros = 0;

 private:
  anim::AnimationSystem& inner_;
};

// Adds up the physics steps of a frame (a frame may hold none, one or two).
class PhysicsTally : public System {
 public:
  void physicsStep(World& w, float) override {
    if (auto* p = w.service<PhysicsWorld>()) micros += p->stats().stepMicros;
  }
  double micros = 0;
};

// The yard: the hero's test yard (hero, camera, floor) plus a walkable floor, four walls
// and the guards in rings 6 to 18 m out; shooters stand within their 20 m.
std::string yardText(int guards) {
  std::string s = "include \"test/HeroYard.scene\"\n"
                  "object \"Walkable\"\n  component NavMeshSurface\n    cellSize = 0.3\n  end\n"
                  "  object \"Floor\"\n    position 0 -0.5 0\n    component BoxCollider\n      size = 80 1 80\n    end\n  end\n";
  const char* walls[][2] = {{"0 1.5 40", "80 3 1"}, {"0 1.5 -40", "80 3 1"}, {"40 1.5 0", "1 3 80"}, {"-40 1.5 0", "1 3 80"}};
  for (auto& w : walls)
    s += std::string("  object \"Wall\"\n    position ") + w[0] + "\n    component BoxCollider\n      size = " + w[1] +
         "\n    end\n  end\n";
  s += "end\n";
  const char* kinds[] = {"Guard_Officer", "Guard_Brawler", "Guard_Sentry"};
  for (int i = 0; i < guards; ++i) {
    float ring = 6 + float(i % 5) * 3;
    float ang = float(i) * 2.39996f;  // golden angle: no two guards on one spot
    char line[256];
    std::snprintf(line, sizeof line, "object \"G%d\" prefab=\"%s\"\n  position %.2f 0 %.2f\nend\n", i, kinds[i % 3],
                  std::cos(ang) * ring, std::sin(ang) * ring);
    s += line;
  }
  return s;
}

struct Run {
  double frame = 0, logic = 0, physics = 0, nav = 0, anim = 0;
  double allocs = 0, projectiles = 0, inRange = 0;
};

Run runOnce(int guards, int frames, const std::string& dataDir) {
  World world;
  app::ModuleOptions o;
  o.headless = true;
  o.dataDir = dataDir;
  Run r;
  {
    app::Modules modules(world, o);
    auto& animation = anim::install(world);
    TimedAnimation timed(animation);
    world.removeSystem(&animation);
    world.addSystem(&timed);
    PhysicsTally tally;
    world.addSystem(&tally);
    if (!world.loadSceneFromText("CombatYard", yardText(guards), "combat_yard.scene")) {
      std::fprintf(stderr, "combat_bench: %s\n", world.lastLoadError().c_str());
      std::exit(1);
    }
    Navigation* nav = world.service<Navigation>();
    // Closing in: the chasers reach the hero, the shooters start, every gun that will
    // fire has made its pool of projectiles.
    for (int i = 0; i < 480; ++i) world.frame(kDt);

    std::vector<game::enemies::ShooterControler*> officers;
    std::vector<game::enemies::FightingPed*> brawlers;
    for (GameObject* root : world.sceneRoots()) {
      if (auto* c = root->getComponentInChildren<game::enemies::ShooterControler>()) officers.push_back(c);
      if (auto* c = root->getComponentInChildren<game::enemies::FightingPed>()) brawlers.push_back(c);
    }
    std::vector<game::Projectile*> projectiles;
    for (GameObject* root : world.sceneRoots()) root->getComponentsInChildren(projectiles, true);
    timed.micros = tally.micros = 0;
    double navMicros = 0;
    long allocs0 = bench::allocations.load();
    auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
      world.frame(kDt);
      navMicros += nav->lastUpdateMicros();
      if (i % 60 == 0) {
        int n = 0;
        for (auto* c : officers) n += c->canPunch;
        for (auto* c : brawlers) n += c->canPunch;
        r.inRange += n;
        int flying = 0;
        for (auto* p : projectiles) flying += p->flying();
        r.projectiles += flying;
      }
    }
    double total = us(Clock::now() - t0);
    long allocs = bench::allocations.load() - allocs0;
    r.frame = total / frames;
    r.physics = tally.micros / frames;
    r.nav = navMicros / frames;
    r.anim = timed.micros / frames;
    r.logic = r.frame - r.physics - r.nav - r.anim;
    r.allocs = double(allocs) / frames;
    r.inRange /= frames / 60.0;
    r.projectiles /= frames / 60.0;
    world.removeSystem(&timed);
    world.removeSystem(&tally);
    world.addSystem(&animation);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  int frames = 600, runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--guards") && i + 1 < argc) counts.push_back(std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(60, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: combat_bench [--guards N ...] [--frames F] [--runs R]\n");
      return 2;
    }
  }
  if (counts.empty()) counts = {30, 100};
  app::registerAllTypes();
  Log::setEcho(false);
  Settings::global().loadFile(std::string(IRONHOLD_SOURCE_CONTENT) + "/settings.ini", true);
  std::string dataDir = (std::filesystem::temp_directory_path() / "ironhold-combat-bench").string();
  std::filesystem::create_directories(dataDir);
  Prefs::open(dataDir);
  for (int n : counts) {
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i) all.push_back(runOnce(n, frames, dataDir));
    std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.frame < b.frame; });
    const Run& m = all[all.size() / 2];
    std::printf("combat-bench guards=%d frames=%d runs=%d usec_per_frame=%.0f (min %.0f max %.0f)\n", n, frames, runs,
                m.frame, all.front().frame, all.back().frame);
    std::printf("  logic %.0f  physics %.0f  navigation %.0f  animation %.0f  (usec, median run)\n", m.logic,
                m.physics, m.nav, m.anim);
    std::printf("  guards in reach %.0f  projectiles in flight %.1f  heap allocations per frame %.2f\n", m.inRange,
                m.projectiles, m.allocs);
  }
  Prefs::close();
  return 0;
}
