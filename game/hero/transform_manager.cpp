/*
 * Runs the change of form as a loop around one gauge and one static flag, isVura. The update moves
 * the gauge up or down according to the flag and starts the shrink by itself, while the growth
 * comes in through the registered op playertransformbig. Each change has two halves: the first
 * flips the flag, hides the controls and schedules the second by name; the second swaps body,
 * avatar and speeds and brings the controls back.
 */
#include "game/hero/transform_manager.h"

#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/gauge.h"
#include "game/hero/move_behaviour.h"
#include "game/mission/game_dialogs.h"
#include "game/state/progress.h"

namespace game::hero {

bool VuraTransformManager::isVura = false;

// The delayed calls below name "onlargeplayer" and "onsmallplayer" as strings, so a renamed op has
// to be renamed there too.
void VuraTransformManager::describe(engine::TypeBuilder<VuraTransformManager>& t) {
  t.field("player_transformbar", &VuraTransformManager::player_transformbar)
      .field("isVura", &VuraTransformManager::isVura)
      .field("simplebody", &VuraTransformManager::simplebody)
      .field("bigbrute", &VuraTransformManager::bigbrute)
      .field("bigprowler", &VuraTransformManager::bigprowler)
      .field("bigbrute123", &VuraTransformManager::bigbrute123)
      .field("bigstinger", &VuraTransformManager::bigstinger)
      .field("transformbtn", &VuraTransformManager::transformbtn)
      .field("transformbtnprowler", &VuraTransformManager::transformbtnprowler)
      .field("transformbtnstinger", &VuraTransformManager::transformbtnstinger)
      .field("transformbtnbrute", &VuraTransformManager::transformbtnbrute)
      .field("smipleavatar", &VuraTransformManager::smipleavatar)
      .field("bigavatar", &VuraTransformManager::bigavatar)
      .field("bigavatarprowler", &VuraTransformManager::bigavatarprowler)
      .field("bigavatarbrute", &VuraTransformManager::bigavatarbrute)
      .field("bigavatarstinger", &VuraTransformManager::bigavatarstinger)
      .op("playertransformbig", &VuraTransformManager::playertransformbig)
      .op("onlargeplayer", &VuraTransformManager::onlargeplayer)
      .op("playertransformation", &VuraTransformManager::playertransformation)
      .op("onsmallplayer", &VuraTransformManager::onsmallplayer);
}

namespace {

void setActive(const engine::Ref<engine::GameObject>& o, bool on) {
  if (engine::GameObject* g = o.get()) g->setActive(on);
}

}  // namespace

// On false `out` is left unwritten, so callers test the result before they read a field. True does
// not promise a button or a body: either pointer may be null and is tested on its own. `avatar`
// points at this component's own member, so a Form must not outlive the component.
bool VuraTransformManager::selectedForm(Form& out) const {
  switch (engine::Prefs::getInt(keys::SelectedHorse, 0)) {
    case 0: out = {transformbtn.get(), bigbrute.get(), &bigavatar, 0.5f}; return true;
    case 1: out = {transformbtnprowler.get(), bigprowler.get(), &bigavatarprowler, 0.7f}; return true;
    case 2: out = {transformbtnstinger.get(), bigstinger.get(), &bigavatarstinger, 0.7f}; return true;
    case 3: out = {transformbtnbrute.get(), bigbrute123.get(), &bigavatarbrute, 0.7f}; return true;
    default: return false;
  }
}

void VuraTransformManager::showControls(bool shown) {
  GameDialogs_ZI3* d = GameDialogs_ZI3::get();
  if (!d) return;
  if (shown) d->ShowUI();
  else d->ClearUI();
}

void VuraTransformManager::onStart() {
  // The flag is static and outlives the component, so a hero who was a giant when the last one
  // went away would otherwise start this one draining.
  isVura = false;
  setActive(transformbtn, false);
  setActive(transformbtnprowler, false);
  setActive(transformbtnstinger, false);
  setActive(transformbtnbrute, false);
}

void VuraTransformManager::update() {
  engine::ui::Image* gauge = player_transformbar.get();
  if (!gauge) return;
  const float f = gauge->fillAmount();
  if (f < 0 || f > 1) return;
  if (isVura) {
    // The drain begins with the press, not when the giant appears: at 60 steps a second the 2 s of
    // growth already use about 120 × 0.002 = 0.24 of the gauge.
    gauge->setFillAmount(stepGauge(f, -0.002f, world().time()));
    // playertransformation clears isVura, so this runs once per change and the next update charges
    // again from about 0.05.
    if (gauge->fillAmount() <= 0.05f) playertransformation();
  } else {
    gauge->setFillAmount(stepGauge(f, 0.0025f, world().time()));
    Form form;
    if (gauge->fillAmount() >= 1 && selectedForm(form) && form.button) form.button->setActive(true);
  }
}

void VuraTransformManager::playertransformbig() {
  Form form;
  if (selectedForm(form) && form.button) form.button->setActive(false);
  if (auto* manager = object().getComponent<BasicBehaviour>()) manager->onfirethrow();
  markChange(true);
  showControls(false);
  isVura = true;
  invoke("onlargeplayer", 2);
}

void VuraTransformManager::onlargeplayer() {
  Form form;
  // No giant for this selection (or its body is missing): the small body stays.
  if (!selectedForm(form) || !form.body) {
    markChange(false);
    showControls(true);
    return;
  }
  setActive(simplebody, false);
  markChange(false);
  auto* animator = object().getComponent<engine::anim::Animator>();
  if (animator) animator->setAvatar(*form.avatar);
  form.body->setActive(true);
  showControls(true);
  if (animator) animator->setBool("Vura", true);
  if (auto* move = object().getComponent<MoveBehaviour>()) {
    move->walkSpeed = 0.15f;
    // Only selection 0 ends up slower, at 0.5; the other rows hold 0.7, the same value
    // onsmallplayer sets.
    move->runSpeed = form.runSpeed;
  }
}

void VuraTransformManager::playertransformation() {
  // A repeated call during the shrink stops here, so one change schedules onsmallplayer only once.
  if (!isVura) return;
  isVura = false;
  showControls(false);
  if (auto* manager = object().getComponent<BasicBehaviour>()) manager->onfirethrow();
  markChange(true);
  invoke("onsmallplayer", 2.5f);
}

void VuraTransformManager::onsmallplayer() {
  // All four giants go off without asking selectedForm: the stored selection may have changed
  // since the growth, and the giant then on show would stay beside the small body.
  setActive(bigbrute, false);
  setActive(bigprowler, false);
  setActive(bigstinger, false);
  setActive(bigbrute123, false);
  setActive(simplebody, true);
  markChange(false);
  auto* animator = object().getComponent<engine::anim::Animator>();
  if (animator) animator->setAvatar(smipleavatar);
  showControls(true);
  if (animator) animator->setBool("Vura", false);
  if (auto* effects = object().getComponent<EffectEvent>()) effects->StopEffect();
  if (auto* move = object().getComponent<MoveBehaviour>()) {
    move->walkSpeed = 0.15f;
    move->runSpeed = 0.7f;
  }
}

void VuraTransformManager::markChange(bool changing) {
  auto* animator = object().getComponent<engine::anim::Animator>();
  if (animator && animator->hasParameter("Transforming")) animator->setBool("Transforming", changing);
}

// ---- EffectEvent ----

void EffectEvent::describe(engine::TypeBuilder<EffectEvent>& t) {
  t.field("effect", &EffectEvent::effect).op("PlayEffect", &EffectEvent::PlayEffect).op("StopEffect", &EffectEvent::StopEffect);
}

void EffectEvent::PlayEffect() { setActive(effect, true); }

void EffectEvent::StopEffect() { setActive(effect, false); }

}  // namespace game::hero
