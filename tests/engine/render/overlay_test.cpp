// The 2D overlay, particles and material files, drawn for real offscreen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/particles.h"
#include "engine/render/render.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

constexpr int kW = 128, kH = 96;

// The registry is global while the fixture is set up anew for every test, so the flag limits
// registration to the first call.
void registerOnce() {
  static bool done = false;
  if (!done) render::registerTypes(TypeRegistry::global());
  done = true;
}

// Gives each test its own world, an offscreen renderer and a camera on an opaque black background,
// so that a pixel's value comes from what the test itself drew.
class OverlayTest : public testing::Test {
 protected:
  void SetUp() override {
    registerOnce();
    Log::clear();
    renderer = render::install(world, RenderConfig{kW, kH, true});
    ASSERT_TRUE(renderer);
    GameObject* cam = world.createObject("Cam");
    cam->transform().setPosition({0, 0, -5});
    cam->addComponent<Camera>()->background = {0, 0, 0, 1};
    // Available only once the renderer is installed. The fixture does not own it.
    d = world.service<Draw2D>();
  }
  // Queues with `queue` after the frame starts, as a GUI hook would, then draws.
  template <class F>
  Image draw(F queue) {
    // Starting a frame empties the overlay queue, so anything queued before this call would be
    // lost. That is why the quads are queued after it and drawn by an explicit drawFrame.
    world.frame(1.f / 60);
    queue();
    renderer->drawFrame();
    return renderer->capture();
  }

  // Members are destroyed in reverse order, so the renderer goes before the world it was installed
  // in. Keep world declared first.
  World world;
  std::unique_ptr<Renderer> renderer;
  Draw2D* d = nullptr;
};

TEST_F(OverlayTest, QuadsFillTheirPixelsFromTheTopLeft) {
  EXPECT_EQ(d->screenSize(), Vec2(kW, kH));
  Image img = draw([&] { d->quad({0, 0}, {32, 16}, {0, 0}, {1, 1}, {1, 0, 0, 1}); });
  EXPECT_EQ(img.pixel(1, 1).r, 1.f) << "top-left corner is inside";
  EXPECT_EQ(img.pixel(31, 15).r, 1.f);
  // A quad from 0 to 32 covers pixels 0 to 31.
  EXPECT_EQ(img.pixel(32, 15).r, 0.f) << "max is exclusive";
  EXPECT_EQ(img.pixel(1, 16).r, 0.f);
  // One quad is two triangles of three vertices each.
  EXPECT_EQ(renderer->stats().overlayVertices, 6);
}

TEST_F(OverlayTest, StraightAlphaBlendsOverWhatIsBehind) {
  Image img = draw([&] {
    d->quad({0, 0}, {64, 64}, {0, 0}, {1, 1}, {0, 0, 1, 1});
    // Queued second, so it lies on top: red is 0.25 * 1 and the blue behind keeps 0.75 * 1.
    d->quad({0, 0}, {64, 64}, {0, 0}, {1, 1}, {1, 0, 0, 0.25f});
  });
  Color c = img.pixel(10, 10);
  EXPECT_NEAR(c.r, 0.25f, 0.01f);
  EXPECT_NEAR(c.b, 0.75f, 0.01f);
}

