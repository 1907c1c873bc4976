#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/nav/navigation.h"
#include "engine/platform/prefs.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"
#include "game/combat/health_manager.h"
#include "game/enemies/guards.h"
#include "game/mission/game_dialogs.h"
#include "game/mission/game_manager.h"
#include "game/mission/mission_setup.h"
#include "game/mission/objectives.h"
#include "game/mission/target_pod.h"
#include "game/mission/time_controller.h"
#include "game/rescue/checkpoint.h"
#include "game/rescue/markers.h"
#include "game/state/global_scripts.h"
#include "game/state/progress.h"
#include "game/world/props.h"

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
constexpr float kStrikeEvery = 0.25f;
// In a duel a blow only lands on a fighter standing idle: the next attack goes in as
// soon as the last one ends (a tap during a swing is not taken).
constexpr float kDuelStrikeEvery = 0.1f;
constexpr float kArmedFirstBy = 8;  // m: how much nearer an armed guard counts when choosing whom to fight
constexpr float kPropReach = 2.2f;  // m: a prop this near and in front is what stops the hero
constexpr float kIndexEvery = 5;  // game seconds between looks over the whole scene
constexpr float kCornerReached = 0.8f;
constexpr int kStoppedFrames = 1200;  // frames at time scale 0 before the bot gives up
const char* const kMissionScene = "M_GamePlay";
// The front screens' ways on, as a player reads them: a reward to collect first, then
// consent, menu, hero screen.
const char* const kFrontLabels[] = {"COLLECT", "ACCEPT & CONTINUE", "PLAY", "NEXT"};
// Content checks: how far off the map a guard may stand (a step or a low crate), and
// how long a goal may stay out of the map's reach before it counts as a fault.
constexpr float kOffMesh = 2.0f;
constexpr float kUnreachableFor = 8.0f;
constexpr float kPathShortBy = 2.5f;  // a plan ending this far from its goal did not get there

// The attack buttons, in the order the bot takes them: the everyday pair (a kick every
// third blow), or the duel's six once the duel shows them.
const char* const kStrikes[] = {"HeroControls/Actions/Punch", "HeroControls/Actions/Punch", "HeroControls/Actions/Kick"};
const char* const kDuelStrikes[] = {"HeroControls/Actions/Duel/Punch1", "HeroControls/Actions/Duel/Kick1",
                                    "HeroControls/Actions/Duel/Punch2", "HeroControls/Actions/Duel/Kick2",
                                    "HeroControls/Actions/Duel/Punch3", "HeroControls/Actions/Duel/Kick3"};
static_assert(std::size(kStrikes) == 3 && std::size(kDuelStrikes) == 6, "Autoplayer::Index holds one handle per button");
const char* const kDuel = "HeroControls/Actions/Duel";
const char* const kCarried = "Hero/Carried";  // the person in the hero's arms, shown while carried
const char* const kLifeBar = "HeroControls/Gauges/Life/Fill";  // the life the player sees, 0..1
const char* const kJump = "HeroControls/Actions/Jump";
// The giant form's button: shown (one of the four, the chosen hero's) once its charge
// is full; the bot taps it when a guard is near.
const char* const kTransform[] = {"HeroControls/Actions/Transform0", "HeroControls/Actions/Transform1",
                                  "HeroControls/Actions/Transform2", "HeroControls/Actions/Transform3"};
// What a player taps to get an interruption out of the way: an ad's close cross, "later"
// on the question whether to rate the game, and "resume" when the game paused itself (a
// window that lost the focus).
const char* const kDismiss[] = {"HouseAd(Clone)/Screen/Close", "Canvas/Panels/RateUsPanel/Card/Later",
                                "Canvas/Panels/PausePanel/Card/Resume"};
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

template <class Visit>
void walkActive(GameObject* o, Visit&& visit) {
  if (!o->activeInHierarchy() || o->destroyed()) return;
  visit(*o);
  for (GameObject* ch : o->children()) walkActive(ch, visit);
}

