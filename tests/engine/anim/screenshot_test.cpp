// The hero's figure on real GLES (offscreen): idle, punch, kick and flight poses, and
// the line-up of every body. The pictures are written to build/anim_shots/ to be looked
// at; the checks here are what any of them must show.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim/anim.h"
#include "engine/anim/animator.h"
#include "engine/anim/figure.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render.h"

using namespace engine;
using namespace engine::anim;

namespace {

// The pixel thresholds in the pose test are fractions of this area of 230400 pixels, so they scale
// if the size changes.
constexpr int kW = 480, kH = 480;
// Both the camera's background and the colour figurePixels() leaves out, so the two cannot drift
// apart.
const Color kSky{0.55f, 0.7f, 0.85f, 1};

void registerOnce() {
  // The type registry is global and outlives each test, while SetUp runs once per test, so later
  // calls must do nothing.
  static bool done = false;
  if (done) return;
  render::registerTypes(TypeRegistry::global());
  anim::registerTypes(TypeRegistry::global());
  done = true;
}

// Pixels that are neither the sky nor the grey ground.
int figurePixels(const Image& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Color c = img.pixel(x, y);
      bool sky = std::abs(c.r - kSky.r) < 0.06f && std::abs(c.g - kSky.g) < 0.06f && std::abs(c.b - kSky.b) < 0.06f;
      // Looks for equal channels and ignores brightness, so ground in light or shade is left out
      // alike. Grey parts of a figure go uncounted too, which makes the result a lower estimate.
      bool ground = std::abs(c.r - c.g) < 0.04f && std::abs(c.g - c.b) < 0.04f;
      n += !sky && !ground;
    }
  return n;
}

// Walks the size of the first image, so the second must be at least as large.
int differingPixels(const Image& a, const Image& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      Color p = a.pixel(x, y), q = b.pixel(x, y);
      // Adds the change over three channels: 0.04 in each makes 0.12 and is ignored, 0.06 in each
      // makes 0.18 and counts.
      n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.15f;
    }
  return n;
}

template <class T>
AssetRef<T> load(const std::string& name) {
  std::string error;
  // The library returns a general asset, so the cast also gives null when the name loads as
  // another type. The caller then gets an empty reference along with the recorded failure.
  auto a = std::dynamic_pointer_cast<T>(AssetLibrary::global().load(T::kAssetType, name, error));
  EXPECT_TRUE(a) << error;
  return AssetRef<T>{a};
}

class HeroShots : public testing::Test {
 protected:
  void SetUp() override {
    registerOnce();
    Log::clear();
    AssetLibrary::global().clearCache();
    anim::install(world);
    RenderConfig config{kW, kH, true};
    // Lets runTo() step through hundreds of frames without drawing each; pictures are taken
    // through capture() when a test wants one.
    config.renderEveryFrame = false;
    renderer = render::install(world, config);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the renderer
    // without checking it.
    ASSERT_TRUE(renderer) << "no offscreen GLES 3 context";
    std::filesystem::create_directories(dir);

    GameObject* cam = world.createObject("Camera");
    camera = cam->addComponent<Camera>();
    camera->background = kSky;
    camera->fieldOfView = 40;
    GameObject* sun = world.createObject("Sun");
    sun->transform().setEulerAngles({50, -30, 0});
    sun->addComponent<Light>();
    GameObject* ground = world.createObject("Ground");
    auto* g = ground->addComponent<MeshRenderer>();
    g->mesh = "plane";
    // Must stay a neutral grey, because figurePixels() tells the ground from the hero by its equal
    // channels.
    g->color = {0.5f, 0.5f, 0.5f, 1};
    ground->transform().setLocalScale({6, 1, 6});
  }

  void lookAt(Vec3 eye, Vec3 target) {
    // The position goes first, as the direction to the target depends on where the camera stands.
    camera->transform().setPosition(eye);
    camera->transform().lookAt(target);
  }

