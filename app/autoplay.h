#pragma once
// Autoplay: a bot that plays missions headless the way a person would, to show that
// each one can be won (and lost). `ironhold --headless --autoplay [--level N] [--lose]`.
//
// What it looks at (only what is on the screen, or what a player knows of the map):
//   - the hero, the camera's view direction and the life bar on the HUD;
//   - guards in sight (objects tagged "Enemy" that are shown and still standing), and
//     which of them hold a gun;
//   - markers that are shown (objective checkpoints, rescue destinations);
//   - the guide arrow's target (followed first while carrying someone), and the hint
//     banner's text (for the log);
//   - props a blow knocks away (crates, signs), when one stops the hero;
//   - the start screen's play button and the success / failure panels;
//   - buttons by the label they show (front screens, the panels' "Next" and "Retry");
//   - the navigation mesh, as the player's knowledge of the map, to walk round walls.
// What it does (only the player's inputs):
//   - the stick: "Vertical" walks forward along the view (more than 0.8 runs), "Mouse X"
//     turns the camera and the hero with it;
//   - fights the nearest guard, the armed ones first (one at arm's length before any other:
//     he stands in the way): runs up, then taps Punch and Kick
//     (a kick every third blow) as fast as a blow can start; in a duel the six duel
//     buttons in turn; the giant form's button once it shows and a guard is near (not
//     in a duel); knocks a prop out of its way; jumps and turns aside when stuck, the
//     other way each try while still stuck;
//   - taps a mission's own buttons (Spray) when they show, an ad's close cross, "later"
//     on the rating question and "resume" on a pause, through the screen UI: the same
//     path a finger (and the scenario's `click`) takes.
// It never calls game operations or writes fields once the mission is under way; the
// one set-up it does by hand is what the mission screen does (the mission index, then
// "M_GamePlay"), through the scenario runner's `load ... level=N`. With `--lose` it walks
// into the guards (or where the mission leads while none shows) and never strikes.
//
// Without `--level` it plays the whole game from the first screen of the build order
// with the data folder it was given (empty for a new player): it accepts the consent,
// taps PLAY on the menu, COLLECT on a reward and NEXT on the hero screen and the next
// mission's button on the mission screen, plays the mission, and goes on through the
// success panel's "Next" (after a loss it taps "Retry", up to `retries` times a
// mission). It ends on the hero screen after the last win, where the reward is paid,
// and prints the missions open and the money from the preference store. `--until N`
// ends it after mission N.
//
// Each mission gives one line: "autoplay: mission N won|lost|undecided in T s of game
// time (limit L s, W s headless; play F frames/s, Xx real time), health H" and, when it
// did not end as asked, why; a success panel after the time limit does not count as a
// win. Content that cannot be played fails the mission with the reason: a guard off
// the navigation mesh, a marker or guard the map has no way to, a kill count larger
// than the guards left to beat.
//
// `--watch` plays in a window on the same virtual clock (as fast as the window shows
// frames), to watch it or to count draw calls with `--stats`.
//
// `--shots DIR` writes two pictures a mission (the renderer's size, 1280x720 by
// default): "mNN-start.png" a second after play, "mNN-fight.png" a second into the
// first fight at arm's length (or, in a mission without one, when the first marker
// shows). The same seed gives the same run (the world's seeded random and the virtual
// clock; the bot itself draws no random numbers).
//
// Extending it: add a goal kind to `Autoplayer::chooseGoal` (rescue hand-overs, cover)
// and its inputs to `Autoplayer::act`; keep perception in `look` (and what it finds
// once in `indexScene`) so what the bot may know stays in one place.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/scenario.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/ui/components.h"
#include "game/mission/objectives.h"
#include "game/mission/target_pod.h"

namespace app {

struct AutoplayOptions {
  int level = 0;             // 1..15; 0 plays missions 1..15 in order
  bool lose = false;         // play to lose: walk into the guards' guns, never strike
  float frameTime = 1.f / 60;
  float maxSeconds = 900;    // game seconds one mission may take before it counts as undecided
  bool verbose = false;      // a line whenever the bot's goal changes
  std::string shotsDir;      // pictures of each mission at its start and in its first fight
  int retries = 2;           // whole game: "Retry" after a loss, this many times a mission
  std::function<void()> afterFrame;  // in a window: show the frame, take the window's events
  int until = 0;             // whole game: stop after winning this mission (0: all fifteen)
};

struct MissionResult {
  int mission = 0;
  enum class End { Won, Lost, Undecided } end = End::Undecided;
  float seconds = 0;  // game time from the tap on play to the panel
  int limit = 0;      // the mission's time limit in seconds (0: none found)
  double playWall = 0;  // wall seconds of the play, from the tap on play (no loading)
  long frames = 0;      // frames played in that time
  int health = 0;     // the hero's hit points at the end
  std::string why;    // when it did not end as asked
  std::string lastGoal, lastHint;  // what the bot headed for at the end, the hint banner
  bool contentFault = false;       // `why` names something the mission's content gets wrong
};

class Autoplayer {
 public:
  Autoplayer(engine::World& world, const AutoplayOptions& options, ScenarioHooks hooks);
  // Plays what the options ask, prints one line per mission, and returns the exit
  // status: 0 when every mission ended as asked (won, or lost with `lose`), 1 otherwise.
  int run();
  // One mission set up as the mission screen does (`--level`).
  MissionResult play(int mission);
  // The whole game from the first screen; the exit status as for run().
  int playWholeGame();

