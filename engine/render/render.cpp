/*
 * Connects rendering to the engine: component types and asset loaders are registered separately
 * from creating a renderer and attaching it to one world.
 */
#include "engine/render/render.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"

namespace engine::render {

void registerTypes(TypeRegistry& registry) {
  registry.add<MeshRenderer>();
  registry.add<Camera>();
  registry.add<Light>();
  registry.add<Fog>();
  registry.add<Sky>();
  registry.add<ParticleSystem>();
  registerMaterialLoader();
  registerTextureLoader();
}

std::unique_ptr<Renderer> install(World& world, const RenderConfig& config) {
  std::string error;
  auto r = Renderer::create(world, config, error);
  if (!r) {
    logLine("Renderer: no OpenGL ES 3.0 available: ", error);
    return nullptr;
  }
  // Offscreen no context exists yet, so GraphicsSurface is set to null here and set again when the
  // first picture creates the surface.
  r->attach();
  return r;
}

}  // namespace engine::render
