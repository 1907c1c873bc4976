#pragma once
// Handing a freshly loaded mission to the game manager.
//
// LevelIntro: each time its object is enabled, EndIt() starts the current mission's
// objectives and puts the mission in its ready state (time stopped, play button shown).
// That needs the game manager registered and the objective handler past its first
// frame; an intro enabled while its scene is still coming to life waits for that (until
// the delayed calls of the scene's first frame). ActivateAfter shows the intro in the
// mission scene until an intro camera move takes its place. (The front-end finishes LevelIntro with the
// rest of the start-up screens; this is the part the mission flow needs.)
//
// ActivateAfter: activates `target` once, `delay` seconds of game time after its own
// first frame (0: later in that same first frame, after every first-frame hook ran).
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class LevelIntro : public engine::Component {
  IH_COMPONENT(LevelIntro)

 public:
  void onEnable() override;
  void EndIt();
};

class ActivateAfter : public engine::Component {
  IH_COMPONENT(ActivateAfter)

 public:
  engine::Ref<engine::GameObject> target;
  float delay = 0;

  void onStart() override { invoke("Activate", delay); }
  void Activate();
};

}  // namespace game