template <class Visit>
void walkAll(GameObject* o, Visit&& visit) {
  if (o->destroyed()) return;
  visit(*o);
  for (GameObject* ch : o->children()) walkAll(ch, visit);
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
    : world_(world), options_(options), hooks_(std::move(hooks)) {
  roles_.reserve(256);
}

const Autoplayer::Roles& Autoplayer::rolesOf(const engine::Component& c) const {
  auto it = roles_.find(&c.type());
  if (it != roles_.end()) return it->second;
  Roles r;
  // The markers a mission shows where the hero is to go: objective checkpoints and
  // rescue destinations.
  if (dynamic_cast<const game::rescue::CheckPoint*>(&c) || dynamic_cast<const game::rescue::DestinationPicker*>(&c))
    r.roles |= kMarker;
  if (dynamic_cast<const game::Spawner*>(&c)) r.roles |= kSpawner;
  if (dynamic_cast<const game::world::ProbAI*>(&c)) r.roles |= kProp;
  if (dynamic_cast<const engine::ui::Button*>(&c)) r.roles |= kButton;
  if (dynamic_cast<const game::HealthManager*>(&c)) r.roles |= kHealth;
  // The chaser and the sentry carry a gun, the brawler not.
  if (dynamic_cast<const game::enemies::ShooterControler*>(&c) || dynamic_cast<const game::enemies::EnemyShoot*>(&c))
    r.roles |= kArmed;
  if (const engine::FieldInfo* f = c.type().findField("dead"); f && !f->isStatic && f->kind == engine::ValueKind::Bool)
    r.dead = f;
  return roles_.emplace(&c.type(), r).first->second;
}

// A player sees who lies on the ground. Every guard kind keeps that in a bool "dead" on
// one of its components, or in its HealthManager.
bool Autoplayer::standing(const GameObject& o) const {
  for (auto& c : o.components()) {
    const Roles& r = rolesOf(*c);
    if ((r.roles & kHealth) && static_cast<const game::HealthManager*>(c.get())->defeated()) return false;
    if (r.dead && r.dead->read(c.get()).b) return false;
  }
  return true;
}

bool Autoplayer::armed(const GameObject& o) const {
  for (auto& c : o.components())
    if (!c->destroyed() && (rolesOf(*c).roles & kArmed)) return true;
  return false;
}

int Autoplayer::run() {
  if (options_.level <= 0) return playWholeGame();
  auto wallStart = std::chrono::steady_clock::now();
  MissionResult r = play(options_.level);
  report(r, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(), 1);
  MissionResult::End wanted = options_.lose ? MissionResult::End::Lost : MissionResult::End::Won;
  return r.end == wanted ? 0 : 1;
}

void Autoplayer::report(const MissionResult& r, double wall, int attempt) const {
  MissionResult::End wanted = options_.lose ? MissionResult::End::Lost : MissionResult::End::Won;
  bool asked = r.end == wanted;
  std::string why = r.why;
  if (!asked && why.empty())
    why = (r.end == MissionResult::End::Undecided ? "no panel after " + std::to_string(int(options_.maxSeconds)) + " s"
                                                   : std::string("it was ") + endName(r.end)) +
          " (heading for " + r.lastGoal + (r.lastHint.empty() ? "" : ", hint \"" + r.lastHint + "\"") + ")";
  if (r.contentFault) why = "content fault: " + why;
  std::string tryText = attempt > 1 ? ", try " + std::to_string(attempt) : "";
  // The play's own speed, without the loading: frames a second and game time over wall time.
  const double fps = r.playWall > 0 ? double(r.frames) / r.playWall : 0;
  const double times = r.playWall > 0 ? double(r.seconds) / r.playWall : 0;
  std::printf("autoplay: mission %d %s in %.1f s of game time (limit %d s, %.1f s headless%s; play %.0f frames/s, %.0fx real time), "
              "health %d%s%s\n",
              r.mission, endName(r.end), double(r.seconds), r.limit, wall, tryText.c_str(), fps, times, r.health,
              asked ? "" : ": ", asked ? "" : why.c_str());
  std::fflush(stdout);
}

int Autoplayer::playWholeGame() {
  const auto& order = world_.buildOrder();
  if (order.empty() || !world_.loadSceneNow(order.front())) {
    std::printf("autoplay: whole game: no first screen to start from (%s)\n",
                order.empty() ? "the build order is empty" : world_.lastLoadError().c_str());
    return 1;
  }
  const int last = options_.until > 0 ? std::min(options_.until, kMissions) : kMissions;
  int next = 1, attempt = 1, status = 0;
  std::string screen;
  int screenFrames = 0;
  std::string failure;
  while (!world_.quitRequested() && failure.empty()) {
    if (world_.activeSceneName() != screen) {
      screen = world_.activeSceneName();
      screenFrames = 0;
      if (options_.verbose) std::printf("autoplay:   screen %s\n", screen.c_str());
    }
    if (screen == kMissionScene) {
      if (next > last) {
        failure = "a mission started after the last one was won";
        break;
      }
      // The mission screen sets the mission index; the start screen names it, and a
      // player would notice a different mission from the one tapped.
      if (game::GlobalScripts::CurrLevelIndex != next - 1) {
        failure = "mission " + std::to_string(next) + "'s button started mission " +
                  std::to_string(game::GlobalScripts::CurrLevelIndex + 1);
        break;
      }
      auto wallStart = std::chrono::steady_clock::now();
      MissionResult r = playLoaded(next);
      report(r, std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(), attempt);
      bool won = r.end == MissionResult::End::Won;
      if (won) {
        ++next;
        attempt = 1;
      } else if (r.end == MissionResult::End::Lost && attempt <= options_.retries && !r.contentFault) {
        ++attempt;
      } else {
        failure = "mission " + std::to_string(next) + " was not won";
        break;
      }
      // Off the panel the way a player goes on: the next mission after a win, again
      // after a loss.
      std::string why;
      if (!leaveBy(won ? "Next" : "Retry", why)) failure = why;
      continue;
    }
    // The reward for the last win is paid once a front screen is up.
    if (next > last && screenFrames > 60) break;
    if (++screenFrames % 10 == 0 && !dismissInterruptions()) tapFront(next);
    if (screenFrames > kStoppedFrames * 3) failure = "nothing on screen " + screen + " leads on; buttons on screen:" + buttonsShown();
    frame();
  }
  const int open = std::clamp(engine::Prefs::getInt(game::keys::Tank1), 0, kMissions + 1);
  const int money = engine::Prefs::getInt(game::keys::Total_Currency);
  if (failure.empty() && next <= last) failure = "the game quit";
  if (!failure.empty()) status = 1;
  // Winning mission N opens mission N + 1 (the store counts one past the last).
  if (status == 0 && std::min(open, kMissions) < std::min(last + 1, kMissions)) {
    failure = "the store opens only " + std::to_string(open) + " missions";
    status = 1;
  }
  std::printf("autoplay: whole game %s: %d of %d missions won, %d open (store \"Tank1\" = %d), money $%d (store \"Total_Currency\")%s%s\n",
              status == 0 ? "won" : "not won", next - 1, last, std::min(open, kMissions), open, money,
              failure.empty() ? "" : ": ", failure.c_str());
  std::fflush(stdout);
  return status;
}

MissionResult Autoplayer::play(int mission) {
  MissionResult r;
  r.mission = mission;
  // What the mission screen does: the mission index, then the mission scene.
  ScenarioRunner setup(world_, options_.frameTime, hooks_);
  std::string error;
  if (!setup.runText("load M_GamePlay level=" + std::to_string(mission - 1) + "\n", "autoplay", error)) {
    r.why = error;
    return r;
  }
  return playLoaded(mission);
}

MissionResult Autoplayer::playLoaded(int mission) {
  MissionResult r;
  r.mission = mission;
  mem_ = {};  // no steering memory from the last mission
  index_ = {};
  index_.builtAt = -1e9f;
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
  const auto wallStart = std::chrono::steady_clock::now();
  const uint64_t firstFrame = world_.time().frameCount();
  if (auto* clock = world_.findComponent<game::TimeController_ZI3>(true)) r.limit = clock->limit();
  mem_.startShotAt = float(start) + 1;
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
    const View& v = look();
    if (v.ready) {
      Goal g = chooseGoal(v);
      checkContent(v, g, r);
      if (r.contentFault) break;
      act(v, g);
      const float now = float(world_.time().time());
      if (now >= mem_.startShotAt) {
        mem_.startShotAt = 1e9f;
        shoot(mission, "start");
      }
      if (now >= mem_.fightShotAt) {
        mem_.fightShotAt = 1e9f;
        shoot(mission, "fight");
      }
    }
    frame();
  }
  stick(0, 0);
  r.playWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  r.frames = long(world_.time().frameCount() - firstFrame);
  r.seconds = float(world_.time().time() - start);
  r.health = heroHealth();
  // A win is a win only inside the mission's time, shown or not.
  if (r.end == MissionResult::End::Won && r.limit > 0 && r.seconds > float(r.limit)) {
    r.end = MissionResult::End::Undecided;
    r.why = "the success panel came after the mission's time limit";
  }
  // Where it was when the mission ended, for whoever reads why it did not win.
  static const char* const kGoalNames[] = {"nothing", "a guard", "a marker", "the arrow's target"};
  r.lastGoal = kGoalNames[int(mem_.lastKind)];
  r.lastHint = hintShown();
  return r;
}

