// Graphics quality settings: presets, explicit overrides, bad values, and the renderer
// taking them up at run time.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

// One row of the table: the settings to apply, the kind of device, and the numbers that must come
// out.
struct QualityCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> values;
  bool weakDevice;
  const char* preset;
  int shadowMapSize;
  float shadowDistance;
  float resolutionScale;
  int frameCap;
  const char* logged;  // a part of the one message, or "" for none
};

// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const QualityCase& c, std::ostream* out) { *out << c.name; }

class QualityTest : public testing::TestWithParam<QualityCase> {};

TEST_P(QualityTest, SettingsPickTheNumbers) {
  const QualityCase& c = GetParam();
  Log::clear();
  Settings s;
  // The third argument says where a value came from; a message about a bad value must repeat it,
  // as checked below.
  for (auto& [k, v] : c.values) s.set(k, v, "settings.ini:7");
  GraphicsQuality q = readGraphicsQuality(s, c.weakDevice);
  EXPECT_EQ(q.preset, c.preset);
  EXPECT_EQ(q.shadowMapSize, c.shadowMapSize);
  EXPECT_FLOAT_EQ(q.shadowDistance, c.shadowDistance);
  EXPECT_FLOAT_EQ(q.resolutionScale, c.resolutionScale);
  EXPECT_EQ(q.frameCap, c.frameCap);
  // Wrapped in std::string because comparing two C strings with == would compare addresses.
  EXPECT_EQ(q.shadowSamples, std::string(c.preset) == "high" ? 4 : 1) << "soft shadow edges at high only";
  // True when the expected text is not empty, since an empty one starts with its terminator.
  if (*c.logged) {
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_NE(Log::lines()[0].find(c.logged), std::string::npos) << Log::lines()[0];
    EXPECT_NE(Log::lines()[0].find("settings.ini:7"), std::string::npos) << Log::lines()[0];
  } else {
    // The streamed line is evaluated only when the check fails, and then the log has at least one
    // line to show.
    EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
  }
}

// Explicit values override the preset one by one: a shadow map size of 0 still leaves the distance
// at 60. A bad value falls back to what would hold without it, so "ultra" on a weak device gives
// medium. The last argument turns the case name into the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Graphics, QualityTest,
    testing::Values(
        QualityCase{"default_strong", {}, false, "high", 2048, 60, 1, 60, ""},
        QualityCase{"default_weak", {}, true, "medium", 1024, 40, 1, 60, ""},
        QualityCase{"high_on_weak", {{"graphics.quality", "high"}}, true, "high", 2048, 60, 1, 60, ""},
        QualityCase{"medium", {{"graphics.quality", "medium"}}, false, "medium", 1024, 40, 1, 60, ""},
        QualityCase{"low_turns_shadows_off", {{"graphics.quality", "low"}}, false, "low", 0, 0, 1, 60, ""},
        QualityCase{"explicit_size_overrides",
                    {{"graphics.quality", "low"}, {"graphics.shadow_map_size", "512"}, {"graphics.shadow_distance", "25"}},
                    false, "low", 512, 25, 1, 60, ""},
        QualityCase{"explicit_zero_size", {{"graphics.shadow_map_size", "0"}}, false, "high", 0, 60, 1, 60, ""},
        QualityCase{"scale_and_cap", {{"graphics.resolution_scale", "0.75"}, {"graphics.frame_cap", "30"}}, false,
                    "high", 2048, 60, 0.75f, 30, ""},
        QualityCase{"unknown_preset", {{"graphics.quality", "ultra"}}, true, "medium", 1024, 40, 1, 60,
                    "'graphics.quality' expects high, medium or low, got 'ultra'"},
        QualityCase{"size_not_power_of_two", {{"graphics.shadow_map_size", "1000"}}, false, "high", 2048, 60, 1, 60,
                    "'graphics.shadow_map_size'"},
        QualityCase{"size_not_a_number", {{"graphics.shadow_map_size", "big"}}, false, "high", 2048, 60, 1, 60,
                    "expects a whole number"},
        QualityCase{"scale_too_small", {{"graphics.resolution_scale", "0.2"}}, false, "high", 2048, 60, 1, 60,
                    "'graphics.resolution_scale' expects 0.5 to 1"},
        QualityCase{"cap_other", {{"graphics.frame_cap", "45"}}, false, "high", 2048, 60, 1, 60,
                    "'graphics.frame_cap' expects 30 or 60"}),
    [](const testing::TestParamInfo<QualityCase>& i) { return std::string(i.param.name); });

// The renderer takes new settings between frames: shadows go off and come back, and a
// lower resolution still fills the whole picture.
TEST(RendererQuality, ApplySettingsChangesTheNextFrame) {
  static bool registered = false;
  if (!registered) render::registerTypes(TypeRegistry::global());
  registered = true;
  World world;
  auto renderer = render::install(world, RenderConfig{160, 120, true});
  ASSERT_TRUE(renderer) << "no offscreen GLES 3 context";
  GameObject* camObj = world.createObject("Cam");
  camObj->transform().setPosition({0, 10, 0});
  // Pitched by 90 degrees, the camera looks straight down at the plane from a height of 10.
  camObj->transform().setEulerAngles({90, 0, 0});
  Camera* cam = camObj->addComponent<Camera>();
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({60, 0, 0});
  // Full strength makes the gap between lit and shadowed ground as large as it can be.
  sun->addComponent<Light>()->shadowStrength = 1;
  auto prop = [&](const char* mesh, Vec3 pos) {
    GameObject* o = world.createObject(mesh);
    o->transform().setPosition(pos);
    o->addComponent<MeshRenderer>()->mesh = mesh;
  };
  prop("plane", {0, 0, 0});
  prop("cube", {0, 3, 0});
  // The sun is pitched by 60 degrees and the cube hangs at height 3, so its shadow lands 3 /
  // tan(60°), about 1.73, along z. The point at z = 1.7 lies in it, while the one at -1.7 is the
  // same distance from the middle but lit. A drop of more than 0.3 in red counts as a shadow.
  auto shadowed = [&]() {
    world.frame(1.f / 60);
    Image img = renderer->capture();
    Vec3 a = cam->worldToScreen({0, 0, 1.7f}), b = cam->worldToScreen({0, 0, -1.7f});
    EXPECT_EQ(img.width, 160);
    EXPECT_EQ(img.height, 120);
    return img.pixel(int(a.x), int(a.y)).r < img.pixel(int(b.x), int(b.y)).r - 0.3f;
  };
  Settings s;
  s.set("graphics.quality", "medium");
  // Settings are applied between frames; the frame run inside shadowed() is the first to use them.
  renderer->applySettings(s);
  EXPECT_EQ(renderer->config().shadowMapSize, 1024);
  EXPECT_TRUE(shadowed());
  s.set("graphics.quality", "low");
  // Low sets the shadow map size to 0, which turns shadows off.
  renderer->applySettings(s);
  EXPECT_FALSE(shadowed());
  s.set("graphics.quality", "high");
  // At half scale the capture must still be 160 x 120, which shadowed() checks on each call.
  s.set("graphics.resolution_scale", "0.5");
  renderer->applySettings(s);
  EXPECT_TRUE(shadowed());
}

}  // namespace