  Animator* hero() {
    GameObject* o = world.createObject("Hero");
    // Turned mostly across the view, so that a punch or kick reaches sideways in the picture and
    // not straight at the camera.
    o->transform().setEulerAngles({0, 70, 0});
    GameObject* body = world.createObject("simplebody", o);
    // The figure sits on a child object and the animator on its parent; both are given the same
    // avatar so that poses and body parts share one set of joints.
    body->addComponent<Figure>()->avatar = load<Avatar>("simplebody");
    auto* a = o->addComponent<Animator>();
    a->controller = load<AnimatorController>("hero");
    a->avatar = load<Avatar>("simplebody");
    // Keeps clips with motion from carrying the hero out of the fixed camera's view.
    a->applyRootMotion = false;
    return a;
  }

  // Frames of 1/60 s until the animator is in `state` at normalised time `at` or later.
  bool runTo(Animator& a, const char* state, float at) {
    for (int i = 0; i < 600; ++i) {
      // Checked before stepping, so a state already far enough along returns at once. Fades are
      // refused because the pose would be a mix of two states.
      if (a.isState(state) && !a.inTransition() && a.normalizedTime() >= at) return true;
      world.frame(1.f / 60);
    }
    return false;
  }

  Image shot(const std::string& name) {
    Image img = renderer->capture();
    writePng(dir + "/" + name + ".png", img);
    return img;
  }

  // Declared before the renderer, so it is destroyed after it.
  World world;
  std::unique_ptr<Renderer> renderer;
  Camera* camera = nullptr;
  const std::string dir = IRONHOLD_ANIM_SHOTS;
};

TEST_F(HeroShots, IdlePunchKickAndFlightAreDistinctPoses) {
  Animator* a = hero();
  lookAt({0.6f, 1.3f, 4.4f}, {0, 0.95f, 0});
  world.frame(1.f / 60);
  ASSERT_TRUE(runTo(*a, "Idle", 0.2f));
  Image idle = shot("hero_idle");

  a->setInteger("Punch", 1);
  ASSERT_TRUE(runTo(*a, "Straight Punch", 0.4f));
  Image punch = shot("hero_punch");
  // An int keeps its value, so without this reset the punch could be chosen again and the wait for
  // "Idle" might not end.
  a->setInteger("Punch", 0);
  ASSERT_TRUE(runTo(*a, "Idle", 0.1f));

  a->setInteger("Kick", 1);
  ASSERT_TRUE(runTo(*a, "KB_p_MidKickStraight_R", 0.48f));
  Image kick = shot("hero_kick");
  a->setInteger("Kick", 0);
  ASSERT_TRUE(runTo(*a, "Idle", 0.1f));

  a->setBool("Fly", true);
  a->setFloat("V", 1);
  // Lifts the hero clear of the ground for the flight pose; the camera's target goes up with him
  // to keep him framed.
  a->object().transform().setPosition({0, 0.3f, 0});
  lookAt({0.6f, 1.5f, 4.4f}, {0, 1.2f, 0});
  ASSERT_TRUE(runTo(*a, "Fly", 0.5f));
  Image fly = shot("hero_fly");

  const Image* all[] = {&idle, &punch, &kick, &fly};
  Image strip;  // the four side by side, for a look at a glance
  strip.width = kW * 4;
  strip.height = kH;
  strip.rgba.resize(size_t(strip.width) * kH * 4);
  // Copies row by row, four bytes a pixel. Row 3 of picture 2 starts at pixel 3 * 1920 + 2 * 480 =
  // 6720 of the strip, which is byte 26880.
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < kH; ++y)
      std::copy_n(&all[i]->rgba[size_t(y) * kW * 4], kW * 4, &strip.rgba[(size_t(y) * strip.width + size_t(i) * kW) * 4]);
  writePng(dir + "/hero_poses.png", strip);
  // At least 3840 of the 230400 pixels must belong to the hero, so an empty picture fails.
  for (const Image* img : all) EXPECT_GT(figurePixels(*img), kW * kH / 60) << "the hero is in the picture";
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_GT(differingPixels(*all[i], *all[j]), kW * kH / 150) << i << " vs " << j;
}

