// Animation benchmark: 50 jointed figures on the hero's controller (state machine,
// pose, root motion), driven the way the game drives them: damped "Speed" every frame,
// strikes, reactions and stance changes now and then; a fifth of them in a giant body.
// Prints the median and 95th percentile cost of the animation phase per frame, the
// whole frame's, and the heap allocations of the steady frames (the goal is none).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/anim/animator.h"
#include "engine/anim/figure.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

#include "bench/alloc_counter.h"
#include "bench/timed_animation.h"


using namespace engine;
using namespace engine::anim;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFigures = 50;
constexpr float kDt = 1.f / 60;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[size_t(double(v.size() - 1) * p)];
}

template <class T>
AssetRef<T> load(const std::string& name) {
  std::string error;
  auto a = std::dynamic_pointer_cast<T>(AssetLibrary::global().load(T::kAssetType, name, error));
  if (!a) {
    std::fprintf(stderr, "anim_bench: %s\n", error.c_str());
    std::exit(1);
  }
  return AssetRef<T>{a};
}

}  // namespace

int main() {
  Log::setEcho(false);
  anim::registerTypes(TypeRegistry::global());
  World world;
  AnimationSystem& system = anim::install(world);
  world.removeSystem(&system);
  bench::TimedAnimation timed(system);
  world.addSystem(&timed);

  auto controller = load<AnimatorController>("hero");
  const char* bodies[] = {"simplebody", "simplebody", "simplebody", "simplebody", "bigbrute"};
  std::vector<Animator*> animators;
  for (int i = 0; i < kFigures; ++i) {
    GameObject* o = world.createObject("Figure");
    o->transform().setPosition({float(i % 10) * 2, 0, float(i / 10) * 2});
    GameObject* body = world.createObject("body", o);
    auto avatar = load<Avatar>(bodies[i % 5]);
    body->addComponent<Figure>()->avatar = avatar;
    auto* a = o->addComponent<Animator>();
    a->avatar = avatar;
    a->setController(controller);
    animators.push_back(a);
  }
  const int speed = Animator::idOf("Speed"), punch = Animator::idOf("Punch"), kick = Animator::idOf("Kick"),
            hitNumber = Animator::idOf("HitNumber"), hitTrigger = Animator::idOf("HitTrigger"),
            reactionNumber = Animator::idOf("ReactionNumber"), reactionTrigger = Animator::idOf("ReactionTrigger"),
            vura = Animator::idOf("Vura"), carry = Animator::idOf("carrystate");

  // Each figure follows its own cycle of 4 s: walk, run, stand, strike or be struck.
  auto drive = [&](int frame) {
    for (int i = 0; i < kFigures; ++i) {
      Animator* a = animators[size_t(i)];
      int t = (frame + i * 37) % 240;
      float target = t < 60 ? 0.15f : t < 120 ? 1.f : 0.f;
      a->setFloat(speed, target, 0.1f, kDt);
      if (t == 150) {
        switch (i % 4) {
          case 0: a->setInteger(punch, 1 + (frame / 240) % 2); break;
          case 1: a->setInteger(kick, 1); break;
          case 2: a->setInteger(hitNumber, 1 + (frame / 240 + i) % 6); a->setTrigger(hitTrigger); break;
          case 3: a->setInteger(reactionNumber, 1 + i % 6); a->setTrigger(reactionTrigger); break;
        }
      }
      if (t == 192) {
        a->setInteger(punch, 0);
        a->setInteger(kick, 0);
        a->setInteger(hitNumber, 0);
        a->setInteger(reactionNumber, 0);
      }
      if (t == 0) {
        a->setBool(vura, i % 5 == 4);
        a->setBool(carry, i % 7 == 3 && (frame / 240) % 2 == 1);
      }
    }
  };

  for (int f = 0; f < 600; ++f) {  // warm up: every state visited, every list at size
    drive(f);
    world.frame(kDt);
  }
  const int kFrames = 2400;
  std::vector<double> phase, whole;
  phase.reserve(kFrames);
  whole.reserve(kFrames);
  long allocations = 0;
  std::vector<const std::string*> visited;  // states seen in play, to show the workload is varied
  visited.reserve(128);
  for (int f = 600; f < 600 + kFrames; ++f) {
    long before = bench::allocations.load();
    auto t0 = Clock::now();
    drive(f);
    world.frame(kDt);
    double w = us(Clock::now() - t0);
    allocations += bench::allocations.load() - before;
    phase.push_back(timed.last);
    whole.push_back(w);
    for (Animator* a : animators)
      if (std::find(visited.begin(), visited.end(), &a->stateName()) == visited.end() && visited.size() < 128)
        visited.push_back(&a->stateName());
  }
  std::printf("anim_bench: %d figures, animation phase median %.1f us (p95 %.1f us), frame median %.1f us, "
              "%.3f heap allocations per frame over %d frames, %zu states in play\n",
              kFigures, percentile(phase, 0.5), percentile(phase, 0.95), percentile(whole, 0.5),
              double(allocations) / kFrames, kFrames, visited.size());
  world.removeSystem(&timed);
  anim::uninstall(world);
  return allocations == 0 ? 0 : 1;
}
