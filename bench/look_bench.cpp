// Look benchmark and picture book: loads the real mission scene for each mission,
// presses play, lets it run a second, then times frames drawn offscreen (world frame +
// draw, the work of one window frame without the vsync wait) and writes pictures of
// the start at 1280×720 and 2400×1080. One line per mission: median and 95th-percentile
// frame time (and the process's CPU time a frame), draw calls, triangles, heap allocations a frame (ours and the graphics
// driver's apart); then the medians' median.
//   look_bench [--frames N] [--missions FIRST-LAST] [--out DIR] [--no-pictures]
//              [--content DIR] (another content folder: try a change side by side)
//   (with pictures, also each mission's hero punching the nearest guard, taking a strong
//   blow, and a blast nearby)
//                 [--figures] (instead: every figure in content/figures close up, whole
//                 and head, in a small lit yard)
//                 [--poses] (instead: the poses that must read as themselves, each clip
//                 as a row of figures at six moments, from the side and from behind)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/scenario.h"
#include "engine/anim/animator.h"
#include "engine/anim/avatar.h"
#include "engine/anim/clip.h"
#include "engine/anim/figure.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "engine/core/object.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"

#include "bench/alloc_counter.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the whole process (every rasteriser thread's included): the work a frame
// costs, less bent by other programs' load than wall time.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

bool run(app::ScenarioRunner& runner, const std::string& text, const char* what) {
  std::string error;
  if (runner.runText(text, what, error)) return true;
  std::fprintf(stderr, "look_bench: %s\n", error.c_str());
  return false;
}

// Pictures of the frame as it is, at both sizes. A resized screen needs a world frame
// (a short one) for the UI to lay itself out again.
void pictures(engine::World& world, engine::Renderer& r, const std::string& stem) {
  r.drawFrame();
  r.screenshot(stem + "_1280x720.png");
  r.resizeOffscreen(2400, 1080);
  world.frame(1e-4f);
  r.drawFrame();
  r.screenshot(stem + "_2400x1080.png");
  r.resizeOffscreen(1280, 720);
  world.frame(1e-4f);
  r.drawFrame();
}

// The stage for figures: sun, sky, a concrete ground and a camera the caller places.
constexpr const char* kYard = R"(
object "Sun"
  rotation 40 -30 0
  component Light
    intensity = 1.1
  end
end
object "Sky"
  component Sky
  end
end
object "Ground"
  position 0 -0.1 0
  scale 30 0.2 20
  component MeshRenderer
    mesh = "cube"
    materials = ["concrete"]
  end
end
object "Cam"
  component Camera
    fieldOfView = 40
  end
end
)";

// Each figure alone under the sun: the whole body from three-quarters front, then the
// head.
bool figurePictures(engine::World& world, engine::Renderer& r, const std::string& content, const std::string& out) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(content + "/figures"))
    if (e.path().extension() == ".figure") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    auto avatar = engine::AssetLibrary::global().get<engine::anim::Avatar>(name);
    if (!avatar) return false;
    const float h = avatar->height();
    std::string scene = std::string(kYard) + R"(object "Body"
  rotation 0 200 0
  component Figure
    avatar = ")" + name + R"("
  end
end
)";
    if (!world.loadSceneFromText("Figure_" + name, scene, name + ".scene")) {
      std::fprintf(stderr, "look_bench: %s\n", world.lastLoadError().c_str());
      return false;
    }
    world.frame(1.f / 60.f);
    auto* cam = engine::Camera::current(world);
    if (!cam) return false;
    // Whole body: far enough that the 40° view holds its height with a margin.
    float d = h * 0.5f / std::tan(20.f * 3.14159f / 180.f) * 1.25f;
    cam->transform().setPosition({0, h * 0.55f, -d});
    cam->transform().setEulerAngles({0, 0, 0});
    world.frame(1.f / 60.f);
    pictures(world, r, out + "/figure_" + name);
    // The head: the top fifth of the figure.
    cam->transform().setPosition({0, h * 0.9f, -h * 0.55f});
    cam->transform().setEulerAngles({8, 0, 0});
    world.frame(1.f / 60.f);
    pictures(world, r, out + "/figure_" + name + "_head");
  }
  return true;
}

