#include "game/hero/behaviour_manager.h"

#include <cmath>
#include <typeinfo>

#include "engine/anim/anim.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/hero/move_behaviour.h"
#include "game/hero/orbit_camera.h"
#include "game/mission/guide_to_guards.h"

namespace game::hero {

using engine::Quat;
using engine::Vec3;
using engine::anim::Animator;

bool BasicBehaviour::Touch_controlls = false;
bool BasicBehaviour::kick_mode = false;

namespace {

const int kSpeed = Animator::idOf("Speed");
const int kKick = Animator::idOf("Kick");
const int kPunch = Animator::idOf("Punch");

// Only the first ten entries strike; the rest are only switched off.
constexpr size_t kStrikeEntries = 10;

void setCapsule(engine::GameObject* o, bool on) {
  if (!o) return;
  if (auto* c = o->getComponent<engine::CapsuleCollider>()) c->setEnabled(on);
}

}  // namespace

void BasicBehaviour::describe(engine::TypeBuilder<BasicBehaviour>& t) {
  t.field("playerCamera", &BasicBehaviour::playerCamera)
      .field("turnSmoothing", &BasicBehaviour::turnSmoothing)
      .field("sprintFOV", &BasicBehaviour::sprintFOV)
      .field("Touch_controlls", &BasicBehaviour::Touch_controlls)
      .field("kick_mode", &BasicBehaviour::kick_mode)
      .field("touch", &BasicBehaviour::touch)
      .field("h", &BasicBehaviour::h)
      .field("v", &BasicBehaviour::v)
      .field("currentBehaviour", &BasicBehaviour::currentBehaviour)
      .field("defaultBehaviour", &BasicBehaviour::defaultBehaviour)
      .field("lastDirection", &BasicBehaviour::lastDirection)
      .field("anim", &BasicBehaviour::anim)
      .field("camScript", &BasicBehaviour::camScript)
      .field("sprint", &BasicBehaviour::sprint)
      .field("hFloat", &BasicBehaviour::hFloat)
      .field("vFloat", &BasicBehaviour::vFloat)
      .field("rbody", &BasicBehaviour::rbody)
      .field("p_hitcol", &BasicBehaviour::p_hitcol)
      .field("GImapct", &BasicBehaviour::GImapct)
      .field("HandImpactPosition", &BasicBehaviour::HandImpactPosition)
      .field("offjoystickinput", &BasicBehaviour::offjoystickinput)
      .field("explosionobj", &BasicBehaviour::explosionobj)
      .op("onsprintbtdown", &BasicBehaviour::onsprintbtdown)
      .op("onsprintbtup", &BasicBehaviour::onsprintbtup)
      .op("onkickbtn", &BasicBehaviour::onkickbtn)
      .op("onpunchbtn", &BasicBehaviour::onpunchbtn)
      .op("off_p_col", &BasicBehaviour::off_p_col)
      .op("onfirethrow", &BasicBehaviour::onfirethrow)
      .op("Repositioning", &BasicBehaviour::Repositioning);
}

// ---- hooks ----

void BasicBehaviour::onCreate() {
  auto& settings = engine::Settings::global();
  if (settings.has("controls.touch")) touch = settings.getBool("controls.touch", touch);
  Touch_controlls = touch;
  offjoystickinput = false;
  behaviours.clear();
  behaviours.reserve(8);
  strikeScratch_.reserve(64);
  anim = object().getComponent<Animator>();
  hFloat = Animator::idOf("H");
  vFloat = Animator::idOf("V");
  camScript = playerCamera ? playerCamera->getComponent<ThirdPersonOrbitCam>() : nullptr;
  rbody = object().getComponent<engine::Rigidbody>();
  // Bodies away from the hero, whose limbs touch nothing he meets, may be posed at a
  // lower rate while nothing is drawn.
  if (auto* poses = world().service<engine::anim::AnimationSystem>())
    poses->setFocus(engine::Ref<engine::GameObject>(&object()), kFullPoseRadius);
  // The striking volumes wait switched off until a punch or kick.
  for (const auto& entry : p_hitcol) setCapsule(entry.get(), false);
}

void BasicBehaviour::update() {
  Touch_controlls = touch;
  const engine::Input* input = world().service<engine::Input>();
  Animator* a = anim.get();
  if (!Touch_controlls) {
    if (input) {
      h = input->axis("Horizontal");
      v = input->axis("Vertical");
      sprint = input->button("Sprint");
      // The keys strike as the on-screen buttons do, striking volumes and all (a bare
      // "Kick" trigger met the controller's integer and never hit anything).
      if (input->buttonDown("Kick")) heldKey_ = kHeldKick, heldKeyLeft_ = kKeyStrikeHold;
      if (input->buttonDown("Punch")) heldKey_ = kHeldPunch, heldKeyLeft_ = kKeyStrikeHold;
      const bool walkKeys = input->axisRaw("Horizontal") != 0 || input->axisRaw("Vertical") != 0;
      holdKeyStrike(world().time().deltaTime(), walkKeys);
    }
  } else if (!offjoystickinput) {
    if (input) {
      h = input->axis("Mouse X");
      v = input->axis("Vertical");
    }
  } else {
    h = 0;
    v = 0;
  }
  if (!move_) move_ = object().getComponent<MoveBehaviour>();
  if (MoveBehaviour* move = move_.get()) move->run = v > 0.8f;
  if (a) {
    a->setFloat(hFloat, h);
    a->setFloat(vFloat, v);
  }
  if (ThirdPersonOrbitCam* cam = camScript.get()) {
    if (isSprinting()) cam->SetFOV(sprintFOV);
    else cam->ResetFOV();
  }
  kick_mode = a && a->isState("KB_p_MidKickStraight_R");
}

void BasicBehaviour::lungeStep(float dt) {
  engine::Rigidbody* body = rbody.get();
  if (!body) {
    lungeLeft_ = 0;
    return;
  }
  lungeLeft_ -= dt;
  const Vec3 at = body->position();
  Vec3 d = lungeTo_ - at;
  d.y = 0;
  const float left = glm::length(d);
  const Vec3 v = body->velocity();
  if (left < 0.02f || lungeLeft_ <= 0) {
    lungeLeft_ = 0;
    body->setVelocity({0, v.y, 0});
    return;
  }
  // Driven, not placed: the fists meet the guard as in any blow, once.
  const Vec3 along = d * (std::min(kLungeSpeed, left / dt) / left);
  body->setVelocity({along.x, v.y, along.z});
}

void BasicBehaviour::fixedUpdate() {
  if (lungeLeft_ > 0) lungeStep(world().time().fixedDeltaTime());
  bool handled = false;
  for (size_t i = 0; i < behaviours.size(); ++i) {
    GenericBehaviour* b = behaviours[i].get();
    if (!b || !b->isActiveAndEnabled() || b->behaviourCode != currentBehaviour) continue;
    handled = true;
    if (offjoystickinput) {
      if (Animator* a = anim.get()) a->setFloat(kSpeed, 0);
    } else {
      b->LocalFixedUpdate();
    }
  }
  if (!handled) {
    engine::logLine("direction");
    if (engine::Rigidbody* body = rbody.get()) body->useGravity = true;
    Repositioning();
  }
}

// ---- queries and registration ----

void BasicBehaviour::SubscribeBehaviour(GenericBehaviour* behaviour) { behaviours.emplace_back(behaviour); }

void BasicBehaviour::RegisterDefaultBehaviour(int behaviourCode) {
  currentBehaviour = behaviourCode;
  defaultBehaviour = behaviourCode;
}

void BasicBehaviour::RegisterBehaviour(int behaviourCode) {
  if (currentBehaviour == defaultBehaviour) currentBehaviour = behaviourCode;
}

void BasicBehaviour::UnregisterBehaviour(int behaviourCode) {
  if (currentBehaviour == behaviourCode) currentBehaviour = defaultBehaviour;
}

bool BasicBehaviour::isSprinting() const { return sprint && IsMoving() && CanSprint(); }

bool BasicBehaviour::CanSprint() const {
  for (const auto& ref : behaviours)
    if (const GenericBehaviour* b = ref.get(); b && !b->AllowSprint()) return false;
  return true;
}

bool BasicBehaviour::IsHorizontalMoving() const { return std::abs(h) > 0.1f; }

bool BasicBehaviour::IsMoving() const { return std::abs(h) > 0.1f || std::abs(v) > 0.1f; }

void BasicBehaviour::Repositioning() {
  if (lastDirection == Vec3(0)) return;
  lastDirection.y = 0;
  engine::Rigidbody* body = rbody.get();
  // A straight up or down direction has no heading to turn to.
  if (!body || glm::length2(lastDirection) < 1e-12f) return;
  Quat target = engine::quatLookRotation(glm::normalize(lastDirection));
  float t = engine::clamp01(turnSmoothing * world().time().fixedDeltaTime());
  body->moveRotation(glm::slerp(body->rotation(), target, t));
}

// ---- buttons and delayed calls ----

void BasicBehaviour::onsprintbtdown() {
  sprint = true;
  v = 1;
}

void BasicBehaviour::onsprintbtup() { sprint = false; }

void BasicBehaviour::holdKeyStrike(float dt, bool walkKeys) {
  if (heldKey_ == 0) return;
  heldKeyLeft_ -= dt;
  // Walking on (a move key held) with no guard in reach and nothing solid before him, the
  // press waits for one and he walks on: a blow at the air stopped a player mashing the
  // key on his way to a sentry who stands still under fire, 4 m off, for ever.
  float gap2 = 0;
  const bool waits = walkKeys && !nearestGuardInReach(gap2) && !somethingSolidAhead();
  if (!waits && inIdleStance()) {
    const int key = heldKey_;
    heldKey_ = 0;
    key == kHeldKick ? onkickbtn() : onpunchbtn();
    return;
  }
  if (heldKeyLeft_ <= 0) {
    heldKey_ = 0;
    return;
  }
  if (waits) return;
  // He stops for the blow: the stance is reached only once the legs are still.
  h = v = 0;
  sprint = false;
}

bool BasicBehaviour::somethingSolidAhead() const {
  const auto* physics = world().service<engine::PhysicsWorld>();
  if (!physics) return false;
  Vec3 ahead = transform().forward();
  ahead.y = 0;
  if (glm::length2(ahead) < 1e-6f) return false;
  // Default (walls, dressing), Enemy, Props, Cars and CarParts of content/layers.txt; not
  // the hero's own hit boxes (Head, Body, Player).
  constexpr uint32_t kSolid = 1u << 0 | 1u << 11 | 1u << 13 | 1u << 15 | 1u << 16;
  return physics->raycast(transform().position(), glm::normalize(ahead), kSolidAhead, kSolid,
                          engine::TriggerHits::Ignore);
}

void BasicBehaviour::onkickbtn() { strike(kKick, 0); }

void BasicBehaviour::onpunchbtn() { strike(kPunch, 1); }

bool BasicBehaviour::inIdleStance() const {
  const Animator* a = anim.get();
  return a && (a->isState("Idle") || a->isState("Idle 0") || a->isState("Idle 1"));
}

void BasicBehaviour::strike(int paramId, size_t firstIndex) {
  if (!inIdleStance()) return;
  faceNearbyEnemy();
  anim->setInteger(paramId, world().random().range(1, 3));
  for (size_t i = firstIndex; i < kStrikeEntries && i < p_hitcol.size(); i += 2) setCapsule(p_hitcol[i].get(), true);
  // Never cancelled: the earliest pending call also ends a later strike.
  invoke("off_p_col", 0.7f);
}

engine::GameObject* BasicBehaviour::nearestGuardInReach(float& distance2) {
  strikeScratch_.clear();
  world().findAllWithTag("Enemy", strikeScratch_);
  const Vec3 at = transform().position();
  engine::GameObject* nearest = nullptr;
  float best = kStrikeAssistReach * kStrikeAssistReach;
  for (engine::GameObject* e : strikeScratch_) {
    if (game::guardIsDown(*e)) continue;  // a beaten guard's body is no one to strike
    Vec3 d = e->transform().position() - at;
    if (std::abs(d.y) > 2) continue;  // on another floor or a roof
    float d2 = d.x * d.x + d.z * d.z;
    if (d2 > 1e-6f && d2 <= best) nearest = e, best = d2;
  }
  distance2 = best;
  return nearest;
}

void BasicBehaviour::faceNearbyEnemy() {
  float best = 0;
  engine::GameObject* nearest = nearestGuardInReach(best);
  if (!nearest) return;
  const Vec3 at = transform().position();
  Vec3 to = nearest->transform().position() - at;
  const float heading = glm::degrees(std::atan2(to.x, to.z));
  const float gap = std::sqrt(best);
  if (gap > kLungeStop) {
    lungeTo_ = at + Vec3(to.x, 0, to.z) * ((gap - kLungeStop) / gap);
    lungeLeft_ = kLungeTime;
  }
  // The ground movement turns the body to the camera's heading every step (smoothly, a
  // tenth of a second or two): the camera swings round behind him and he follows.
  if (ThirdPersonOrbitCam* cam = camScript.get()) cam->TurnTo(heading);
}

void BasicBehaviour::off_p_col() {
  if (Animator* a = anim.get()) {
    a->setInteger(kKick, 0);
    a->setInteger(kPunch, 0);
  }
  for (const auto& entry : p_hitcol) setCapsule(entry.get(), false);
}

void BasicBehaviour::onfirethrow() {
  if (Animator* a = anim.get()) a->setTrigger("Firethrow");
}

// ---- GenericBehaviour ----

int behaviourCodeOf(const GenericBehaviour& behaviour) {
  size_t h = typeid(behaviour).hash_code();
  auto code = static_cast<int>(static_cast<uint32_t>(h ^ (h >> 32)));
  return code != 0 ? code : 1;  // 0 is "no behaviour yet"
}

void GenericBehaviour::onCreate() {
  rbody = object().getComponent<engine::Rigidbody>();
  anim = object().getComponent<Animator>();
  speedFloat = kSpeed;
  behaviourManager = object().getComponent<BasicBehaviour>();
  camScript = nullptr;
  if (BasicBehaviour* m = behaviourManager.get(); m && m->playerCamera)
    camScript = m->playerCamera->getComponent<ThirdPersonOrbitCam>();
  behaviourCode = behaviourCodeOf(*this);
  canSprint = true;
  if (auto* c = object().getComponent<engine::Collider>()) distToGround = c->bounds().extents.y;
}

bool GenericBehaviour::IsGrounded() const {
  const auto* physics = world().service<engine::PhysicsWorld>();
  if (!physics) return false;
  return physics->raycast(transform().position(), Vec3(0, -1, 0), distToGround + 0.1f);
}

Vec3 GenericBehaviour::viewForward() const {
  const BasicBehaviour* m = behaviourManager.get();
  if (m && m->playerCamera) return m->playerCamera->transform().forward();
  return transform().forward();
}

void GenericBehaviour::turnBodyToward(Vec3 direction, float factor) {
  if (glm::length2(direction) < 1e-12f) return;
  Quat target = engine::quatLookRotation(glm::normalize(direction));
  float t = engine::clamp01(factor * world().time().fixedDeltaTime());
  if (engine::Rigidbody* body = rbody.get()) body->moveRotation(glm::slerp(body->rotation(), target, t));
  else transform().setRotation(glm::slerp(transform().rotation(), target, t));
}

}  // namespace game::hero