void Autoplayer::shoot(int mission, const char* moment) {
  if (options_.shotsDir.empty() || !hooks_.screenshot) return;
  char name[32];
  std::snprintf(name, sizeof name, "/m%02d-%s.png", mission, moment);
  std::string why;
  if (!hooks_.screenshot(world_, options_.shotsDir + name, why)) std::fprintf(stderr, "autoplay: %s\n", why.c_str());
}

void Autoplayer::checkContent(const View& v, const Goal& g, MissionResult& r) {
  auto* nav = world_.service<engine::Navigation>();
  if (!nav || !nav->hasMesh()) return;
  auto where = [](Vec3 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f)", double(p.x), double(p.y), double(p.z));
    return std::string(buf);
  };
  // Every guard that shows must stand on the map: off it he cannot walk, and the hero
  // cannot come to him. Each is looked at once, when he first shows.
  for (GameObject* e : v.guards) {
    if (std::any_of(mem_.checkedGuards.begin(), mem_.checkedGuards.end(), [&](const engine::Ref<GameObject>& c) { return c.get() == e; }))
      continue;
    mem_.checkedGuards.emplace_back(e);
    Vec3 on, at = e->transform().position();
    if (!nav->samplePosition(at, kOffMesh, on)) {
      r.contentFault = true;
      r.why = "guard '" + e->path() + "' at " + where(at) + " is off the navigation mesh";
      return;
    }
  }
  // The map's way to a marker or a guard ends short of it, for a while (a door that
  // opens may join the map up again).
  if (g.kind != Goal::Kind::None && mem_.pathShort) {
    if (mem_.pathShortSince < 0) mem_.pathShortSince = float(world_.time().time());
    if (float(world_.time().time()) - mem_.pathShortSince > kUnreachableFor) {
      r.contentFault = true;
      r.why = std::string(g.kind == Goal::Kind::Foe ? "guard" : g.kind == Goal::Kind::Marker ? "marker" : "arrow target") +
              " at " + where(g.where) + " is out of reach: the navigation mesh has no way there from " + where(v.hero);
      return;
    }
  } else {
    mem_.pathShortSince = -1;
  }
  // The count on the HUD against the guards there are to beat (a spawner makes more).
  int toGo = 0;
  if (auto* objectives = index_.objectives.get()) {
    engine::ui::Text* t = objectives->enemytext.get();
    if (t && t->object().activeInHierarchy()) toGo = std::atoi(t->text.c_str());
  }
  if (toGo > int(v.guards.size()) && !spawnerRunning()) {
    if (mem_.killShortSince < 0) mem_.killShortSince = float(world_.time().time());
    if (float(world_.time().time()) - mem_.killShortSince > kUnreachableFor) {
      r.contentFault = true;
      r.why = "the kill count shows " + std::to_string(toGo) + " to go, but only " + std::to_string(int(v.guards.size())) +
              " guards are left standing and nothing sends more";
    }
  } else {
    mem_.killShortSince = -1;
  }
}

