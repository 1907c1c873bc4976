#include "game/mission/level_intro.h"

#include "game/mission/game_manager.h"
#include "game/mission/objectives.h"

namespace game {
using namespace engine;

void LevelIntro::describe(TypeBuilder<LevelIntro>& t) { t.op("EndIt", &LevelIntro::EndIt); }

void LevelIntro::EndIt() {
  if (auto* objectives = ObjectiveHandler_ZI3::get()) objectives->InitObjeiveMech();
  if (auto* gm = GameManager_ZI3::get()) gm->Startfunc();
}

void ActivateAfter::describe(TypeBuilder<ActivateAfter>& t) {
  t.field("target", &ActivateAfter::target).field("delay", &ActivateAfter::delay).op("Activate", &ActivateAfter::Activate);
}

void ActivateAfter::Activate() {
  if (GameObject* o = target.get()) o->setActive(true);
}

}  // namespace game