// The clips a player must tell apart, on the figure that plays them: each as six
// figures in a row at moments across the clip, seen from the side and from behind (the
// play camera's side). One picture a view: pose_CLIP_{side,behind}.png.
struct PoseSheet {
  const char* clips;
  const char* clip;
  const char* figure;
};
constexpr PoseSheet kPoseSheets[] = {
    {"hero", "punch_straight", "simplebody"}, {"hero", "kick_mid", "simplebody"},
    {"hero", "kick_jump", "simplebody"},      {"hero", "ground_attack", "simplebody"},
    {"hero", "jab_head", "fighter"},          {"hero", "punch_combo", "fighter"},
    {"hero", "hook_left", "fighter"},         {"hero", "kick_body", "fighter"},
    {"hero", "kick_high", "fighter"},         {"hero", "kick_spin", "fighter_rival"},
    {"hero", "firethrow", "simplebody"},      {"hero", "transform", "simplebody"},
    {"hero", "jump_hero", "simplebody"},      {"hero", "fall_hero", "simplebody"},
    {"hero", "land_hero", "simplebody"},      {"humanoid", "hit", "simplebody"},
    {"humanoid", "hit_head", "guard"},        {"humanoid", "hit_body", "officer"},
    {"humanoid", "hit_side", "fighter"},      {"humanoid", "hit", "guard"},
};
constexpr float kPoseMoments[6] = {0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.85f};

// Where the strike lands: the hand or foot farthest ahead of the body's own spot at
// each moment, metres ahead and above the ground (a pose change must keep its reach).
void reach(engine::World& world, const PoseSheet& sheet) {
  using engine::anim::Joint;
  const Joint ends[4] = {Joint::HandL, Joint::HandR, Joint::FootL, Joint::FootR};
  std::printf("%-16s %-10s", sheet.clip, sheet.figure);
  for (int i = 0; i < 6; ++i) {
    engine::GameObject* o = world.find("Body" + std::to_string(i));
    auto* figure = o->getComponent<engine::anim::Figure>();
    const engine::Vec3 base = o->transform().position(), ahead = o->transform().forward();
    float best = -1e9f, height = 0;
    for (Joint j : ends) {
      const engine::Vec3 at = figure->joint(j)->position();
      const float d = glm::dot(at - base, ahead);
      if (d > best) best = d, height = at.y;
    }
    std::printf("  %.2f@%.2f", best, height);
  }
  std::printf("\n");
}

