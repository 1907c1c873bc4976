#include "game/mission/level_intro.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/mission/game_manager.h"
#include "game/mission/objectives.h"

namespace game {
using namespace engine;

void LevelIntro::describe(TypeBuilder<LevelIntro>& t) { t.op("EndIt", &LevelIntro::EndIt); }

void LevelIntro::onEnable() {
  if (world().sceneStarted()) EndIt();
  else invoke("EndIt", 0);
}

void LevelIntro::EndIt() {
  // Both live in every mission scene; an intro in a scene without them is a content
  // fault, said once per activation and otherwise harmless.
  if (auto* objectives = ObjectiveHandler_ZI3::get()) objectives->InitObjeiveMech();
  else logLine("LevelIntro on '", object().path(), "': no ObjectiveHandler_ZI3 in the scene");
  if (auto* gm = GameManager_ZI3::get()) gm->Startfunc();
  else logLine("LevelIntro on '", object().path(), "': no GameManager_ZI3 in the scene");
}

void ActivateAfter::describe(TypeBuilder<ActivateAfter>& t) {
  t.field("target", &ActivateAfter::target).field("delay", &ActivateAfter::delay).op("Activate", &ActivateAfter::Activate);
}

void ActivateAfter::Activate() {
  if (GameObject* o = target.get()) o->setActive(true);
}

}  // namespace game
