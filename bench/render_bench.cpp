// Render benchmark, offscreen 1280×720 on Mesa: a yard of 500 props, 20 jointed figures
// swinging their limbs, a HUD of 40 overlay elements and one fire. Prints one line:
// median and 95th-percentile frame time, draw calls, peak memory, start-up time.
//   render_bench [--frames N] [--shadow-map SIZE (0: no sun shadows)] [--screenshot FILE.png]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/render.h"

#include "bench/alloc_counter.h"

using namespace engine;


namespace {

using Clock = std::chrono::steady_clock;

// Seconds since this process was started by the kernel (10 ms resolution).
double secondsSinceProcessStart() {
  std::ifstream f("/proc/self/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or a ')', so the last ')' in
  // the text is the one place from which fields can be counted. An unreadable file gives an empty
  // string and the result -1.
  size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  // Field 22 (starttime) counted after the command name: fields 3.. follow ") ".
  const char* p = s.c_str() + close + 2;
  unsigned long long start = 0;
  // Each pass starts with p on the first character of the numbered field and ends by stepping past
  // the next space. Field 3 is where p begins, so nineteen steps bring it to field 22.
  for (int field = 3; field <= 22 && *p; ++field) {
    if (field == 22) start = std::strtoull(p, nullptr, 10);
    p = std::strchr(p, ' ');
    if (!p) break;
    ++p;
  }
  timespec now{};
  // The start time counts from boot with suspended time included, so it must be compared with
  // CLOCK_BOOTTIME; CLOCK_MONOTONIC would fall short after a suspend.
  clock_gettime(CLOCK_BOOTTIME, &now);
  // The start time is in clock ticks: at 100 ticks a second, 12345 means 123.45 s after boot.
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(start) / double(sysconf(_SC_CLK_TCK));
}

// Swings a limb back and forth on game time.
class Swing : public Component {
  IH_COMPONENT(Swing)
 public:
  float amplitude = 30;
  float phase = 0;
  void update() override {
    // The factor 4 gives a period of 2π/4, about 1.57 s or 94 frames at 60 Hz. The angle stays
    // within plus or minus amplitude, and phase shifts limbs against each other.
    float a = amplitude * std::sin(float(world().time().time()) * 4 + phase);
    transform().setLocalEulerAngles({a, 0, 0});
  }
};
void Swing::describe(TypeBuilder<Swing>& t) { t.field("amplitude", &Swing::amplitude); }

// Forty HUD elements: panels, bars, icons.
class Hud : public Component {
  IH_COMPONENT(Hud)
 public:
  TextureId icon;
  void onGui() override {
    Draw2D* d = world().service<Draw2D>();
    if (!d) return;
    for (int i = 0; i < 40; ++i) {
      // Ten columns 120 apart and four rows 40 apart: element 27 lands at x = 20 + 7 * 120 = 860,
      // y = 20 + 2 * 40 = 100.
      float x = 20 + float(i % 10) * 120, y = 20 + float(i / 10) * 40;
      // Runs between 0 and 1, so a bar is 0 to 100 wide; adding i keeps neighbours out of step.
      float fill = 0.5f + 0.5f * std::sin(float(world().time().time()) + float(i));
      // Elements 0, 3, ... 39 take the icon, 14 of them; the other 26 pass an empty TextureId, so
      // the two kinds alternate through the list.
      d->quad({x, y}, {x + 100 * fill, y + 30}, {0, 0}, {1, 1}, {0.2f, 0.6f, 1, 0.8f}, i % 3 ? TextureId{} : icon);
    }
  }
};
void Hud::describe(TypeBuilder<Hud>&) {}

// The mesh name also names the object. Position and scale are local to the parent, and the
// renderer is returned so that callers can change materials or shadows afterwards.
MeshRenderer* addProp(World& w, const char* mesh, Vec3 pos, Vec3 scale, Color c, GameObject* parent = nullptr) {
  GameObject* o = w.createObject(mesh, parent);
  o->transform().setLocalPosition(pos);
  o->transform().setLocalScale(scale);
  auto* r = o->addComponent<MeshRenderer>();
  r->mesh = mesh;
  r->color = c;
  return r;
}

// Builds a figure as a hierarchy in which only the joints swing. Lower hangs under Upper, which
// hangs under the joint, so the lower segment adds its own 15 to the swing it inherits. That makes
// eight Swing components a figure, each rewriting a local rotation every frame.
void buildFigure(World& w, Vec3 at, float phase) {
  GameObject* root = w.createObject("Figure");
  root->transform().setPosition(at);
  const Color skin{0.85f, 0.65f, 0.5f, 1}, cloth{0.25f, 0.3f, 0.55f, 1};
  addProp(w, "cube", {0, 1.25f, 0}, {0.5f, 0.7f, 0.3f}, cloth, root);   // torso
  addProp(w, "cube", {0, 0.85f, 0}, {0.45f, 0.2f, 0.28f}, cloth, root); // hips
  addProp(w, "sphere", {0, 1.8f, 0}, {0.3f, 0.3f, 0.3f}, skin, root);   // head
  for (int side = -1; side <= 1; side += 2) {
    for (int limb = 0; limb < 2; ++limb) {  // arm, leg
      GameObject* joint = w.createObject(limb ? "Hip" : "Shoulder", root);
      // Shoulders sit 0.33 from the middle; hips are drawn in to 0.33 * 0.4 = 0.132.
      joint->transform().setLocalPosition({0.33f * float(side) * (limb ? 0.4f : 1), limb ? 0.8f : 1.55f, 0});
      auto* s = joint->addComponent<Swing>();
      // An arm and the leg on the other side move together: the arm at side -1 gets phase, the leg
      // at side 1 gets phase + 2π, and the remaining two get phase + π.
      s->phase = phase + (side > 0 ? kPi : 0) + (limb ? kPi : 0);
      s->amplitude = limb ? 25.f : 35.f;
      GameObject* upper = w.createObject("Upper", joint);
      addProp(w, "capsule", {0, -0.2f, 0}, {0.14f, 0.2f, 0.14f}, limb ? cloth : skin, upper);
      GameObject* lower = w.createObject("Lower", upper);
      lower->transform().setLocalPosition({0, -0.42f, 0});
      auto* s2 = lower->addComponent<Swing>();
      s2->phase = phase;
      s2->amplitude = 15;
      addProp(w, "capsule", {0, -0.2f, 0}, {0.12f, 0.2f, 0.12f}, limb ? cloth : skin, lower);
    }
  }
  // 3 body parts + 8 limb segments + a belt: 12 primitives.
  addProp(w, "cylinder", {0, 1.0f, 0}, {0.5f, 0.04f, 0.32f}, {0.2f, 0.15f, 0.1f, 1}, root);
}

}  // namespace

int main(int argc, char** argv) {
  auto mainStart = Clock::now();
  int frames = 300;
  std::string shot;
  RenderConfig rc{1280, 720, true};
  for (int i = 1; i < argc; ++i) {
    // An option counts only when a value follows it, and unknown arguments are skipped. At least
    // one frame is kept, because the median lookup and the allocation average below need a
    // non-empty run; "--frames abc" parses as 0 and becomes 1.
    if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--shadow-map") && i + 1 < argc) rc.shadowMapSize = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) shot = argv[++i];
  }
  Log::setEcho(true);
  render::registerTypes(TypeRegistry::global());
  TypeRegistry::global().add<Swing>();
  TypeRegistry::global().add<Hud>();

  World world;
  auto renderer = render::install(world, rc);
  if (!renderer) return 1;

  // Meshes made in code, as the game makes its crates and barrels.
  MeshBuilder b;
  // The crate gets two submeshes, body and lid, matching the two material slots that the props
  // fill below.
  b.box({0, 0.5f, 0}, {1, 1, 1});
  b.nextSubmesh();
  b.box({0, 1.02f, 0}, {0.9f, 0.04f, 0.9f});
  MeshLibrary::global().add("crate", b.build());
  b.cylinder({0, 0.6f, 0}, 0.4f, 1.2f, 16);
  MeshLibrary::global().add("barrel", b.build());

  GameObject* cam = world.createObject("Camera");
  cam->transform().setPosition({0, 14, -34});
  cam->transform().setEulerAngles({22, 0, 0});
  cam->addComponent<Camera>()->farClip = 300;
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({50, -30, 0});
  sun->addComponent<Light>();
  sun->addComponent<Fog>();
  addProp(world, "plane", {0, 0, 0}, {8, 1, 8}, {0.45f, 0.5f, 0.42f, 1})->castShadows = false;

  auto wood = Material::create("wood", {0.55f, 0.38f, 0.2f, 1});
  auto metal = Material::create("metal", {0.5f, 0.52f, 0.55f, 1});
  metal->specular = 0.6f;
  const char* kinds[] = {"cube", "crate", "barrel", "cylinder", "sphere"};
  for (int i = 0; i < 500; ++i) {
    // A grid of 25 columns and 20 rows, 2.4 apart: x runs from -30 to 27.6 and z from -10 to 35.6.
    float x = float(i % 25) * 2.4f - 30, z = float(i / 25) * 2.4f - 10;
    MeshRenderer* r = addProp(world, kinds[i % 5], {x, 0.5f, z}, Vec3(0.8f + 0.1f * float(i % 3)),
                              {1, 1, 1, 1});
    // All props share these two materials: odd ones have wood in slot 0, even ones metal.
    r->materials = {i % 2 ? wood : metal, metal};
    // Props 0, 7, ... 497 get their own colour for slot 0, 72 of the 500.
    if (i % 7 == 0) r->setMaterialColor(0, {0.7f, 0.2f, 0.15f, 1});
    if (r->mesh == "sphere" || r->mesh == "cube") r->object().transform().setPosition({x, 0.45f, z});
  }
  // Two rows of ten at z = -20 and -17, between the camera and the props. The index serves as
  // phase in radians, so figures do not swing in step.
  for (int i = 0; i < 20; ++i) buildFigure(world, {float(i % 10) * 3 - 14, 0, float(i / 10) * 3 - 20}, float(i));

  GameObject* fire = world.createObject("Fire");
  fire->transform().setPosition({0, 0.2f, -14});
  fire->addComponent<ParticleSystem>();

  GameObject* hud = world.createObject("Hud");
  auto* h = hud->addComponent<Hud>();
  std::vector<uint8_t> icon(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = &icon[size_t(y * 32 + x) * 4];
      // A disc of radius √200, about 14.1: at y = 16, x = 2 gives 196 and is inside, x = 1 gives
      // 225 and is outside. Only alpha differs, so filtering at the rim brings in no other colour.
      bool in = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 200;
      p[0] = 255, p[1] = 220, p[2] = 80, p[3] = in ? 255 : 0;
    }
  h->icon = world.service<Draw2D>()->createTexture(32, 32, icon.data());

  world.frame(1.f / 60);  // the first presented frame
  double startup = secondsSinceProcessStart();
  double mainToFrame = std::chrono::duration<double>(Clock::now() - mainStart).count();

  // Half a second of game time goes unmeasured, so that first-use work stays out of the timings
  // and the fire has begun to fill.
  for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
  std::vector<double> ms;
  // Reserved before the allocation count is read; otherwise the growth of this list would be
  // charged to the frames.
  ms.reserve(size_t(frames));
  int drawCalls = 0, triangles = 0;
  long allocationsBefore = bench::allocations.load();
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock::now();
    // The step is fixed however long a frame took, so game time advances equally on fast and slow
    // machines.
    world.frame(1.f / 60);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    // Overwritten each time: the printed counts belong to the last frame and are not averages.
    drawCalls = renderer->stats().drawCalls;
    triangles = renderer->stats().triangles;
  }
  double allocsPerFrame = double(bench::allocations.load() - allocationsBefore) / double(frames);
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  // With 300 frames these are entries 150 and 285 of the sorted times; for an even count the
  // median is the upper of the two middle values.
  double median = sorted[sorted.size() / 2], p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
  rusage ru{};
  // Read before the screenshot, so that its buffers cannot raise the reported peak. Linux gives
  // ru_maxrss in kilobytes, hence the division by 1024.
  getrusage(RUSAGE_SELF, &ru);
  if (!shot.empty()) renderer->screenshot(shot);
  std::printf(
      "render_bench 1280x720 offscreen, shadow map %d: 500 props, 20 figures, 40 HUD quads, 1 fire: median %.2f ms, "
      "p95 %.2f ms, %d draw calls, %d triangles, %d particles, %.1f allocations a frame, peak memory %.1f MB, start-up %.3f s (process start "
      "to first frame; main to first frame %.3f s)\n",
      rc.shadowMapSize, median, p95, drawCalls, triangles, renderer->stats().particles, allocsPerFrame,
      double(ru.ru_maxrss) / 1024.0, startup,
      mainToFrame);
  return 0;
}