bool Autoplayer::spawnerRunning() const {
  for (const auto& o : index_.spawners)
    if (GameObject* g = o.get(); g && g->activeInHierarchy())
      if (auto* s = g->getComponent<game::Spawner>(); s && s->enabled() && s->ObjectSpawn.get()) return true;
  return false;
}

bool Autoplayer::leaveBy(const std::string& label, std::string& why) {
  auto* d = game::GameDialogs_ZI3::get();
  engine::Ref<GameObject> panel = d ? (d->successPanel.get() && d->successPanel->activeInHierarchy() ? d->successPanel : d->failedPanel)
                                    : engine::Ref<GameObject>();
  for (int f = 0; f < kStoppedFrames; ++f) {
    GameObject* p = panel.get();
    if (!p || p->destroyed()) return true;  // the scene it was in is gone
    if (f % 10 == 0 && !dismissInterruptions())
      if (GameObject* b = buttonLabelled(label)) tap(*b);
    frame();
  }
  why = "tapping \"" + label + "\" on the panel leads nowhere; buttons on screen:" + buttonsShown();
  return false;
}

bool Autoplayer::tapFront(int mission) {
  // The mission screen: the next mission's button (its label is the number).
  if (mission <= options_.until || (options_.until <= 0 && mission <= kMissions))
    if (GameObject* b = buttonLabelled(std::to_string(mission))) return tap(*b);
  for (const char* label : kFrontLabels)
    if (GameObject* b = buttonLabelled(label)) return tap(*b);
  return false;
}