bool posePictures(engine::World& world, engine::Renderer& r, const std::string& out) {
  for (const PoseSheet& sheet : kPoseSheets) {
    std::string error;
    auto set = std::dynamic_pointer_cast<engine::anim::ClipSet>(
        engine::AssetLibrary::global().load(engine::anim::ClipSet::kAssetType, sheet.clips, error));
    const engine::anim::Clip* clip = set ? set->find(sheet.clip) : nullptr;
    if (!clip) {
      std::fprintf(stderr, "look_bench: no clip %s in %s.clips %s\n", sheet.clip, sheet.clips, error.c_str());
      return false;
    }
    for (int view = 0; view < 2; ++view) {
      // Side: the figures face +x, the camera looks along +z. Behind: they face +z, a
      // little turned, and the camera sits behind and above them.
      std::string scene = kYard;
      for (int i = 0; i < 6; ++i) {
        char body[256];
        std::snprintf(body, sizeof body,
                      "object \"Body%d\"\n  position %.2f 0 0\n  rotation 0 %d 0\n  component Figure\n"
                      "    avatar = \"%s\"\n  end\nend\n",
                      i, (i - 2.5f) * 1.75f, view == 0 ? 75 : 20, sheet.figure);
        scene += body;
      }
      if (!world.loadSceneFromText("Poses", scene, "poses.scene")) {
        std::fprintf(stderr, "look_bench: %s\n", world.lastLoadError().c_str());
        return false;
      }
      world.frame(1.f / 60.f);
      auto* cam = engine::Camera::current(world);
      if (!cam) return false;
      if (view == 0) {
        cam->transform().setPosition({0, 1.0f, -8.6f});
        cam->transform().setEulerAngles({3, 0, 0});
      } else {
        cam->transform().setPosition({0, 2.8f, -8.2f});
        cam->transform().setEulerAngles({13, 0, 0});
      }
      engine::anim::Pose pose;
      for (int i = 0; i < 6; ++i) {
        engine::GameObject* o = world.find("Body" + std::to_string(i));
        auto* figure = o ? o->getComponent<engine::anim::Figure>() : nullptr;
        if (!figure) return false;
        clip->sample(kPoseMoments[i], false, pose);
        figure->applyPose(pose);
      }
      world.frame(1e-4f);
      if (view == 0) reach(world, sheet);
      r.drawFrame();
      std::string name = out + "/pose_" + sheet.clip + "_" + sheet.figure + (view == 0 ? "_side" : "_behind") + ".png";
      r.screenshot(name);
    }
  }
  return true;
}

// The nearest active enemy stood at arm's length in front of the hero, facing him, and
// the hero's straight punch at its full reach: a fight as the camera sees it.
void fight(engine::World& world, engine::Renderer& r, engine::GameObject& hero, const std::string& stem) {
  std::vector<engine::GameObject*> enemies;
  world.findAllWithTag("Enemy", enemies);
  const engine::Vec3 at = hero.transform().position();
  engine::GameObject* nearest = nullptr;
  float best = 1e9f;
  for (engine::GameObject* e : enemies) {
    if (!e->activeInHierarchy() || !e->getComponent<engine::anim::Animator>()) continue;
    const float d = glm::distance(e->transform().position(), at);
    if (d < best) best = d, nearest = e;
  }
  if (!nearest) return;
  const engine::Vec3 ahead = hero.transform().forward();
  // A little to the right, so the camera behind the hero sees both of them.
  nearest->transform().setPosition(at + ahead * 1.15f + hero.transform().right() * 0.45f);
  nearest->transform().setRotation(engine::quatLookRotation(-ahead));
  auto* animator = hero.getComponent<engine::anim::Animator>();
  if (!animator || !animator->play("Straight Punch")) return;
  for (int f = 0; f < 17; ++f) world.frame(1.f / 60.f);
  pictures(world, r, stem + "_fight");
}

