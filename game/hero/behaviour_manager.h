#pragma once
// The hero's behaviour manager and the base of every hero behaviour.
//
// BasicBehaviour sits on the hero root with the Animator, the Rigidbody and one or more
// behaviours derived from GenericBehaviour (MoveBehaviour always; FlyBehaviour and
// AimBehaviour where the scene adds them). Each frame it reads the movement input into
// `h` and `v` and drives the floats "H" and "V"; each physics step it runs the current
// behaviour's LocalFixedUpdate. It never moves the hero itself: behaviours and the
// animation's root motion do.
//
// Behaviour selection: one default behaviour (ground movement) and at most one
// override at a time. RegisterBehaviour is honoured only while the default runs;
// UnregisterBehaviour only by the code that overrides.
//
// The striking volumes `p_hitcol` (children tagged "Hit", each with a CapsuleCollider,
// switched off on creation): even entries 0..8 kick, odd entries 1..9 punch; later entries are
// only ever switched off. Fewer than ten entries, or an entry without a capsule, is
// skipped without complaint.
//
// Contract of a behaviour (GenericBehaviour):
//   onCreate   fills the GenericBehaviour fields from the own object and the manager
//   onStart    SubscribeBehaviour(this); ground movement also RegisterDefaultBehaviour
//   LocalFixedUpdate  the behaviour's work for one physics step, called by the manager
//              only while the behaviour is current; movement happens nowhere else
//   input only through GetH/GetV (and isSprinting); directions back via SetLastDirection
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace game::hero {

class GenericBehaviour;
class MoveBehaviour;
class ThirdPersonOrbitCam;

class BasicBehaviour : public engine::Component {
  IH_COMPONENT(BasicBehaviour)
 public:
  engine::Ref<engine::GameObject> playerCamera;  // the camera rig with the orbit camera
  float turnSmoothing = 3;                       // turn rate factor of Repositioning
  float sprintFOV = 100;                         // field of view asked for while sprinting
  // Figures within this many metres of the hero are posed every frame: a fight's reach
  // (a strike closes from 3.5 m; the fighters' fists that hang on joints reach ~1 m).
  static constexpr float kFullPoseRadius = 4;
  // Input mode shared with flight and the camera: a copy of `touch`, every frame.
  static bool Touch_controlls;
  // True while layer 0 plays "KB_p_MidKickStraight_R" (props read it).
  static bool kick_mode;
  // Touch input. A setting "controls.touch" (true/false), when present, overrides the
  // scene's value on creation: `--set controls.touch=false` plays with keyboard and mouse.
  bool touch = false;
  float h = 0, v = 0;
  int currentBehaviour = 0;
  int defaultBehaviour = 0;
  engine::Vec3 lastDirection{0};
  engine::Ref<engine::anim::Animator> anim;
  engine::Ref<ThirdPersonOrbitCam> camScript;
  bool sprint = false;
  int hFloat = 0, vFloat = 0;  // parameter ids of "H" and "V"
  std::vector<engine::Ref<GenericBehaviour>> behaviours;  // subscription order
  engine::Ref<engine::Rigidbody> rbody;
  std::vector<engine::Ref<engine::GameObject>> p_hitcol;
  // Scene data the game keeps but draws no effect from.
  engine::Ref<engine::GameObject> GImapct;
  engine::Ref<engine::GameObject> HandImpactPosition;
  bool offjoystickinput = false;  // input switch-off (scripted scenes set and clear it)
  engine::Ref<engine::GameObject> explosionobj;

  // ---- hooks ----
  void onCreate() override;
  void update() override;
  void fixedUpdate() override;

  // ---- queries and registration ----
  float GetH() const { return h; }
  float GetV() const { return v; }
  void SubscribeBehaviour(GenericBehaviour* behaviour);
  void RegisterDefaultBehaviour(int behaviourCode);
  // Takes control if the default runs now; otherwise nothing (one override at a time).
  void RegisterBehaviour(int behaviourCode);
  // Gives control back to the default, if `behaviourCode` holds it.
  void UnregisterBehaviour(int behaviourCode);
  bool IsCurrentBehaviour(int behaviourCode) const { return currentBehaviour == behaviourCode; }
  // Sprint asked for, moving, and no behaviour refuses it.
  virtual bool isSprinting() const;
  bool CanSprint() const;
  bool IsHorizontalMoving() const;
  bool IsMoving() const;
  void SetLastDirection(engine::Vec3 direction) { lastDirection = direction; }
  // Turns the body toward `lastDirection` (flattened) when no behaviour ran.
  void Repositioning();

  // ---- buttons and delayed calls ----
  void onsprintbtdown();
  void onsprintbtup();
  void onkickbtn();
  void onpunchbtn();
  void off_p_col();
  void onfirethrow();

 private:
  // Striking volumes of one parity switched on, variant 1 or 2 in `param`.
  void strike(int paramId, size_t firstIndex);
  bool inIdleStance() const;
  // A strike turns the hero (and the camera behind him) to the nearest guard within
  // reach: a player cannot aim a fist at a guard who stepped round him, since on foot the
  // hero always faces the camera's heading.
  // A guard in reach but beyond the fists is closed on: the hero glides to kLungeStop
  // from him over the blow's wind-up (a player mashing the fist beside a sentry struck
  // the air, and each bullet's flinch pushed him further off).
  void faceNearbyEnemy();
  // The nearest guard standing within kStrikeAssistReach (on this floor), or null;
  // `distance2` is his squared distance on the ground.
  engine::GameObject* nearestGuardInReach(float& distance2);
  void lungeStep(float dt);
  // A punch or kick key pressed while the hero walks, runs, strikes or reels is kept for
  // kKeyStrikeHold, and with a guard in reach he stops for it: a strike starts only from
  // the standing stance, and a press dropped mid-stride left a keyboard player punching
  // nothing. Walking on (a move key held) with no guard in reach and nothing solid
  // before him (a crate, a car, a wall: those he stops to strike), he walks on and the
  // press waits for a guard. The on-screen buttons keep their rule (a press outside the
  // stance is ignored).
  void holdKeyStrike(float dt, bool walkKeys);  // walkKeys: a move key held
  bool somethingSolidAhead() const;
  static constexpr float kSolidAhead = 1.4f;  // metres from his middle: a fist's reach
  static constexpr float kKeyStrikeHold = 0.8f;  // seconds
  static constexpr int kHeldKick = 1, kHeldPunch = 2;
  int heldKey_ = 0;  // kHeldKick, kHeldPunch, or 0 when none is held
  float heldKeyLeft_ = 0;
  // Two steps and a fist: at 2.5 a player who stopped short of a sentry under fire (each
  // flinch pushes him back) kept striking the air.
  static constexpr float kStrikeAssistReach = 3.5f;  // metres
  static constexpr float kLungeStop = 0.85f;         // metres from the guard's centre
  static constexpr float kLungeSpeed = 7;            // metres a second
  static constexpr float kLungeTime = 0.45f;         // seconds at most
  std::vector<engine::GameObject*> strikeScratch_;
  engine::Vec3 lungeTo_{0};
  float lungeLeft_ = 0;
  engine::Ref<MoveBehaviour> move_;  // found once: the frame needs it every time
};

// Base of every hero behaviour (see the contract above). Not registered itself.
class GenericBehaviour : public engine::Component {
 public:
  static constexpr const char* kTypeName = "GenericBehaviour";

  engine::Ref<engine::Rigidbody> rbody;
  engine::Ref<engine::anim::Animator> anim;
  int speedFloat = 0;  // parameter id of "Speed"
  engine::Ref<BasicBehaviour> behaviourManager;
  engine::Ref<ThirdPersonOrbitCam> camScript;
  // Derived from the behaviour's class: shared by its instances, distinct between classes.
  int behaviourCode = 0;
  bool canSprint = true;
  float distToGround = 0;  // half the height of the own collider's bounds

  void onCreate() override;

  int GetBehaviourCode() const { return behaviourCode; }
  bool AllowSprint() const { return canSprint; }
  // A ray straight down from the object's position, distToGround + 0.1 long, on every
  // layer but "Ignore Raycast".
  bool IsGrounded() const;
  virtual void LocalFixedUpdate() = 0;

 protected:
  // The camera rig's forward, or the own forward when the scene gave no rig.
  engine::Vec3 viewForward() const;
  // Slerps the body (physics move-rotation) toward looking along `direction`.
  void turnBodyToward(engine::Vec3 direction, float factor);

  // Needs orbit_camera.h where it is instantiated.
  template <class T>
  static void describeGeneric(engine::TypeBuilder<T>& t) {
    t.field("rbody", &GenericBehaviour::rbody)
        .field("anim", &GenericBehaviour::anim)
        .field("speedFloat", &GenericBehaviour::speedFloat)
        .field("behaviourManager", &GenericBehaviour::behaviourManager)
        .field("camScript", &GenericBehaviour::camScript)
        .field("behaviourCode", &GenericBehaviour::behaviourCode)
        .field("canSprint", &GenericBehaviour::canSprint)
        .field("distToGround", &GenericBehaviour::distToGround);
  }
};

// The code of a behaviour class, from its run-time type.
int behaviourCodeOf(const GenericBehaviour& behaviour);

}  // namespace game::hero