GameObject* Autoplayer::buttonLabelled(const std::string& label) const {
  auto same = [&](const std::string& text) {
    return text.size() == label.size() &&
           std::equal(text.begin(), text.end(), label.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  };
  GameObject* found = nullptr;
  for (auto* roots : {&world_.sceneRoots(), &world_.persistentRoots()})
    for (GameObject* root : *roots)
      walkActive(root, [&](GameObject& o) {
        auto* b = o.getComponent<engine::ui::Button>();
        if (found || !b || !b->interactable) return;
        // The button's own label: texts below it that belong to no button further down.
        std::vector<GameObject*> stack(o.children().begin(), o.children().end());
        while (!stack.empty() && !found) {
          GameObject* c = stack.back();
          stack.pop_back();
          if (!c->activeInHierarchy() || c->getComponent<engine::ui::Button>()) continue;
          if (auto* t = c->getComponent<engine::ui::Text>(); t && same(t->text)) found = &o;
          for (GameObject* g : c->children()) stack.push_back(g);
        }
      });
  return found;
}

void Autoplayer::frame() {
  world_.frame(options_.frameTime);
  if (options_.afterFrame) options_.afterFrame();
}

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

void Autoplayer::indexScene() {
  // The lists keep their room from the last look.
  for (auto* list : {&index_.markers, &index_.actionButtons, &index_.spawners, &index_.props}) list->clear();
  index_.lifeBar = {};
  index_.builtAt = float(world_.time().time());
  for (GameObject* root : world_.sceneRoots())
    walkAll(root, [&](GameObject& o) {
      uint8_t roles = 0;
      for (auto& c : o.components())
        if (!c->destroyed()) roles |= rolesOf(*c).roles;
      if (roles & kMarker) index_.markers.emplace_back(&o);
      if (roles & kSpawner) index_.spawners.emplace_back(&o);
      if (roles & kProp) index_.props.emplace_back(&o);
      if (!(roles & kButton)) return;
      for (GameObject* ch : o.children())
        if (auto* t = ch->getComponent<engine::ui::Text>())
          for (const char* label : kActionLabels)
            if (t->text == label) index_.actionButtons.emplace_back(&o);
    });
  index_.duel = findObjectByPath(world_, kDuel);
  index_.carried = findObjectByPath(world_, kCarried);
  if (GameObject* bar = findObjectByPath(world_, kLifeBar)) index_.lifeBar = bar->getComponent<engine::ui::Image>();
  index_.pod = world_.findComponent<game::TargetPod>(true);
  index_.objectives = world_.findComponent<game::ObjectiveHandler_ZI3>(true);
  for (size_t i = 0; i < std::size(kTransform); ++i) index_.transform[i] = findObjectByPath(world_, kTransform[i]);
  for (size_t i = 0; i < std::size(kStrikes); ++i) index_.strikes[i] = findObjectByPath(world_, kStrikes[i]);
  for (size_t i = 0; i < std::size(kDuelStrikes); ++i) index_.duelStrikes[i] = findObjectByPath(world_, kDuelStrikes[i]);
  index_.jump = findObjectByPath(world_, kJump);
}

const Autoplayer::View& Autoplayer::look() {
  // One View kept and refilled: its lists keep their room, so a frame allocates nothing.
  View& v = view_;
  v.ready = false;
  v.nearestFoe = nullptr;
  v.foeDistance = 1e9f;
  v.closestFoe = nullptr;
  v.closestDistance = 1e9f;
  v.duel = false;
  v.carrying = false;
  v.life = 1;
  v.guards.clear();
  v.markers.clear();
  v.arrowTarget = nullptr;
  v.actionButtons.clear();
  const float now = float(world_.time().time());
  GameObject* hero = world_.findWithTag("Player");
  GameObject* camera = world_.findWithTag("MainCamera");
  if (!hero || !camera) return v;
  v.ready = true;
  v.hero = hero->transform().position();
  v.viewForward = camera->transform().forward();

  std::vector<GameObject*>& enemies = enemies_;
  enemies.clear();
  world_.findAllWithTag("Enemy", enemies);
  float bestRank = 1e9f;
  for (GameObject* e : enemies) {
    if (!e->activeInHierarchy() || !standing(*e)) continue;
    v.guards.push_back(e);
    float d = flatDistance(v.hero, e->transform().position());
    // A guard with a gun hurts from afar, one with fists only in reach (and he comes to
    // the hero anyway): the armed ones first, as if they stood this much nearer.
    float rank = d - (armed(*e) ? kArmedFirstBy : 0.f);
    if (d < v.closestDistance) {
      v.closestDistance = d;
      v.closestFoe = e;
    }
    if (d < kSightRange && rank < bestRank) {
      bestRank = rank;
      v.foeDistance = d;
      v.nearestFoe = e;
    }
  }
  if (now >= index_.builtAt + kIndexEvery || now < index_.builtAt) indexScene();
  for (const auto& m : index_.markers)
    if (GameObject* o = m.get(); o && o->activeInHierarchy()) v.markers.push_back(o->transform().position());
  GameObject* duel = index_.duel.get();
  v.duel = duel && duel->activeInHierarchy();
  GameObject* carried = index_.carried.get();
  v.carrying = carried && carried->activeInHierarchy();
  if (engine::ui::Image* fill = index_.lifeBar.get()) v.life = fill->fillAmount();
  if (auto* pod = index_.pod.get()) v.arrowTarget = pod->arrowTarget.get();
  for (const auto& b : index_.actionButtons)
    if (GameObject* o = b.get(); o && o->activeInHierarchy())
      if (auto* button = o->getComponent<engine::ui::Button>(); button && button->interactable) v.actionButtons.push_back(o);
  return v;
}

Autoplayer::Goal Autoplayer::chooseGoal(const View& v) const {
  Goal g;
  // Someone in the hero's arms: to a shown marker, else where the arrow points (the safe
  // spot), before any guard but one in reach. (An arrow that points at the hero himself
  // points nowhere.)
  if (v.carrying && !(v.nearestFoe && v.foeDistance < 2 * kStrikeRange)) {
    if (!v.markers.empty()) {
      g.kind = Goal::Kind::Marker;
      g.where = *std::min_element(v.markers.begin(), v.markers.end(),
                                  [&](Vec3 a, Vec3 b) { return flatDistance(v.hero, a) < flatDistance(v.hero, b); });
      return g;
    }
    if (v.arrowTarget && v.arrowTarget->activeInHierarchy() && flatDistance(v.hero, v.arrowTarget->transform().position()) > 3) {
      g.kind = Goal::Kind::Arrow;
      g.object = v.arrowTarget;
      g.where = v.arrowTarget->transform().position();
      return g;
    }
  }
  // A guard at arm's length before any other: he stands in the way of the walk to one
  // further off (an officer squared up between the hero and a sentry held him there).
  if (v.closestFoe && v.closestDistance < kStrikeRange) {
    g.kind = Goal::Kind::Foe;
    g.object = v.closestFoe;
    g.where = v.closestFoe->transform().position();
    return g;
  }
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
    // Into the guns: up to the nearest guard wherever he is (a mission without a
    // running clock is not lost by waiting), hands down. No guard yet: on to where the
    // mission leads (its guards may come later), never striking.
    GameObject* nearest = nullptr;
    float best = 1e9f;
    for (GameObject* e : v.guards)
      if (float d = flatDistance(v.hero, e->transform().position()); d < best) {
        best = d;
        nearest = e;
      }
    if (nearest && best > 3) steerTowards(v, nearest->transform().position(), false);
    else if (!nearest && g.kind != Goal::Kind::None) steerTowards(v, g.where, true);
    else stick(0, 0);
    return;
  }
  // Grown for a fight only: the rescues carry people in the normal form, and the duel's
  // six buttons are the normal form's.
  if (g.kind == Goal::Kind::Foe && v.foeDistance < kEngageRange && now >= mem_.nextTransformAt && !v.duel)
    for (const auto& button : index_.transform)
      if (GameObject* b = button.get(); b && b->activeInHierarchy()) {
        tap(*b);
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
  // A mission without a fight so far: its picture when the first marker shows.
  if (g.kind == Goal::Kind::Marker && !mem_.fightShotTaken && mem_.fightShotAt > 1e8f && !mem_.markerShotTaken) {
    mem_.markerShotTaken = true;
    mem_.fightShotAt = now + 1;
  }
  mem_.lastKind = g.kind;
  mem_.foe = g.kind == Goal::Kind::Foe ? g.object : nullptr;
  if (options_.verbose && now >= mem_.traceAt) {
    mem_.traceAt = now + 5;
    std::printf("autoplay:   t=%.1f hero (%.1f, %.1f) goal (%.1f, %.1f) health %d (bar %.2f), %zu guards near\n", double(now),
                double(v.hero.x), double(v.hero.z), double(g.where.x), double(g.where.z), heroHealth(), double(v.life),
                size_t(v.nearestFoe != nullptr));
  }
  if (g.kind == Goal::Kind::None) {
    stick(0, 0);
    return;
  }
  // A crate or sign in the way: knock it aside, then on.
  if (GameObject* prop = mem_.prop.get(); prop && prop->activeInHierarchy() && now < mem_.propUntil &&
                                          flatDistance(v.hero, prop->transform().position()) < kPropReach) {
    strikeAt(v, prop->transform().position(), now);
    return;
  }
  // Stuck against something: a jump and a turn aside, then back to the path. Each try
  // while still stuck turns the other way and for longer: one side of a corner only
  // leads back into it.
  if (now < mem_.unstickUntil) {
    stick(mem_.unstickTurn, 0.9f);
    return;
  }
  if (flatDistance(v.hero, mem_.lastPos) > 0.5f || (g.kind == Goal::Kind::Foe && flatDistance(v.hero, g.where) < kStrikeRange)) {
    mem_.lastPos = v.hero;
    mem_.lastPosAt = now;
    mem_.unsticks = 0;
  } else if (now - mem_.lastPosAt > 2) {
    mem_.lastPosAt = now;
    if (GameObject* prop = propAhead(v)) {
      mem_.prop = prop;
      mem_.propUntil = now + 3;
      if (options_.verbose) std::printf("autoplay:   t=%.1f knocking %s out of the way\n", double(now), prop->path().c_str());
      return;
    }
    if (GameObject* jump = index_.jump.get(); jump && jump->activeInHierarchy()) tap(*jump);
    mem_.unstickTurn = mem_.unsticks % 2 == 0 ? 1.f : -1.f;
    mem_.unstickUntil = now + 0.5f + 0.25f * float(std::min(mem_.unsticks, 4));
    ++mem_.unsticks;
    mem_.path.clear();
    return;
  }

  // In reach of the guard: strike.
  if (g.kind == Goal::Kind::Foe && flatDistance(v.hero, g.where) < kStrikeRange) {
    if (!mem_.fightShotTaken) {
      mem_.fightShotTaken = true;
      mem_.fightShotAt = now + 1;
    }
    strikeAt(v, g.where, now);
    return;
  }
  steerTowards(v, g.where, g.kind != Goal::Kind::Foe || flatDistance(v.hero, g.where) > 4);
}

void Autoplayer::strikeAt(const View& v, Vec3 target, float now) {
  // Face it, stand still, and strike, punch and kick in turn. A strike starts only from
  // standing, so the stick is let go while striking.
  float turn = turnBetween(v.viewForward, target - v.hero);
  bool facing = std::fabs(turn) < 25;
  stick(facing ? 0.f : std::clamp(turn / 25.f, -1.f, 1.f), 0);
  if (now < mem_.nextStrikeAt || !facing) return;
  const size_t i = mem_.strikes++;
  GameObject* button = v.duel ? index_.duelStrikes[i % std::size(kDuelStrikes)].get() : index_.strikes[i % std::size(kStrikes)].get();
  bool ok = button && tap(*button);
  if (options_.verbose)
    std::printf("autoplay:   t=%.1f strike %s%s (%.2f m)\n", double(now), button ? button->name().c_str() : "(no button)",
                ok ? "" : " (not taken)", double(flatDistance(v.hero, target)));
  mem_.nextStrikeAt = now + (v.duel ? kDuelStrikeEvery : kStrikeEvery);
}

GameObject* Autoplayer::propAhead(const View& v) const {
  // The nearest prop that a blow knocks away, in reach and in front of the hero.
  GameObject* best = nullptr;
  float bestDistance = kPropReach;
  for (const auto& p : index_.props)
    if (GameObject* o = p.get(); o && o->activeInHierarchy()) {
      Vec3 at = o->transform().position();
      float d = flatDistance(v.hero, at);
      if (d < bestDistance && std::fabs(turnBetween(v.viewForward, at - v.hero)) < 60) {
        bestDistance = d;
        best = o;
      }
    }
  return best;
}

void Autoplayer::steerTowards(const View& v, Vec3 point, bool allowRun) {
  const float now = float(world_.time().time());
  // The way round walls, from the map; straight on where the map has no path.
  if (now >= mem_.replanAt || flatDistance(point, mem_.pathGoal) > 1.5f) {
    mem_.path.clear();
    if (auto* nav = world_.service<engine::Navigation>(); nav && nav->hasMesh()) {
      bool found = nav->findPath(v.hero, point, mem_.path);
      mem_.pathShort = !found || (!mem_.path.empty() && flatDistance(mem_.path.back(), point) > kPathShortBy);
    }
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
  return o && tap(*o);
}

bool Autoplayer::tap(GameObject& button) {
  std::string why;
  bool ok = hooks_.click && hooks_.click(world_, button, why);
  if (options_.verbose && !ok && why != lastTapWhy_) std::printf("autoplay:   cannot tap %s: %s\n", button.path().c_str(), why.c_str());
  lastTapWhy_ = ok ? std::string() : why;
  return ok;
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
