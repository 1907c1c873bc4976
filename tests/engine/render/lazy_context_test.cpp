// An offscreen renderer makes its graphics context for the first picture only; that
// picture must be the very one a renderer drawing from the first frame shows.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render.h"

using namespace engine;

namespace {

// Called once per world so that both hold the same objects, created in the same order. Any
// difference between the pictures then comes from the renderers.
void build(World& world) {
  GameObject* cam = world.createObject("Cam");
  cam->transform().setPosition({0, 4, -8});
  cam->transform().setEulerAngles({20, 0, 0});
  cam->addComponent<Camera>()->background = {0.3f, 0.5f, 0.8f, 1};
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({50, -30, 0});
  sun->addComponent<Light>();
  // The mesh name doubles as the object name, so both cubes are called "cube".
  auto prop = [&](const char* mesh, Vec3 at, Vec3 scale, Color c) {
    GameObject* o = world.createObject(mesh);
    o->transform().setPosition(at);
    o->transform().setLocalScale(scale);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = c;
    return o;
  };
  prop("cube", {0, -0.1f, 0}, {20, 0.2f, 20}, {0.4f, 0.45f, 0.4f, 1});
  prop("cube", {-1.5f, 0.5f, 0}, Vec3(1), {0.7f, 0.4f, 0.2f, 1});
  prop("sphere", {1.5f, 0.6f, 1}, Vec3(1.2f), {0.8f, 0.1f, 0.1f, 1});
  // An alpha of 0.5 brings a see-through object into the comparison.
  prop("cylinder", {0, 1, 3}, {1, 2, 1}, {0.6f, 0.6f, 0.65f, 0.5f});
}

TEST(LazyContext, TheFirstPictureMatchesARendererThatDrewEveryFrame) {
  // The type registry is global, so the static flag keeps a repeated run of this test from
  // registering the types again.
  static bool registered = false;
  if (!registered) render::registerTypes(TypeRegistry::global());
  registered = true;
  World eagerWorld, lazyWorld;
  RenderConfig eagerConfig{320, 180, true};
  RenderConfig lazyConfig = eagerConfig;
  // The only setting in which the two renderers differ.
  lazyConfig.renderEveryFrame = false;
  auto eager = render::install(eagerWorld, eagerConfig);
  auto lazy = render::install(lazyWorld, lazyConfig);
  ASSERT_TRUE(eager && lazy);
  build(eagerWorld);
  build(lazyWorld);
  // Both worlds take the same 30 steps, so they are in the same state when the pictures are taken.
  for (int f = 0; f < 30; ++f) {
    eagerWorld.frame(1.f / 60);
    lazyWorld.frame(1.f / 60);
  }
  EXPECT_TRUE(eager->hasContext());
  EXPECT_FALSE(lazy->hasContext()) << "no picture was asked for yet";
  EXPECT_EQ(lazy->width(), 320);
  // The lazy renderer has to make its context inside this call.
  Image a = eager->capture(), b = lazy->capture();
  EXPECT_TRUE(lazy->hasContext());
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // An exact comparison without tolerance, wrapped in EXPECT_TRUE to keep the pixels out of the
  // failure message.
  EXPECT_TRUE(a.rgba == b.rgba) << "the late context drew another picture";
  EXPECT_GT(eager->stats().drawCalls, 0);
}

}  // namespace
