// Core benchmark: hook dispatch over 10,000 objects of three components each, delayed
// calls, and loading a 5,000-object scene file. Prints medians of several runs and the
// heap allocations of a steady frame (the goal is none).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

#include "bench/alloc_counter.h"


using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// The bodies of these three components are a single addition each, so the measured time is nearly
// all dispatch. A frame over 10,000 objects makes 20,000 update calls and 10,000 lateUpdate calls.
struct Spinner : Component {
  IH_COMPONENT(Spinner)
 public:
  float angle = 0;
  void update() override { angle += 1.5f; }
};
struct Mover : Component {
  IH_COMPONENT(Mover)
 public:
  float x = 0;
  void update() override { x += 0.01f; }
};
struct Ticker : Component {
  IH_COMPONENT(Ticker)
 public:
  int ticks = 0;
  void Tick() { ++ticks; }
  void lateUpdate() override { ++ticks; }
};
void Spinner::describe(TypeBuilder<Spinner>& t) { t.field("angle", &Spinner::angle); }
void Mover::describe(TypeBuilder<Mover>& t) { t.field("x", &Mover::x); }
// The "Tick" given here is the string that main passes to invoke, so the two must stay the same.
void Ticker::describe(TypeBuilder<Ticker>& t) { t.field("ticks", &Ticker::ticks).op("Tick", &Ticker::Tick); }

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// Takes a copy, so the caller's samples keep their order. An even count yields the upper of the
// two middle values: 600 samples give index 300, 7 give index 3. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  Log::setEcho(false);
  auto& reg = TypeRegistry::global();
  // The scene text of part 3 names Spinner and Mover, so both are registered before it is loaded.
  reg.add<Spinner>();
  reg.add<Mover>();
  reg.add<Ticker>();

  // 1. Hook dispatch.
  World world;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < 10000; ++i) {
    GameObject* o = world.createObject("o");
    o->addComponent<Spinner>();
    o->addComponent<Mover>();
    tickers.push_back(o->addComponent<Ticker>());
  }
  // One frame outside the samples, so first-frame work on the new objects is not counted as
  // steady.
  world.frame(1.f / 60);
  world.time().setTimeScale(0);  // no fixed steps: this measures the hooks alone
  std::vector<double> frames;
  // Room for all 600 samples is taken before the counter is read; otherwise a growing vector would
  // show up as frame allocations.
  frames.reserve(600);
  long allocsBefore = bench::allocations.load();
  for (int i = 0; i < 600; ++i) {
    auto t0 = Clock::now();
    world.frame(1.f / 60);
    frames.push_back(ms(Clock::now() - t0));
  }
  long steadyAllocs = bench::allocations.load() - allocsBefore;
  double frameMs = median(frames);

  // 2. Delayed calls: schedule 10,000, then fire them all.
  world.time().setTimeScale(1);
  std::vector<double> schedule, fire;
  for (int run = 0; run < 7; ++run) {
    auto t0 = Clock::now();
    // Delays run from 0 to 0.099 s, all shorter than the 0.2 s frame that follows.
    for (int i = 0; i < 10000; ++i) tickers[size_t(i)]->invoke("Tick", 0.001f * float(i % 100));
    auto t1 = Clock::now();
    world.frame(0.2f);  // every call falls due in this frame
    auto t2 = Clock::now();
    schedule.push_back(ms(t1 - t0) * 1000.0 / 10000);
    // The median frame from part 1 is taken off to leave the cost of the calls: 3 ms measured
    // against a 1 ms frame gives 2 ms over 10,000 calls, or 0.2 us each.
    fire.push_back((ms(t2 - t1) - frameMs) * 1000.0 / 10000);
  }

  // 3. A 5,000-object scene file: parse and build.
  std::ostringstream text;
  // Lays the props out 100 to a row: number 250 stands at x 50, z 2.
  for (int i = 0; i < 5000; ++i) {
    text << "object \"Prop " << i << "\" tag=\"Prop\"\n  position " << i % 100 << " 0 " << i / 100
         << "\n  component Spinner\n    angle = " << i << "\n  end\n  component Mover\n  end\nend\n";
  }
  std::string sceneText = text.str();
  std::vector<double> loads;
  for (int run = 0; run < 7; ++run) {
    auto t0 = Clock::now();
    bool ok = world.loadSceneFromText("Bench", sceneText, "bench.scene");
    loads.push_back(ms(Clock::now() - t0));
    if (!ok) {
      std::fprintf(stderr, "load failed: %s\n", world.lastLoadError().c_str());
      return 1;
    }
  }

  // The allocation figure is the total over all 600 frames, not a per-frame average, and it does
  // not affect the exit code.
  std::printf("core-bench objects=10000 components=30000 frame_ms_median=%.4f steady_frame_allocations=%ld\n", frameMs,
              steadyAllocs);
  std::printf("core-bench delayed_calls=10000 schedule_us_median=%.4f fire_us_median=%.4f\n", median(schedule),
              median(fire));
  std::printf("core-bench scene_objects=5000 load_ms_median=%.2f\n", median(loads));
  return 0;
}