 private:
  struct Goal {
    enum class Kind { None, Foe, Marker, Arrow } kind = Kind::None;
    engine::Vec3 where{};
    engine::GameObject* object = nullptr;  // valid for this frame only
  };
  struct View {
    bool ready = false;  // hero and camera found
    engine::Vec3 hero{};
    engine::Vec3 viewForward{0, 0, 1};
    engine::GameObject* nearestFoe = nullptr;
    float foeDistance = 1e9f;
    engine::GameObject* closestFoe = nullptr;  // the nearest by distance alone, armed or not
    float closestDistance = 1e9f;
    bool duel = false;  // the duel's six attack buttons show
    bool carrying = false;  // someone in the hero's arms
    float life = 1;     // the life bar, 0..1
    std::vector<engine::GameObject*> guards;  // on their feet anywhere in the mission
    std::vector<engine::Vec3> markers;
    engine::GameObject* arrowTarget = nullptr;
    std::vector<engine::GameObject*> actionButtons;  // a mission's own buttons on screen
  };

  // The mission scene is loaded: tap play, then play until a panel shows.
  MissionResult playLoaded(int mission);
  void report(const MissionResult& r, double wallSeconds, int attempt) const;
  // Taps the button labelled `label` (case aside) until the scene it is in is replaced.
  bool leaveBy(const std::string& label, std::string& why);
  // The first front-screen button a player would take towards `mission`.
  bool tapFront(int mission);
  void checkContent(const View& v, const Goal& g, MissionResult& r);
  void shoot(int mission, const char* moment);
  bool spawnerRunning() const;
  const View& look();
  void indexScene();
  // What a component type is to the bot, worked out once per type with casts and field
  // lookups: the scene's every object is looked over every few seconds, every guard
  // every frame.
  enum Role : uint8_t { kMarker = 1, kSpawner = 2, kProp = 4, kButton = 8, kHealth = 16, kArmed = 32 };
  struct Roles {
    uint8_t roles = 0;
    const engine::FieldInfo* dead = nullptr;  // a bool "dead" the type keeps
  };
  const Roles& rolesOf(const engine::Component& c) const;
  // A guard still on his feet; one with a gun in his hands.
  bool standing(const engine::GameObject& o) const;
  bool armed(const engine::GameObject& o) const;
  Goal chooseGoal(const View& v) const;
  void act(const View& v, const Goal& g);
  void steerTowards(const View& v, engine::Vec3 point, bool allowRun);
  void strikeAt(const View& v, engine::Vec3 target, float now);
  engine::GameObject* propAhead(const View& v) const;
  void stick(float turn, float forward);
  bool tap(const std::string& path);
  bool tap(engine::GameObject& button);
  // An active, interactable button whose own label reads `label`, case aside.
  engine::GameObject* buttonLabelled(const std::string& label) const;
  bool dismissInterruptions();  // true when it tapped something away
  std::string buttonsShown() const;
  void frame();
  int heroHealth() const;
  std::string hintShown() const;  // the hint banner's text while it shows

  engine::World& world_;
  AutoplayOptions options_;
  ScenarioHooks hooks_;
  std::string lastTapWhy_;  // said once while a tap keeps failing the same way
  // Steering memory, reset for each mission: the path being walked, the strike
  // rhythm, and where the hero stood a while ago (to notice being stuck).
  struct Memory {
    std::vector<engine::Vec3> path;
    engine::Vec3 pathGoal{1e9f, 0, 0};
    float replanAt = 0;
    float nextStrikeAt = 0;
    size_t strikes = 0;
    engine::Vec3 lastPos{};
    float lastPosAt = 0;
    float unstickUntil = 0;
    int unsticks = 0;  // tries since the hero last got anywhere: each turns the other way
    float unstickTurn = 1;
    Goal::Kind lastKind = Goal::Kind::None;
    float traceAt = 0;
    float nextActionAt = 0;
    float nextTransformAt = 0;
    engine::Ref<engine::GameObject> foe;  // the guard being fought
    engine::Ref<engine::GameObject> prop;  // a prop in the way, being knocked aside
    float propUntil = 0;
    float startShotAt = 1e9f, fightShotAt = 1e9f;  // game times the pictures are due
    bool fightShotTaken = false, markerShotTaken = false;
    float killShortSince = -1;  // since when the kill count exceeds the guards standing
    bool pathShort = false;     // the last plan ended short of its goal
    float pathShortSince = -1;
    std::vector<engine::Ref<engine::GameObject>> checkedGuards;  // looked at for standing on the map
  } mem_;
  // What the mission's scene holds that the bot looks at every frame, found by one walk
  // over the scene every couple of seconds (objects made since then join at the next).
  struct Index {
    float builtAt = -1e9f;
    std::vector<engine::Ref<engine::GameObject>> markers, actionButtons, spawners, props;
    engine::Ref<engine::GameObject> duel, carried;
    engine::Ref<engine::GameObject> transform[4], strikes[3], duelStrikes[6], jump;
    engine::Ref<engine::ui::Image> lifeBar;
    engine::Ref<game::TargetPod> pod;
    engine::Ref<game::ObjectiveHandler_ZI3> objectives;
  } index_;
  View view_;
  std::vector<engine::GameObject*> enemies_;
  mutable std::unordered_map<const engine::TypeInfo*, Roles> roles_;
};

}  // namespace app