TEST_F(OverlayTest, TexturesAreTintedAndKeepTheirPixelsOnUpdate) {
  // Four RGBA texels, row by row from the top: red, green, then blue, white.
  const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  TextureId t = d->createTexture(2, 2, px, false);
  ASSERT_TRUE(t);
  // A texture with no width is refused with an id that tests as false.
  EXPECT_FALSE(d->createTexture(0, 4, px));
  // Over 40 pixels each of the 2 x 2 texels covers 20, so the samples at 5 and 30 lie well inside
  // one texel. The tint's alpha of 0.5 over black halves each colour.
  auto queue = [&] { d->quad({0, 0}, {40, 40}, {0, 0}, {1, 1}, {1, 1, 1, 0.5f}, t); };
  Image img = draw(queue);
  EXPECT_NEAR(img.pixel(5, 5).r, 0.5f, 0.01f) << "top-left texel, half alpha over black";
  EXPECT_NEAR(img.pixel(30, 5).g, 0.5f, 0.01f) << "top-right texel";
  EXPECT_NEAR(img.pixel(5, 30).b, 0.5f, 0.01f) << "bottom-left texel";
  uint8_t green[16];
  for (int i = 0; i < 4; ++i) {
    green[i * 4] = 0, green[i * 4 + 1] = 255, green[i * 4 + 2] = 0, green[i * 4 + 3] = 255;
  }
  // The id stays the same, so the queue lambda draws the new pixels unchanged.
  d->updateTexture(t, green);
  img = draw(queue);
  EXPECT_NEAR(img.pixel(5, 5).g, 0.5f, 0.01f);
}

TEST_F(OverlayTest, ClipsLimitDrawingAndNest) {
  Image img = draw([&] {
    d->pushClip({10, 10}, {50, 50});
    // A nested clip can only narrow the outer one; its own range would reach x = 100 and y = 0.
    d->pushClip({30, 0}, {100, 40});  // inside the first: 30..50 × 10..40
    d->quad({0, 0}, {kW, kH}, {0, 0}, {1, 1}, {1, 1, 1, 1});
    d->popClip();
    d->popClip();
    d->quad({100, 80}, {110, 90}, {0, 0}, {1, 1}, {0, 1, 0, 1});
  });
  EXPECT_EQ(img.pixel(35, 20).r, 1.f);
  // Inside the first clip but left of the second one's x = 30. The next sample, at y = 45, is
  // below its end at y = 40.
  EXPECT_EQ(img.pixel(20, 20).r, 0.f);
  EXPECT_EQ(img.pixel(35, 45).r, 0.f);
  EXPECT_EQ(img.pixel(105, 85).g, 1.f) << "after popClip nothing is clipped";
}

TEST_F(OverlayTest, QueueIsEmptiedWhenTheNextFrameStarts) {
  draw([&] { d->quad({0, 0}, {kW, kH}, {0, 0}, {1, 1}, {1, 1, 1, 1}); });
  // Starts a frame without queueing anything, so the white quad of the frame before must be gone
  // from the picture too.
  world.frame(1.f / 60);
  EXPECT_EQ(d->queuedVertices(), 0u);
  EXPECT_EQ(renderer->capture().pixel(10, 10).r, 0.f);
}

TEST_F(OverlayTest, ResizeChangesTheScreenEverythingIsLaidOutIn) {
  renderer->resizeOffscreen(200, 100);
  // This quad lies wholly outside the old 128 x 96 screen and shows up only if the new size is in
  // use.
  Image img = draw([&] { d->quad({190, 90}, {200, 100}, {0, 0}, {1, 1}, {1, 0, 0, 1}); });
  EXPECT_EQ(d->screenSize(), Vec2(200, 100));
  EXPECT_EQ(img.width, 200);
  EXPECT_EQ(img.height, 100);
  EXPECT_EQ(img.pixel(195, 95).r, 1.f) << "the bottom-right corner of the new size";
  Camera* cam = world.findComponent<Camera>();
  // A point straight ahead of the camera lands in the middle of the picture: 200 / 2 = 100 and 100
  // / 2 = 50.
  Vec3 centre = cam->worldToScreen(cam->transform().position() + cam->transform().forward());
  EXPECT_NEAR(centre.x, 100, 1e-3);
  EXPECT_NEAR(centre.y, 50, 1e-3);
}

