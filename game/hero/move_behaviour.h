#pragma once
// Ground movement, the hero's default behaviour: walking, running, sprinting and jumps.
//
// It picks a speed class and hands it to the animation as the damped float "Speed";
// the controller's root motion moves the hero (through its body: the engine's
// BodyMotion, which the executable installs). With the stick the hero always turns
// toward the camera's flattened view direction, so steering is the camera's job: the
// horizontal input turns the camera, the vertical input picks the class. On the
// keyboard the keys also steer, relative to the view: W ahead, S back toward the
// camera, A and D to the sides (the mouse turns the view); standing, he faces the view.
//
// Speed classes: 0 not moving (|h| and |v| at most 0.1), sprintSpeed while the manager
// says sprinting, runSpeed while `run` (the manager sets it each frame to v > 0.8),
// else walkSpeed. The size change rewrites walkSpeed and runSpeed.
// On the keyboard `run` is Left Ctrl, and W is all or nothing: a key held walks at
// keyWalkShare of runSpeed (a brisk walk, never below walkSpeed), where the stick's
// slow walk left a player creeping up to a guard at a quarter of the pace he expects.
//
// Jumps: a request (`jump`) turns into "Jump" = true while grounded, with an impulse
// straight up of jumpHeight × mass × 10 only when the class is above 0; a standing
// request plays the jump without leaving the ground. Both clear once the body falls.
#include "game/hero/behaviour_manager.h"

namespace game::hero {

class MoveBehaviour : public GenericBehaviour {
  IH_COMPONENT(MoveBehaviour)
 public:
  float walkSpeed = 0.15f;
  float runSpeed = 1;
  float sprintSpeed = 2;
  float keyWalkShare = 0.6f;   // of runSpeed, for keys (not the stick)
  float speedDampTime = 0.1f;  // seconds
  float jumpHeight = 1;        // impulse factor
  float speed = 0;             // class chosen in the last physics step
  int jumpBool = 0;            // parameter ids of "Jump" and "Grounded"
  int groundedBool = 0;
  bool run = false;
  bool keys = false;           // driven by the keyboard this frame
  bool jump = false;           // requested and not yet finished
  float aimTurnSmoothing = 15;

  void onStart() override;
  void update() override;
  void LocalFixedUpdate() override;

  void MovementManagement(float horizontal, float vertical, bool running);
  void JumpManagement();
  // Turns toward the camera's view; the inputs are not used.
  engine::Vec3 Rotating(float horizontal, float vertical);

  void onjumpbt();
  void onrunbtdown() { run = true; }
  void onrunbtup() { run = false; }
};

}  // namespace game::hero
