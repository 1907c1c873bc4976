/*
 * Turns the hero's touches into calls on other parts of the mission: the rescue, the hint banner,
 * a camera or operations bound in the scene. Each trigger or contact handler filters by tag first
 * and then acts once per event. Firechecker also shares a static flag across its zones, and
 * Playtutorial runs on two timers instead of touches.
 */
#include "game/rescue/markers.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/components.h"
#include "game/mission/objectives.h"
#include "game/rescue/rescue_controller.h"

namespace game::rescue {
using namespace engine;

namespace {
bool isHero(const Collider& c) { return c.object().compareTag("Player"); }
}  // namespace

void DestinationPicker::describe(TypeBuilder<DestinationPicker>& t) { t.field("onReach", &DestinationPicker::onReach); }

void DestinationPicker::onTriggerEnter(Collider& other) {
  if (!isHero(other) || !object().activeInHierarchy()) return;
  // Without a controller only this call is skipped: the marker still goes off and its bindings
  // still run.
  if (GameObject* gc = world().findWithTag("GameController"))
    if (auto* rescue = gc->getComponent<RescueController>()) rescue->updatecontroles();
  object().setActive(false);
  logLine("player");
  for (const CallBinding& call : onReach) world().callBinding(call, "DestinationPicker");
}

bool Firechecker::Firecheck = false;

void Firechecker::describe(TypeBuilder<Firechecker>& t) { t.field("Firecheck", &Firechecker::Firecheck); }

void Firechecker::onTriggerEnter(Collider& other) {
  if (!isHero(other)) return;
  Firecheck = true;
  // Kept per zone, so that disabling a zone without the hero in it does not clear the flag another
  // zone has set.
  heroInside_ = true;
}

void Firechecker::onTriggerExit(Collider& other) {
  if (!isHero(other)) return;
  Firecheck = false;
  heroInside_ = false;
}

void Firechecker::onDisable() {
  // Scene teardown sends no trigger exits: without this, a hero standing in the fire
  // when the mission is restarted or left could spray anywhere in the next one.
  if (heroInside_) Firecheck = false;
  heroInside_ = false;
}

void Textshower::describe(TypeBuilder<Textshower>& t) { t.field("Text", &Textshower::Text); }

void Textshower::onContactEnter(const Contact& contact) {
  if (!contact.collider || !isHero(*contact.collider)) return;
  // The handler is looked up on the tagged object, not through its static instance, so it must sit
  // on that object for the hint to show.
  if (GameObject* gc = world().findWithTag("GameController"))
    if (auto* objectives = gc->getComponent<ObjectiveHandler_ZI3>()) objectives->settextontext(Text);
}

void camracontrol::describe(TypeBuilder<camracontrol>& t) {
  t.field("inner", &camracontrol::inner).field("outer", &camracontrol::outer).field("Camra", &camracontrol::Camra);
}

void camracontrol::onTriggerEnter(Collider& other) {
  GameObject* cam = Camra.get();
  if (!cam || !isHero(other)) return;
  Camera* view = cam->getComponent<Camera>();
  if (!view) return;
  // With both flags set the outer value wins, since it is written last; with neither, farClip
  // stays as it was.
  if (inner) view->farClip = 50;
  if (outer) view->farClip = 100;
}

void Playtutorial::describe(TypeBuilder<Playtutorial>& t) {
  t.field("player", &Playtutorial::player)
      .field("player1", &Playtutorial::player1)
      .op("readytopick", &Playtutorial::readytopick)
      .op("makechild", &Playtutorial::makechild);
}

void Playtutorial::onStart() {
  invoke("readytopick", 4);
  // Counted from the same moment as the call above, which leaves the animation 2.6 s before the
  // model is handed over.
  invoke("makechild", 6.6f);
}

void Playtutorial::readytopick() {
  if (GameObject* model = player1.get())
    if (auto* anim = model->getComponent<anim::Animator>()) anim->setTrigger("playanim");
}

void Playtutorial::makechild() {
  GameObject* holder = player.get();
  GameObject* model = player1.get();
  if (!holder || !model) return;
  // Re-parenting comes first so that the pose written below decides where the model ends up,
  // whatever setParent does to its transform.
  model->setParent(holder);
  // The holder's pose under its own parent becomes the model's world pose.
  model->transform().setPositionAndRotation(holder->transform().localPosition(),
                                            holder->transform().localRotation());
}

void ReachTrigger::describe(TypeBuilder<ReachTrigger>& t) { t.field("onReach", &ReachTrigger::onReach); }

void ReachTrigger::onTriggerEnter(Collider& other) {
  if (!isHero(other) || !object().activeInHierarchy()) return;
  // Switched off before the calls, so a binding that shows this object again has the last word.
  object().setActive(false);
  for (const CallBinding& call : onReach) world().callBinding(call, "ReachTrigger");
}

}  // namespace game::rescue
