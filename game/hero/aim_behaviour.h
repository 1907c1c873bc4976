#pragma once
// Over-the-shoulder aiming, where a scene adds it to the hero. While aiming it holds
// control, refuses sprinting, moves the camera to the shoulder offsets and turns the
// body with the camera; once the camera's pivot has arrived it draws a crosshair at the
// centre of the screen. Key "Fire3" switches the shoulder.
//
// The crosshair is one of the UI's drawn shapes (`crosshair`, e.g. "ring"), made into
// a texture of `crosshairSize` pixels the first time it is drawn.
#include "engine/render/draw2d.h"
#include "engine/ui/sprites.h"
#include "game/hero/behaviour_manager.h"

namespace game::hero {

class AimBehaviour : public GenericBehaviour {
  IH_COMPONENT(AimBehaviour)
 public:
  engine::ui::Sprite crosshair = engine::ui::Sprite::Ring;
  int crosshairSize = 32;  // pixels, square
  float aimTurnSmoothing = 15;
  engine::Vec3 aimPivotOffset{0, 1.7f, -0.3f};
  engine::Vec3 aimCamOffset{0.8f, 0, -1};
  int aimBool = 0;  // parameter id of "Aim"
  bool aim = false;

  void onStart() override;
  void update() override;
  void LocalFixedUpdate() override;
  void onGui() override;

  void aimbtdown() { aim = true; }
  void aimbtup() { aim = false; }

  // Where the crosshair's top-left corner goes on a screen of `screen` pixels.
  static engine::Vec2 crosshairCorner(engine::Vec2 screen, int size);

 private:
  engine::TextureId texture_;
  engine::Draw2D* textureOwner_ = nullptr;
};

}  // namespace game::hero
