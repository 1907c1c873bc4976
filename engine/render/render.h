#pragma once
// The render module's front door.
//
//   engine::render::registerTypes(engine::TypeRegistry::global());   // once per process
//   auto renderer = engine::render::install(world, {1280, 720, /*offscreen=*/false});
//
// install() makes the renderer (a window, or offscreen when asked or when there is no
// display), and puts into the world:
//   - services: Renderer, Draw2D, AppLifecycle, GraphicsSurface, and Window (windowed)
//   - a system: frameStart empties the overlay queue, animate advances particles on
//     game time, render draws and presents the frame.
// The returned renderer owns all of it; destroying it (before the world) takes the
// services and the system out of the world again. Empty (with one log line) when no
// GLES 3 can be had at all.
//
// Headless runs that only need pictures now and then: RenderConfig::renderEveryFrame =
// false, and capture()/screenshot() draw the frame they are asked for.
#include <memory>

#include "engine/core/reflect.h"
#include "engine/render/renderer.h"

namespace engine {
class World;
}

namespace engine::render {

// MeshRenderer, Camera, Light, Fog, ParticleSystem; and the "Material" asset loader.
void registerTypes(TypeRegistry& registry);

std::unique_ptr<Renderer> install(World& world, const RenderConfig& config);

}  // namespace engine::render
