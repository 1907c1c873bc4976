#pragma once
// Autoplay: a bot that plays missions headless the way a person would, to show that
// each one can be won (and lost). `ironhold --headless --autoplay [--level N] [--lose]`.
//
// What it looks at (only what is on the screen, or what a player knows of the map):
//   - the hero, the camera's view direction and the life bar on the HUD;
//   - guards in sight (objects tagged "Enemy" that are shown and still standing);
//   - markers that are shown (objective checkpoints, rescue destinations);
//   - the guide arrow's target, and the hint banner's text (for the log);
//   - the start screen's play button and the success / failure panels;
//   - the navigation mesh, as the player's knowledge of the map, to walk round walls.
// What it does (only the player's inputs):
//   - the stick: "Vertical" walks forward along the view (more than 0.8 runs), "Mouse X"
//     turns the camera and the hero with it;
//   - taps the on-screen Punch and Kick buttons, the giant form's button once it
//     shows, a mission's own buttons (Spray) when
//     they show, an ad's close cross and "later" on the rating question, through the
//     screen UI: the same path a finger (and the scenario's `click`) takes.
// It never calls game operations or writes fields once the mission is under way; the
// one set-up it does by hand is what the mission screen does (the mission index, then
// "M_GamePlay"), through the scenario runner's `load ... level=N`.
//
// Each mission gives one line: "autoplay: mission N won|lost|undecided in T s, health H"
// and, when it did not end as asked, why. The same seed gives the same run (the world's
// seeded random and the virtual clock; the bot itself draws no random numbers).
//
// Extending it: add a goal kind to `Autoplayer::chooseGoal` (props to break, rescue
// hand-overs, duel buttons) and its inputs to `Autoplayer::act`; keep perception in
// `look` so what the bot may know stays in one place.
#include <string>
#include <vector>

#include "app/scenario.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace app {

struct AutoplayOptions {
  int level = 0;             // 1..15; 0 plays missions 1..15 in order
  bool lose = false;         // play to lose: walk into the guards' guns, never strike
  float frameTime = 1.f / 60;
  float maxSeconds = 900;    // game seconds one mission may take before it counts as undecided
  bool verbose = false;      // a line whenever the bot's goal changes
};

struct MissionResult {
  int mission = 0;
  enum class End { Won, Lost, Undecided } end = End::Undecided;
  float seconds = 0;  // game time from the tap on play to the panel
  int health = 0;     // the hero's hit points at the end
  std::string why;    // when it did not end as asked
  std::string lastGoal, lastHint;  // what the bot headed for at the end, the hint banner
};

class Autoplayer {
 public:
  Autoplayer(engine::World& world, const AutoplayOptions& options, ScenarioHooks hooks);
  // Plays what the options ask, prints one line per mission, and returns the exit
  // status: 0 when every mission ended as asked (won, or lost with `lose`), 1 otherwise.
  int run();
  MissionResult play(int mission);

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
    std::vector<engine::Vec3> markers;
    engine::GameObject* arrowTarget = nullptr;
    std::vector<engine::GameObject*> actionButtons;  // a mission's own buttons on screen
  };

  View look();
  Goal chooseGoal(const View& v) const;
  void act(const View& v, const Goal& g);
  void steerTowards(const View& v, engine::Vec3 point, bool allowRun);
  void stick(float turn, float forward);
  bool tap(const std::string& path);
  bool dismissInterruptions();  // true when it tapped something away
  std::string buttonsShown() const;
  void frame();
  int heroHealth() const;
  std::string hintShown() const;  // the hint banner's text while it shows

  engine::World& world_;
  AutoplayOptions options_;
  ScenarioHooks hooks_;
  // Steering memory, reset for each mission: the path being walked, the strike
  // rhythm, and where the hero stood a while ago (to notice being stuck).
  struct Memory {
    std::vector<engine::Vec3> path;
    engine::Vec3 pathGoal{1e9f, 0, 0};
    float replanAt = 0;
    float nextStrikeAt = 0;
    int strikes = 0;
    engine::Vec3 lastPos{};
    float lastPosAt = 0;
    float unstickUntil = 0;
    Goal::Kind lastKind = Goal::Kind::None;
    float traceAt = 0;
    float nextActionAt = 0;
    float nextTransformAt = 0;
    engine::Ref<engine::GameObject> foe;  // the guard being fought
  } mem_;
};

}  // namespace app
