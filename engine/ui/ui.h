#pragma once
// The screen UI module: canvases, anchored rectangles, images, text, buttons, sliders
// and the on-screen controls that feed the input module's virtual axes and buttons.
//
// Set-up, once per world (after the input module; the renderer before or after):
//   engine::ui::registerTypes(engine::TypeRegistry::global());  // once per process
//   auto input = engine::input::install(world);
//   auto ui = engine::ui::install(world);
//   ... the renderer ...
//
// Components: components.h (Canvas, UIRect, Image, Text) and controls.h (Button,
// Slider, Joystick, TouchPad, TouchButton). The frame: ui_system.h.
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

// Registers every UI component type.
void registerTypes(TypeRegistry& registry);

// Creates the UI system for `world` (also world.service<UiSystem>()). Keep it until
// the world is gone.
[[nodiscard]] std::unique_ptr<UiSystem> install(World& world);

// A tap (press and release) at a screen point, injected as a pointer into the input
// module, so it reaches the UI at the next frame's input phase exactly as a finger
// would. False with `why` when there is no input module or no UI.
bool clickAt(World& world, Vec2 screen, std::string& why);

// A tap at the centre of `target`, which carries a control (usually a Button). False
// with `why` when it cannot be tapped now: not active, not on a canvas, off screen, or
// covered by another element that would take the tap. A button that is there but not
// interactable is tapped, and ignores it.
bool click(World& world, GameObject& target, std::string& why);

}  // namespace engine::ui
