#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/nav/navigation.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"
#include "game/combat/health_manager.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/objectives.h"
#include "game/mission/target_pod.h"
#include "game/rescue/checkpoint.h"
#include "game/rescue/markers.h"

namespace app {
using engine::GameObject;
using engine::Vec3;

namespace {

constexpr int kMissions = 15;
// How far the bot "sees" guards, and how close it must be to strike.
constexpr float kSightRange = 45;
constexpr float kEngageRange = 18;
constexpr float kStrikeRange = 1.25f;
// Game seconds between taps on Punch / Kick: a strike only starts from the standing
// stance, and a tap during the last one's swing is lost.
constexpr float kStrikeEvery = 0.8f;
constexpr float kCornerReached = 0.8f;
constexpr int kStoppedFrames = 1200;  // frames at time scale 0 before the bot gives up

const char* const kPunch = "HeroControls/Actions/Punch";
const char* const kKick = "HeroControls/Actions/Kick";
const char* const kJump = "HeroControls/Actions/Jump";
// The giant form's button: shown (one of the four, the chosen hero's) once its charge
// is full; the bot taps it when a guard is near.
const char* const kTransform[] = {"HeroControls/Actions/Transform0", "HeroControls/Actions/Transform1",
                                  "HeroControls/Actions/Transform2", "HeroControls/Actions/Transform3"};
// What a player taps to get an interruption out of the way: an ad's close cross, and
// "later" on the question whether to rate the game.
const char* const kDismiss[] = {"HouseAd(Clone)/Screen/Close", "Canvas/Panels/RateUsPanel/Card/Later"};
// Buttons a mission shows for a moment of its own (the fire rescue's Spray): the bot
// taps one of these, by its label, whenever it is on the screen.
const char* const kActionLabels[] = {"Spray"};
constexpr float kActionEvery = 1.0f;  // game seconds between taps on one

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Signed turn in degrees from `from` to `to` on the ground plane, positive the way a
// positive "Mouse X" turns the camera.
float turnBetween(Vec3 from, Vec3 to) {
  float a = std::atan2(to.x, to.z) - std::atan2(from.x, from.z);
  constexpr float kPi = 3.14159265f;
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a * 180 / kPi;
}

// A guard still on its feet: a player sees who lies on the ground. Every guard kind
// keeps that in a bool "dead" on one of its components, or in its HealthManager.
bool standing(GameObject& o) {
  for (auto& c : o.components()) {
    if (auto* h = dynamic_cast<game::HealthManager*>(c.get()); h && h->defeated()) return false;
    if (const engine::FieldInfo* f = c->type().findField("dead"); f && !f->isStatic && f->kind == engine::ValueKind::Bool &&
                                                                  f->read(c.get()).b)
      return false;
  }
  return true;
}

template <class Visit>
void walkActive(GameObject* o, Visit&& visit) {
  if (!o->activeInHierarchy() || o->destroyed()) return;
  visit(*o);
  for (GameObject* ch : o->children()) walkActive(ch, visit);
}

const char* endName(MissionResult::End e) {
  switch (e) {
    case MissionResult::End::Won: return "won";
    case MissionResult::End::Lost: return "lost";
    default: return "undecided";
  }
}

}  // namespace

Autoplayer::Autoplayer(engine::World& world, const AutoplayOptions& options, ScenarioHooks hooks)
    : world_(world), options_(options), hooks_(std::move(hooks)) {}

int Autoplayer::run() {
  int first = options_.level > 0 ? options_.level : 1;
  int last = options_.level > 0 ? options_.level : kMissions;
  int status = 0;
  for (int m = first; m <= last && !world_.quitRequested(); ++m) {
    auto wallStart = std::chrono::steady_clock::now();
    MissionResult r = play(m);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    MissionResult::End wanted = options_.lose ? MissionResult::End::Lost : MissionResult::End::Won;
    bool asked = r.end == wanted;
    if (!asked && r.why.empty())
      r.why = (r.end == MissionResult::End::Undecided ? "no panel after " + std::to_string(int(options_.maxSeconds)) + " s"
                                                       : std::string("it was ") + endName(r.end)) +
              " (heading for " + r.lastGoal + (r.lastHint.empty() ? "" : ", hint \"" + r.lastHint + "\"") + ")";
    std::printf("autoplay: mission %d %s in %.1f s of game time (%.1f s headless), health %d%s%s\n", m, endName(r.end),
                double(r.seconds), wall, r.health, asked ? "" : ": ", asked ? "" : r.why.c_str());
    std::fflush(stdout);
    if (!asked) status = 1;
  }
  return status;
}

MissionResult Autoplayer::play(int mission) {
  MissionResult r;
  r.mission = mission;
  mem_ = {};  // no steering memory from the last mission
  // What the mission screen does: the mission index, then the mission scene.
  ScenarioRunner setup(world_, options_.frameTime, hooks_);
  std::string error;
  if (!setup.runText("load M_GamePlay level=" + std::to_string(mission - 1) + "\n", "autoplay", error)) {
    r.why = error;
    return r;
  }
  // The start screen: tap play (past any ad over it) until the start screen is gone.
  std::string why = "no play button";
  bool started = false;
  for (int f = 0; f < 3000 && !started; ++f) {
    auto* gm = game::GameManager_ZI3::get();
    GameObject* play = gm ? gm->PlayButton.get() : nullptr;
    if (play && play->activeInHierarchy()) {
      if (f % 10 == 0 && hooks_.click && !hooks_.click(world_, *play, why)) dismissInterruptions();
    } else if (play && f > 0 && world_.time().timeScale() > 0) {
      started = true;
      break;
    }
    frame();
  }
  if (!started) {
    r.why = "cannot start the mission: " + why;
    return r;
  }
  const double start = world_.time().time();
  int stoppedFrames = 0;
  // Scripted scenes slow time down to a tenth: room for that, and a stop all the same.
  const long maxFrames = long(options_.maxSeconds / options_.frameTime * 12) + 600;
  for (long f = 0; f < maxFrames && !world_.quitRequested(); ++f) {
    if (auto* d = game::GameDialogs_ZI3::get()) {
      GameObject* won = d->successPanel.get();
      GameObject* lost = d->failedPanel.get();
      if (won && won->activeInHierarchy()) r.end = MissionResult::End::Won;
      else if (lost && lost->activeInHierarchy()) r.end = MissionResult::End::Lost;
      if (r.end != MissionResult::End::Undecided) break;
    }
    if (world_.time().time() - start > options_.maxSeconds) break;
    // A stopped game with no panel of the mission's end: out of the way with what
    // stopped it, or say what is on the screen.
    if (world_.time().timeScale() > 0) stoppedFrames = 0;
    else if (stoppedFrames % 30 == 29 && dismissInterruptions()) stoppedFrames = 0;
    else if (++stoppedFrames > kStoppedFrames) {
      r.why = "the game stopped (time scale 0) with no success or failure panel; buttons on screen:" + buttonsShown();
      break;
    }
    View v = look();
    if (v.ready) act(v, options_.lose ? Goal{} : chooseGoal(v));
    frame();
  }
  stick(0, 0);
  r.seconds = float(world_.time().time() - start);
  r.health = heroHealth();
  // Where it was when the mission ended, for whoever reads why it did not win.
  static const char* const kGoalNames[] = {"nothing", "a guard", "a marker", "the arrow's target"};
  r.lastGoal = kGoalNames[int(mem_.lastKind)];
  r.lastHint = hintShown();
  return r;
}

void Autoplayer::frame() { world_.frame(options_.frameTime); }

std::string Autoplayer::buttonsShown() const {
  std::string list;
  for (auto* roots : {&world_.sceneRoots(), &world_.persistentRoots()})
    for (GameObject* root : *roots)
      walkActive(root, [&](GameObject& o) {
        if (o.getComponent<engine::ui::Button>()) list += " " + o.path();
      });
  return list.empty() ? " none" : list;
}

bool Autoplayer::dismissInterruptions() {
  // An ad shows its close cross only once it may be closed; until then, wait.
  for (const char* path : kDismiss)
    if (GameObject* b = findObjectByPath(world_, path); b && b->activeInHierarchy()) return tap(path);
  return false;
}

Autoplayer::View Autoplayer::look() {
  View v;
  GameObject* hero = world_.findWithTag("Player");
  GameObject* camera = world_.findWithTag("MainCamera");
  if (!hero || !camera) return v;
  v.ready = true;
  v.hero = hero->transform().position();
  v.viewForward = camera->transform().forward();

  std::vector<GameObject*> enemies;
  world_.findAllWithTag("Enemy", enemies);
  for (GameObject* e : enemies) {
    if (!e->activeInHierarchy() || !standing(*e)) continue;
    float d = flatDistance(v.hero, e->transform().position());
    if (d < kSightRange && d < v.foeDistance) {
      v.foeDistance = d;
      v.nearestFoe = e;
    }
  }
  for (GameObject* root : world_.sceneRoots())
    walkActive(root, [&](GameObject& o) {
      // The markers a mission shows where the hero is to go: objective checkpoints and
      // rescue destinations.
      if (o.getComponent<game::rescue::CheckPoint>() || o.getComponent<game::rescue::DestinationPicker>())
        v.markers.push_back(o.transform().position());
    });
  if (auto* pod = world_.findComponent<game::TargetPod>()) v.arrowTarget = pod->arrowTarget.get();
  for (GameObject* root : world_.sceneRoots())
    walkActive(root, [&](GameObject& o) {
      auto* b = o.getComponent<engine::ui::Button>();
      if (!b || !b->interactable) return;
      for (GameObject* ch : o.children())
        if (auto* t = ch->getComponent<engine::ui::Text>(); t && ch->activeInHierarchy())
          for (const char* label : kActionLabels)
            if (t->text == label) v.actionButtons.push_back(&o);
    });
  return v;
}

Autoplayer::Goal Autoplayer::chooseGoal(const View& v) const {
  Goal g;
  // The guard being fought, until he is down: switching between two makes no progress.
  if (GameObject* foe = mem_.foe.get(); foe && foe->activeInHierarchy() && standing(*foe) &&
                                        flatDistance(v.hero, foe->transform().position()) < kEngageRange) {
    g.kind = Goal::Kind::Foe;
    g.object = foe;
    g.where = foe->transform().position();
    return g;
  }
  // A guard close by first: walking past one means being shot in the back.
  if (v.nearestFoe && v.foeDistance < kEngageRange) {
    g.kind = Goal::Kind::Foe;
    g.object = v.nearestFoe;
    g.where = v.nearestFoe->transform().position();
    return g;
  }
  if (!v.markers.empty()) {
    g.kind = Goal::Kind::Marker;
    g.where = *std::min_element(v.markers.begin(), v.markers.end(),
                                [&](Vec3 a, Vec3 b) { return flatDistance(v.hero, a) < flatDistance(v.hero, b); });
    return g;
  }
  // Guards further off: a kill objective shows no marker until they are down.
  if (v.nearestFoe) {
    g.kind = Goal::Kind::Foe;
    g.object = v.nearestFoe;
    g.where = v.nearestFoe->transform().position();
    return g;
  }
  if (v.arrowTarget && v.arrowTarget->activeInHierarchy()) {
    g.kind = Goal::Kind::Arrow;
    g.object = v.arrowTarget;
    g.where = v.arrowTarget->transform().position();
  }
  return g;
}

void Autoplayer::act(const View& v, const Goal& goal) {
  const float now = float(world_.time().time());
  Goal g = goal;
  if (options_.lose) {
    // Into the guns: up to the nearest guard, hands down. No guard: stand and wait.
    if (v.nearestFoe && v.foeDistance > 3) {
      g.kind = Goal::Kind::Foe;
      g.where = v.nearestFoe->transform().position();
      steerTowards(v, g.where, false);
    } else {
      stick(0, 0);
    }
    return;
  }
  // Grown for a fight only: the rescues carry people in the normal form.
  if (g.kind == Goal::Kind::Foe && v.foeDistance < kEngageRange && now >= mem_.nextTransformAt)
    for (const char* path : kTransform)
      if (GameObject* b = findObjectByPath(world_, path); b && b->activeInHierarchy()) {
        tap(path);
        mem_.nextTransformAt = now + 2;
        break;
      }
  if (!v.actionButtons.empty() && now >= mem_.nextActionAt) {
    std::string why;
    bool ok = hooks_.click && hooks_.click(world_, *v.actionButtons.front(), why);
    if (options_.verbose)
      std::printf("autoplay:   t=%.1f tap %s%s%s\n", double(now), v.actionButtons.front()->name().c_str(), ok ? "" : ": ",
                  why.c_str());
    mem_.nextActionAt = now + kActionEvery;
  }
  if (options_.verbose && g.kind != mem_.lastKind) {
    static const char* names[] = {"nothing", "a guard", "a marker", "the arrow's target"};
    std::printf("autoplay:   t=%.1f heading for %s at (%.1f, %.1f)\n", double(now), names[int(g.kind)], double(g.where.x),
                double(g.where.z));
  }
  mem_.lastKind = g.kind;
  mem_.foe = g.kind == Goal::Kind::Foe ? g.object : nullptr;
  if (options_.verbose && now >= mem_.traceAt) {
    mem_.traceAt = now + 5;
    std::printf("autoplay:   t=%.1f hero (%.1f, %.1f) goal (%.1f, %.1f) health %d, %zu guards near\n", double(now),
                double(v.hero.x), double(v.hero.z), double(g.where.x), double(g.where.z), heroHealth(),
                size_t(v.nearestFoe != nullptr));
  }
  if (g.kind == Goal::Kind::None) {
    stick(0, 0);
    return;
  }
  // Stuck against something: a jump and a sidestep, then back to the path.
  if (now < mem_.unstickUntil) {
    stick(1, 0.9f);
    return;
  }
  if (flatDistance(v.hero, mem_.lastPos) > 0.5f || (g.kind == Goal::Kind::Foe && flatDistance(v.hero, g.where) < kStrikeRange)) {
    mem_.lastPos = v.hero;
    mem_.lastPosAt = now;
  } else if (now - mem_.lastPosAt > 2) {
    tap(kJump);
    mem_.unstickUntil = now + 0.5f;
    mem_.lastPosAt = now;
    mem_.path.clear();
    return;
  }

  if (g.kind == Goal::Kind::Foe && flatDistance(v.hero, g.where) < kStrikeRange) {
    // In reach: face the guard, stand still, and strike, punch and kick in turn. A
    // strike starts only from standing, so the stick is let go while striking.
    float turn = turnBetween(v.viewForward, g.where - v.hero);
    bool facing = std::fabs(turn) < 25;
    stick(facing ? 0.f : std::clamp(turn / 25.f, -1.f, 1.f), 0);
    if (now >= mem_.nextStrikeAt && facing) {
      tap(mem_.strikes++ % 3 == 2 ? kKick : kPunch);
      mem_.nextStrikeAt = now + kStrikeEvery;
    }
    return;
  }
  steerTowards(v, g.where, g.kind != Goal::Kind::Foe || flatDistance(v.hero, g.where) > 4);
}

void Autoplayer::steerTowards(const View& v, Vec3 point, bool allowRun) {
  const float now = float(world_.time().time());
  // The way round walls, from the map; straight on where the map has no path.
  if (now >= mem_.replanAt || flatDistance(point, mem_.pathGoal) > 1.5f) {
    mem_.path.clear();
    if (auto* nav = world_.service<engine::Navigation>(); nav && nav->hasMesh()) nav->findPath(v.hero, point, mem_.path);
    mem_.pathGoal = point;
    mem_.replanAt = now + 0.5f;
  }
  Vec3 next = point;
  for (const Vec3& c : mem_.path)
    if (flatDistance(v.hero, c) > kCornerReached) {
      next = c;
      break;
    }
  float turn = turnBetween(v.viewForward, next - v.hero);
  float forward = std::fabs(turn) < 45 ? (allowRun ? 1.f : 0.7f) : 0.15f;
  stick(std::clamp(turn / 25.f, -1.f, 1.f), forward);
}

void Autoplayer::stick(float turn, float forward) {
  if (!hooks_.axis) return;
  hooks_.axis(world_, "Mouse X", turn);
  hooks_.axis(world_, "Vertical", forward);
}

bool Autoplayer::tap(const std::string& path) {
  GameObject* o = findObjectByPath(world_, path);
  std::string why;
  return o && hooks_.click && hooks_.click(world_, *o, why);
}

std::string Autoplayer::hintShown() const {
  auto* objectives = world_.findComponent<game::ObjectiveHandler_ZI3>();
  engine::ui::Text* t = objectives ? objectives->lastcheckpointtext.get() : nullptr;
  return t && t->object().activeInHierarchy() ? t->text : std::string();
}

int Autoplayer::heroHealth() const {
  GameObject* hero = world_.findWithTag("Player");
  auto* h = hero ? hero->getComponent<game::HealthManager>() : nullptr;
  return h ? h->hp : 0;
}

}  // namespace app
