/*
 * Runs one mission's objectives in order. InitObjeiveMech opens the first; defeats through
 * EnemyKilled and checkpoints through Progressed both end in advance, which raises Progress,
 * queues hints and then either reports success or starts the switch. update plays the fade and
 * calls swap at full cover, so Progress already names the new objective while the old one's
 * objects are still on show. The set is picked by currentLevel, which onStart has to copy before
 * InitObjeiveMech reads it.
 */
#include "game/mission/objectives.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/mission/game_manager.h"
#include "game/state/global_scripts.h"

namespace game {
using namespace engine;

Ref<ObjectiveHandler_ZI3> ObjectiveHandler_ZI3::instance;

void AssociatedObject::describe(TypeBuilder<AssociatedObject>& t) {
  t.field("DisableOnNext", &AssociatedObject::DisableOnNext).field("AObject", &AssociatedObject::AObject);
}

// The field strings are the keys scene files use, AsociatedObjects included, so a renamed key
// needs the scene data changed with it. The type names stand in the enum's numeric order: Secure
// 0, Kill 1, Rescue 2.
void Objective::describe(TypeBuilder<Objective>& t) {
  t.field("type", &Objective::type, {"Secure", "Kill", "Rescue"})
      .field("AsociatedObjects", &Objective::AsociatedObjects);
}

void Level::describe(TypeBuilder<Level>& t) { t.field("All", &Level::All); }

// The strings given to invoke in this code are op names registered here, so a rename has to reach
// both places.
void ObjectiveHandler_ZI3::describe(TypeBuilder<ObjectiveHandler_ZI3>& t) {
  t.field("instance", &ObjectiveHandler_ZI3::instance)
      .field("AllObjectives", &ObjectiveHandler_ZI3::AllObjectives)
      .field("toFade", &ObjectiveHandler_ZI3::toFade)
      .field("currentLevel", &ObjectiveHandler_ZI3::currentLevel)
      .field("Started", &ObjectiveHandler_ZI3::Started)
      .field("malestretcher", &ObjectiveHandler_ZI3::malestretcher)
      .field("Progress", &ObjectiveHandler_ZI3::Progress)
      .field("Enemies", &ObjectiveHandler_ZI3::Enemies)
      .field("enemytext", &ObjectiveHandler_ZI3::enemytext)
      .field("lastcheckpointtext", &ObjectiveHandler_ZI3::lastcheckpointtext)
      .field("fading", &ObjectiveHandler_ZI3::fading)
      .field("fadeIn", &ObjectiveHandler_ZI3::fadeIn)
      .field("fadeOut", &ObjectiveHandler_ZI3::fadeOut)
      .op("InitObjeiveMech", &ObjectiveHandler_ZI3::InitObjeiveMech)
      .op("EnemyKilled", &ObjectiveHandler_ZI3::EnemyKilled)
      .op("Progressed", &ObjectiveHandler_ZI3::Progressed)
      .op("settextontext", &ObjectiveHandler_ZI3::settextontext)
      .op("on_highlightedtext", &ObjectiveHandler_ZI3::on_highlightedtext)
      .op("off_highlightedtext", &ObjectiveHandler_ZI3::off_highlightedtext);
}

void ObjectiveHandler_ZI3::onCreate() { instance = this; }

// Works on a copy of the index: a later change to CurrLevelIndex does not switch sets until
// onStart copies it again, and a currentLevel from scene data is overwritten.
void ObjectiveHandler_ZI3::onStart() {
  Started = false;
  currentLevel = GlobalScripts::CurrLevelIndex;
}

Level* ObjectiveHandler_ZI3::level() const {
  // Indices past the last mission replay the last mission's set; a list too short for
  // the mission has no set for it rather than another mission's.
  int row = std::clamp(currentLevel, 0, GlobalScripts::kMissionCount - 1);
  if (size_t(row) >= AllObjectives.size()) {
    // Lookups repeat through a mission, so a flag keeps this to one line per handler; an empty
    // list is left to the message in InitObjeiveMech.
    if (!shortListWarned_ && !AllObjectives.empty())
      logLine("objectives: AllObjectives has ", AllObjectives.size(), " sets, none for mission index ", row);
    shortListWarned_ = true;
    return nullptr;
  }
  return AllObjectives[size_t(row)].get();
}

int ObjectiveHandler_ZI3::objectiveCount() const {
  Level* l = level();
  return l ? int(l->All.size()) : 0;
}

// An index out of range is normal here: after the last objective Progress equals the count, and
// the nullptr makes EnemyKilled ignore further defeats.
Objective* ObjectiveHandler_ZI3::objective(int index) const {
  Level* l = level();
  if (!l || index < 0 || size_t(index) >= l->All.size()) return nullptr;
  return l->All[size_t(index)].get();
}

void ObjectiveHandler_ZI3::showObjects(Objective* o) {
  if (!o) return;
  for (auto& a : o->AsociatedObjects)
    if (AssociatedObject* ao = a.get())
      if (GameObject* g = ao->AObject.get()) g->setActive(true);
}

void ObjectiveHandler_ZI3::setEnemyText() {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", Enemies);
  if (ui::Text* t = enemytext.get()) t->setText(buf);
}

void ObjectiveHandler_ZI3::InitObjeiveMech() {
  Started = true;
  Progress = 0;
  Objective* first = objective(0);
  if (!first) {
    if (!warned_) logLine("objectives: mission index ", currentLevel, " has no objectives");
    warned_ = true;
    return;
  }
  if (first->type == ObjectiveTypes::Kill) {
    Enemies = int(first->AsociatedObjects.size());
    setEnemyText();
  }
  showObjects(first);
}

void ObjectiveHandler_ZI3::EnemyKilled() {
  Objective* current = objective(Progress);
  if (!current || current->type != ObjectiveTypes::Kill) return;
  --Enemies;
  setEnemyText();
  if (Enemies > 0) return;
  advance();
}

void ObjectiveHandler_ZI3::Progressed() {
  // A mission without objectives is won some other way (its enemy counter or rescue):
  // a checkpoint touched there reports nothing.
  if (objectiveCount() == 0) return;
  advance();
}

void ObjectiveHandler_ZI3::advance() {
  ++Progress;
  if (currentLevel == 4 && Progress == 1) settextontext("Get Key from Office to Unlock Main Gate");
  if (currentLevel == 2) {
    if (Progress == 1) settextontext("Get Key from Ground to Unlock the Door");
    if (Progress == 2) settextontext("Go and Unlock the Door");
  }
  const int n = objectiveCount();
  // With three objectives the second completion makes Progress 2 and shows this hint, and the
  // third makes it 3 and wins. With one, Progress goes straight to 1 and the hint is skipped. The
  // text replaces a hint set just above.
  if (Progress == n - 1) {
    if (ui::Text* t = lastcheckpointtext.get()) t->setText("Go and get the Key to Unlock Next Door");
    invoke("on_highlightedtext", 2);
    invoke("off_highlightedtext", 6);
  }
  // Returns before the fade, so swap does not run and the last objective's DisableOnNext objects
  // are left as they are.
  if (Progress >= n) {
    if (auto* gm = GameManager_ZI3::get()) gm->OnSuccessAfter();
    return;
  }
  if (ui::Image* img = toFade.get()) {
    img->object().setActive(true);
    fading = true;
    // If the previous fade is still clearing, it turns round here and alpha climbs again from its
    // present value.
    fadeIn = true;
    fadeOut = false;
  } else {
    swap();  // nothing to cover the switch with: the next objective begins at once
  }
}

// Hides before it shows, so an object listed by both objectives ends up visible.
void ObjectiveHandler_ZI3::swap() {
  if (Objective* previous = objective(Progress - 1))
    for (auto& a : previous->AsociatedObjects)
      if (AssociatedObject* ao = a.get(); ao && ao->DisableOnNext)
        if (GameObject* g = ao->AObject.get()) g->setActive(false);
  Objective* current = objective(Progress);
  showObjects(current);
  if (current && current->type == ObjectiveTypes::Kill) {
    Enemies = int(current->AsociatedObjects.size());
    setEnemyText();
  }
}

void ObjectiveHandler_ZI3::setFadeAlpha(float a) {
  if (ui::Image* img = toFade.get()) img->color.a = a;
}

void ObjectiveHandler_ZI3::update() {
  if (!Started || !fading) return;
  ui::Image* img = toFade.get();
  if (!img) {
    fading = fadeIn = fadeOut = false;
    return;
  }
  const float dt = world().time().deltaTime();
  // Alpha moves by one per game second. From 0 with dt 0.25 it reads 0.25, 0.5, 0.75, 1; the fifth
  // frame swaps under full cover and, as the fadeOut test is not an else, already lowers alpha to
  // 0.75.
  if (fadeIn) {
    if (img->color.a < 1) {
      setFadeAlpha(img->color.a + dt);
    } else {
      fadeIn = false;
      fadeOut = true;
      swap();
    }
  }
  if (fadeOut) {
    if (img->color.a > 0) {
      setFadeAlpha(img->color.a - dt);
    } else {
      fadeOut = fading = fadeIn = false;
      img->object().setActive(false);
    }
  }
}

void ObjectiveHandler_ZI3::settextontext(const std::string& settext) {
  if (ui::Text* t = lastcheckpointtext.get()) t->setText(settext);
  invoke("on_highlightedtext", 0.1f);
  invoke("off_highlightedtext", 5);
}

void ObjectiveHandler_ZI3::on_highlightedtext() {
  if (ui::Text* t = lastcheckpointtext.get())
    if (GameObject* banner = t->object().parent()) banner->setActive(true);
}

void ObjectiveHandler_ZI3::off_highlightedtext() {
  if (ui::Text* t = lastcheckpointtext.get())
    if (GameObject* banner = t->object().parent()) banner->setActive(false);
}

}  // namespace game