// Every state of the hero's base layer, a little before the middle of its clip, on one
// contact sheet (hero_states.png), to see that each looks like what it names.
TEST_F(HeroShots, EveryHeroStateHasItsOwnPose) {
  Animator* a = hero();
  const auto& states = a->controller->layers[0].states;
  const int cols = 7, cell = 160;
  // Rounds up so that a part-filled last row gets its space: 23 states give 29 / 7 = 4 rows.
  const int rows = int(states.size() + cols - 1) / cols;
  // Each capture must be exactly one cell in size, since the copy below reads cell by cell pixels
  // from it.
  renderer->resizeOffscreen(cell, cell);
  Image sheet;
  sheet.width = cols * cell;
  sheet.height = rows * cell;
  sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 255);
  Image rest;
  for (size_t i = 0; i < states.size(); ++i) {
    const std::string& name = states[i].name;
    bool flying = states[i].tag == "Fly";
    a->object().transform().setPosition({0, flying ? 0.5f : 0, 0});
    a->setFloat("V", flying ? 1.f : 0.f);
    a->setFloat("Speed", name == "Movement" ? 1.f : 0.f);
    lookAt({0.6f, 1.4f + (flying ? 0.5f : 0), 4.6f}, {0, 0.9f + (flying ? 0.5f : 0), 0});
    // Jumps straight into the state without needing a transition. The parameters are set
    // beforehand because the pose of a blend state depends on them.
    ASSERT_TRUE(a->play(name, 0.45f));
    // Zero time here and in the frame below brings the pose up to date without moving on from
    // 0.45.
    a->step(0);
    world.frame(0);
    Image img = renderer->capture();
    // State 9 goes to column 2 of row 1, so its corner is at x 320, y 160 on the sheet.
    for (int y = 0; y < cell; ++y)
      std::copy_n(&img.rgba[size_t(y) * cell * 4], cell * 4,
                  &sheet.rgba[((size_t(i) / cols * cell + size_t(y)) * sheet.width + i % cols * cell) * 4]);
    // The stance is known only once the loop reaches "Idle", so states listed before it are drawn
    // but not compared. "Recover" is allowed to look like it.
    if (name == "Idle") {
      rest = img;
    } else if (name != "Recover" && !rest.rgba.empty()) {
      EXPECT_GT(differingPixels(img, rest), cell * cell / 200) << name << " looks like the stance";
    }
  }
  writePng(dir + "/hero_states.png", sheet);
}

TEST_F(HeroShots, LineUpOfEveryBody) {
  const char* bodies[] = {"simplebody", "bigbrute", "bigprowler", "bigstinger", "bigbrute123",
                          "guard", "officer", "brawler", "fighter", "fighter_rival", "civilian", "civilian_woman", "civilian_child"};
  float x = 0;
  for (const char* b : bodies) {
    auto avatar = load<Avatar>(b);
    ASSERT_TRUE(avatar) << b;
    GameObject* o = world.createObject(b);
    o->transform().setPosition({x, 0, 0});
    o->transform().setEulerAngles({0, 20, 0});
    auto* f = o->addComponent<Figure>();
    f->avatar = avatar;
    // Builds the body at once, so that a figure that cannot be built fails under its own name and
    // not as a gap in the picture.
    ASSERT_TRUE(f->build());
    x += 1.4f;
  }
  // After 13 bodies x is 18.2, one spacing past the last at 16.8. Half of it less 0.7 gives 8.4,
  // the middle of the row.
  lookAt({x * 0.5f - 0.7f, 2.2f, 9.8f}, {x * 0.5f - 0.7f, 1.3f, 0});
  renderer->resizeOffscreen(1280, 520);
  world.frame(1.f / 60);
  Image img = shot("lineup");
  EXPECT_GT(figurePixels(img), img.width * img.height / 30);
}

}  // namespace