// A fight, a strong blow on the hero (flash, sparks, shake), then a blast a few metres
// ahead (fireball, dust, a bigger shake): the moments that must land.
void moments(engine::World& world, engine::Renderer& r, const std::string& stem) {
  engine::GameObject* hero = world.findWithTag("Player");
  if (!hero || !hero->activeInHierarchy()) return;
  fight(world, r, *hero, stem);
  hero->sendOperation("Blow", engine::Value::ofFloat(30));
  for (int f = 0; f < 3; ++f) world.frame(1.f / 60.f);
  pictures(world, r, stem + "_blow");
  // A barrel going up 6 m ahead: the game's own blast (fireball, flames, smoke, the
  // shake and the dust).
  auto barrel = world.loadPrefab("World_ExplosionProp");
  if (!barrel) return;
  const engine::Vec3 at = hero->transform().position() + hero->transform().forward() * 6.f;
  world.instantiate(*barrel, at, engine::quatIdentity());
  for (int f = 0; f < 12; ++f) world.frame(1.f / 60.f);
  pictures(world, r, stem + "_blast");
  for (int f = 0; f < 240; ++f) world.frame(1.f / 60.f);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 120, first = 1, last = 15;
  bool shots = true, figures = false, poses = false;
  std::string out = "look", content = IRONHOLD_SOURCE_CONTENT;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    else if (a == "--missions" && i + 1 < argc) std::sscanf(argv[++i], "%d-%d", &first, &last);
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--content" && i + 1 < argc) content = argv[++i];
    else if (a == "--no-pictures") shots = false;
    else if (a == "--figures") figures = true;
    else if (a == "--poses") poses = true;
    else {
      std::fprintf(stderr, "usage: look_bench [--frames N] [--missions A-B] [--out DIR] [--content DIR] [--no-pictures] [--figures | --poses]\n");
      return 2;
    }
  }
  if (last < first) last = first;
  std::filesystem::create_directories(out);
  std::string data = std::filesystem::temp_directory_path() / ("look_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  engine::Prefs::open(data);
  app::registerAllTypes();
  engine::WorldConfig wc{content, 1};
  wc.deterministicLoads = true;
  engine::World world(wc);
  app::ModuleOptions mo;
  mo.headless = true;
  mo.dataDir = data;
  app::Modules modules(world, mo);
  auto* renderer = world.service<engine::Renderer>();
  if (!renderer) {
    std::fprintf(stderr, "look_bench: no renderer\n");
    return 1;
  }
  if (figures || poses) {
    bool ok = figures ? figurePictures(world, *renderer, content, out) : posePictures(world, *renderer, out);
    engine::Prefs::close();
    std::filesystem::remove_all(data);
    return ok ? 0 : 1;
  }
  app::ScenarioRunner runner(world, 1.f / 60.f, modules.scenarioHooks());
  std::vector<double> medians, cpuMedians;
  for (int m = first; m <= last; ++m) {
    char load[160];
    std::snprintf(load, sizeof load, "load M_GamePlay level=%d\nclick GameManager_ZI3.PlayButton\nwait 60\n", m - 1);
    if (!run(runner, load, "mission start")) return 1;
    char stem[64];
    std::snprintf(stem, sizeof stem, "/m%02d_start", m);
    if (shots) pictures(world, *renderer, out + stem);
    for (int f = 0; f < 10; ++f) {  // warm: buffers grown, meshes uploaded
      world.frame(1.f / 60.f);
      renderer->drawFrame();
    }
    std::vector<double> ms, cpu;
    ms.reserve(size_t(frames));
    cpu.reserve(size_t(frames));
    long allocsBefore = bench::allocations.load();
    const int64_t driverBefore = engine::heapAllocationsApartThisThread();
    for (int f = 0; f < frames; ++f) {
      auto t0 = Clock::now();
      const double c0 = processCpuMs();
      world.frame(1.f / 60.f);
      renderer->drawFrame();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      cpu.push_back(processCpuMs() - c0);
    }
    double allocs = double(bench::allocations.load() - allocsBefore) / frames;
    double driver = double(engine::heapAllocationsApartThisThread() - driverBefore) / frames;
    const auto& s = renderer->stats();
    medians.push_back(percentile(ms, 0.5));
    cpuMedians.push_back(percentile(cpu, 0.5));
    std::printf("mission %2d: median %.2f ms (cpu %.2f), p95 %.2f ms, %d draw calls, %d triangles, %.1f allocations a frame "
                "(ours %.2f, the driver's %.1f)\n",
                m, percentile(ms, 0.5), percentile(cpu, 0.5), percentile(ms, 0.95), s.drawCalls, s.triangles, allocs, allocs - driver, driver);
    std::fflush(stdout);
    if (shots) {
      char where[32];
      std::snprintf(where, sizeof where, "/m%02d", m);
      moments(world, *renderer, out + where);
    }
  }
  std::printf("all missions: median of medians %.2f ms (cpu %.2f ms)\n", percentile(medians, 0.5),
              percentile(cpuMedians, 0.5));
  engine::Prefs::close();
  std::filesystem::remove_all(data);
  return 0;
}
