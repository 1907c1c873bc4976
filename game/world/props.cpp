/*
 * Answers contacts, triggers and switch-offs on props, barrels, traffic cars and wrecks. The hooks
 * filter what they meet, mostly by tag, and then act on a body, on the scene's explosion service
 * or through the scene's call bindings. Sounds and switch-offs that come later are scheduled with
 * invoke under the names that describe registers, so the two must agree.
 */
#include "game/world/props.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/hero/behaviour_manager.h"
#include "game/world/explosions.h"
#include "game/world/animators.h"

namespace game::world {

namespace {

bool isTree(const engine::GameObject& o) { return o.compareTag("tree"); }

}  // namespace

// ---- ProbAI ----

void ProbAI::describe(engine::TypeBuilder<ProbAI>& t) {
  t.field("force", &ProbAI::force).op("play_Hit_Sound", &ProbAI::play_Hit_Sound);
}

void ProbAI::onStart() { force = isTree(object()) ? kStrong * kTreeFactor : kStrong; }

void ProbAI::onContactEnter(const engine::Contact& contact) { struckBy(contact.otherObject()); }

void ProbAI::onTriggerEnter(engine::Collider& other) { struckBy(other.object()); }

void ProbAI::struckBy(engine::GameObject& striker) {
  // Contacts with other tags leave the body kinematic, so touching the ground or a neighbouring
  // prop does not set it loose.
  if (!striker.compareTag("HammerJump") && !striker.compareTag("Hit")) return;
  const bool light = striker.name() == "RightHand" || striker.name() == "RightFoot";
  force = (light ? kWeak : kStrong) * (isTree(object()) ? kTreeFactor : 1.f);
  auto* body = object().getComponent<engine::Rigidbody>();
  if (!body) return;
  // Forces do not move a kinematic body, so it is made dynamic before they are added. Nothing here
  // makes it kinematic again, and later blows push a body that is already free.
  body->setKinematic(false);
  const engine::Transform& s = striker.transform();
  body->addForce(s.up() * force);
  body->addForce(s.forward() * force);
  body->addRelativeTorque(s.forward() * force);
  invoke("play_Hit_Sound", 0.1f);
}

void ProbAI::play_Hit_Sound() {
  if (auto* source = object().getComponent<engine::AudioSource>()) source->play();
}

// ---- GenomeCollisionDetector ----

void GenomeCollisionDetector::describe(engine::TypeBuilder<GenomeCollisionDetector>& t) {
  t.op("off_thisgameobject", &GenomeCollisionDetector::off_thisgameobject);
}

void GenomeCollisionDetector::onContactEnter(const engine::Contact& contact) {
  if (!contact.otherObject().compareTag("Player")) return;
  // Without an explosion service in the world there is no blast, but the object is still switched
  // off after the delay.
  if (Explosion_G_Controllers* service = Explosion_G_Controllers::find(world()))
    service->onExplosiongenome(&object());
  invoke("off_thisgameobject", 0.5f);
}

void GenomeCollisionDetector::off_thisgameobject() { object().setActive(false); }

// ---- Kickcollidercontrols ----

void Kickcollidercontrols::describe(engine::TypeBuilder<Kickcollidercontrols>& t) {
  t.field("tempcar", &Kickcollidercontrols::tempcar).op("off_thisgameobject", &Kickcollidercontrols::off_thisgameobject);
}

void Kickcollidercontrols::onTriggerEnter(engine::Collider& other) {
  // The first parent is taken here and the loop climbs two more levels, which makes the
  // great-grandparent. A chain that is too short leaves null and ends the climb early.
  engine::GameObject* car = other.object().parent();
  for (int up = 0; up < 2 && car; ++up) car = car->parent();
  // Fewer than three ancestors: not a car part (the ground, a checkpoint, the hero's own
  // volumes), met at every step; nothing to say about it.
  if (!car) return;
  engine::logLine(other.object().name(), "-", car->tag());
  if (!car->compareTag("TrafficCar") || !hero::BasicBehaviour::kick_mode) return;
  const double now = world().time().time();
  // Contacts handled at the same world time share one value of `now`, so exact equality picks out
  // further parts of the same car. Another car, or the same car at a later time, passes.
  if (tempcar.get() == car && now == lastKickTime_) return;
  if (Explosion_G_Controllers* service = Explosion_G_Controllers::find(world())) service->onExplosionCar(object(), *car);
  tempcar = car;
  lastKickTime_ = now;
  invoke("off_thisgameobject", 2.f);
}

void Kickcollidercontrols::off_thisgameobject() {
  if (engine::GameObject* car = tempcar.get()) car->setActive(false);
}

// ---- Change_Color ----

void Change_Color::describe(engine::TypeBuilder<Change_Color>& t) {
  t.field("materialIndex", &Change_Color::materialIndex)
      .field("DestroyedColor", &Change_Color::DestroyedColor)
      .field("isDestroy", &Change_Color::isDestroy)
      .op("Set_Destroyed_Color", &Change_Color::Set_Destroyed_Color);
}

void Change_Color::update() {
  if (!isDestroy) return;
  if (!renderer_) renderer_ = object().getComponent<engine::MeshRenderer>();
  engine::MeshRenderer* r = renderer_.get();
  // A renderer with an empty material list counts as one slot, so index 0 is accepted. No renderer
  // gives zero slots, which refuses every index.
  const size_t slots = r ? std::max<size_t>(r->materials.size(), 1) : 0;
  if (materialIndex < 0 || size_t(materialIndex) >= slots) {
    engine::logLine("Change_Color on '", object().path(), "': no material ", materialIndex, " to tint");
    // Clearing the flag ends the work until Set_Destroyed_Color is called again, which tries anew
    // and may log again.
    isDestroy = false;  // said once
    return;
  }
  const float k = pingPong(float(world().time().time()), 1.f) * 0.125f;
  const size_t i = size_t(materialIndex);
  const engine::Color c = r->materialColor(i);
  const engine::Color& d = DestroyedColor;
  // Each step starts from the current colour, so the gap shrinks by a share of itself: with k =
  // 0.125, a channel at 0.88 heading for 0.08 goes to 0.78. The pace therefore depends on the
  // frame rate.
  r->setMaterialColor(i, {c.r + (d.r - c.r) * k, c.g + (d.g - c.g) * k, c.b + (d.b - c.b) * k, c.a + (d.a - c.a) * k});
}

// ---- OnDeactivated ----

void OnDeactivated::describe(engine::TypeBuilder<OnDeactivated>& t) { t.field("calls", &OnDeactivated::calls); }

void OnDeactivated::onDisable() {
  // An object still active by its own flag was disabled from above, and a destroyed one was not
  // switched off; neither makes the calls.
  if (object().activeSelf() || object().destroyed()) return;
  for (const engine::CallBinding& call : calls) world().callBinding(call, object().name());
}

// ---- TriggerCalls ----

void TriggerCalls::describe(engine::TypeBuilder<TriggerCalls>& t) {
  t.field("tag", &TriggerCalls::tag).field("calls", &TriggerCalls::calls);
}

void TriggerCalls::onTriggerEnter(engine::Collider& other) {
  if (!other.object().compareTag(tag)) return;
  // Each binding is given this object's name, not that of the object that entered.
  for (const engine::CallBinding& call : calls) world().callBinding(call, object().name());
}

}  // namespace game::world