TEST_F(OverlayTest, OverlayDrawsOverTheScene) {
  GameObject* o = world.createObject("Box");
  o->addComponent<MeshRenderer>()->color = {0, 0, 1, 1};
  // The quad reaches 4 pixels to each side of the centre, so the sample 6 pixels to the right
  // shows the box and not the overlay.
  Image img = draw([&] { d->quad({kW / 2.f - 4, kH / 2.f - 4}, {kW / 2.f + 4, kH / 2.f + 4}, {0, 0}, {1, 1}, {1, 0, 0, 1}); });
  EXPECT_EQ(img.pixel(kW / 2, kH / 2).r, 1.f);
  EXPECT_GT(img.pixel(kW / 2 + 6, kH / 2).b, 0.3f) << "the cube around it";
}

// ---- particles ----

TEST_F(OverlayTest, FireBurnsWhilePlayingAndDiesOutAfterStop) {
  GameObject* o = world.createObject("Fire");
  auto* fire = o->addComponent<ParticleSystem>();
  for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
  EXPECT_TRUE(fire->isPlaying());
  EXPECT_GT(fire->aliveCount(), 5);
  Image img = renderer->capture();
  // Four pixels above the centre, as y counts downwards.
  Color c = img.pixel(kW / 2, kH / 2 - 4);
  EXPECT_GT(c.r, 0.3f) << "additive fire shows over the black background";
  EXPECT_EQ(renderer->stats().particles, fire->aliveCount());

  // With a time scale of 0 frames still run but game time stands still, so particles neither age
  // nor appear.
  world.time().setTimeScale(0);
  int frozen = fire->aliveCount();
  for (int i = 0; i < 30; ++i) world.frame(1.f / 60);
  EXPECT_EQ(fire->aliveCount(), frozen) << "no game time, no change";
  world.time().setTimeScale(1);

  o->sendOperation("Stop");
  // Stop ends the emission only. The living particles run out during these 1.5 seconds, and only
  // then does isPlaying turn false.
  for (int i = 0; i < 90; ++i) world.frame(1.f / 60);
  EXPECT_EQ(fire->aliveCount(), 0);
  EXPECT_FALSE(fire->isPlaying());
}

TEST_F(OverlayTest, PresetsAndEmission) {
  struct Case {
    const char* preset;
    bool loop;
    int aliveAfterQuarterSecond;  // -1: more than 0
    bool playingAfterTwoSeconds;
  };
  const Case cases[] = {
      {"blast", false, 80, false},  // one burst, then done
      {"blast", true, 80, true},    // a burst every cycle
      {"smoke", true, -1, true},
      {"sparks", true, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + (c.loop ? " looping" : " once"));
    // Fields set before the object comes alive, as a scene file does.
    GameObject* o = world.createObject(c.preset);
    // Kept inactive while the fields are set. Otherwise the component would come alive with the
    // default preset and playOnEnable.
    o->setActive(false);
    auto* p = o->addComponent<ParticleSystem>();
    p->playOnEnable = false;
    p->preset = c.preset;
    p->loop = c.loop;
    o->setActive(true);
    EXPECT_FALSE(p->isPlaying());
    p->play();
    // 15 frames of 1/60 are a quarter of a second; the 105 further down bring the total to 120
    // frames, or two seconds.
    for (int i = 0; i < 15; ++i) world.frame(1.f / 60);
    if (c.aliveAfterQuarterSecond < 0) EXPECT_GT(p->aliveCount(), 0);
    else EXPECT_EQ(p->aliveCount(), c.aliveAfterQuarterSecond);
    for (int i = 0; i < 105; ++i) world.frame(1.f / 60);
    EXPECT_EQ(p->isPlaying(), c.playingAfterTwoSeconds);
    // Destroyed with a frame after it, so the next case starts without this object's particles.
    world.destroy(o);
    world.frame(1.f / 60);
  }
  GameObject* o = world.createObject("Manual");
  auto* p = o->addComponent<ParticleSystem>();
  // A system added to an active object starts playing by itself. It is stopped so that emit() is
  // the only source of particles to count.
  p->stop();
  p->preset = "sparks";
  p->maxParticles = 20;
  p->emit(50);
  EXPECT_EQ(p->aliveCount(), 20) << "storage is capped at maxParticles";
  p->preset = "lava";
  // The unknown name is reported when a frame runs, not when the field is assigned.
  world.frame(1.f / 60);
  EXPECT_TRUE(Log::contains("ParticleSystem on 'Manual': unknown preset 'lava' (fire, smoke, sparks, blast)"));
}

// ---- material files ----

TEST(MaterialFile, FieldsAndErrorsNameFileLineAndField) {
  Log::clear();
  auto m = Material::parse("burnt", R"(# walls after the fire
color = #332e29
emissive = 0.1 0.05 0   # a faint glow
specular = 0.3
shininess = oops
unlit = maybe
colour = 1 0 0
just words
)",
                           "materials/burnt.mat");
  // 0x33 is 51, and 51 / 255 = 0.2: each pair of hex digits becomes a value from 0 to 1.
  EXPECT_NEAR(m->color.r, 0x33 / 255.f, 1e-4);
  EXPECT_NEAR(m->color.b, 0x29 / 255.f, 1e-4);
  EXPECT_NEAR(m->emissive.r, 0.1f, 1e-6);
  EXPECT_NEAR(m->specular, 0.3f, 1e-6);
  EXPECT_EQ(m->shininess, Material().shininess) << "a bad value keeps the default";
  EXPECT_FALSE(m->unlit);
  const std::vector<std::string> expected = {
      "materials/burnt.mat:5: material 'burnt' field 'shininess': bad value 'oops'",
      "materials/burnt.mat:6: material 'burnt' field 'unlit': bad value 'maybe'",
      "materials/burnt.mat:7: material 'burnt' field 'colour': unknown field",
      "materials/burnt.mat:8: material 'burnt' field 'just words': expected key = value",
  };
  // Compares the whole list, so the errors must come in file order and the good lines must log
  // nothing. One bad line does not stop the lines after it from being read.
  EXPECT_EQ(Log::lines(), expected);
}

TEST(MaterialFile, SceneRenderersLoadMaterialsByNameAndUnknownOnesFailTheLoad) {
  registerOnce();
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "materials");
  // A material named ember_glow is looked up as materials/ember_glow.mat below the world's folder.
  // The temporary stream closes the file before the scene is loaded.
  std::ofstream(dir.path() / "materials" / "ember_glow.mat") << "color = 0 0 0\nemissive = 0 0.8 0\n";
  World world(WorldConfig{dir.str()});
  auto renderer = render::install(world, RenderConfig{64, 48, true});
  ASSERT_TRUE(renderer);
  const char* scene = R"(
object "Cam"
  position 0 0 -4
  component Camera
  end
end
object "Coal"
  component MeshRenderer
    mesh = "sphere"
    materials = ["ember_glow"]
  end
end
)";
  ASSERT_TRUE(world.loadSceneFromText("Yard", scene, "Yard.scene")) << world.lastLoadError();
  world.frame(1.f / 60);
  // The centre of the 64 x 48 picture, where the sphere at the origin is seen. Its base colour is
  // black, so the green must come from emissive.
  Color c = renderer->capture().pixel(32, 24);
  EXPECT_NEAR(c.g, 0.8f, 0.05f) << "its own glow, no matter the light";
  EXPECT_LT(c.r, 0.05f);
  std::string bad = scene;
  // Both names are 10 characters long, and the rest of the scene text stays valid; the missing
  // material is the only reason to fail.
  bad.replace(bad.find("ember_glow"), 10, "ember_gone");
  EXPECT_FALSE(world.loadSceneFromText("Yard2", bad, "Yard2.scene"));
  EXPECT_NE(world.lastLoadError().find("ember_gone"), std::string::npos) << world.lastLoadError();
  EXPECT_EQ(world.activeSceneName(), "Yard") << "the previous scene stays";
}

}  // namespace
