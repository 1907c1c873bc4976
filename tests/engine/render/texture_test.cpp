// Textured materials and the sky, on real GLES (Mesa, offscreen): the pictures a player
// would see, and the texture files the build paints.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

void registerOnce() {
  static bool done = false;
  if (!done) render::registerTypes(TypeRegistry::global());
  done = true;
}

// Four 8-pixel quadrants: red, green / blue, white (rows from the top). Big enough that
// filtering blurs only the seams between them.
std::shared_ptr<Texture> checker() {
  std::vector<uint8_t> px;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int q = (y < 8 ? 0 : 2) + (x < 8 ? 0 : 1);
      const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      px.insert(px.end(), {colours[q][0], colours[q][1], colours[q][2], 255});
    }
  return Texture::create("checker", 16, 16, std::move(px));
}

enum class Hue { Red, Green, Blue, White, Other };
Hue hue(Color c) {
  if (c.r > 0.6f && c.g > 0.6f && c.b > 0.6f) return Hue::White;
  if (c.r > 0.5f && c.g < 0.2f && c.b < 0.2f) return Hue::Red;
  if (c.g > 0.5f && c.r < 0.2f && c.b < 0.2f) return Hue::Green;
  if (c.b > 0.5f && c.r < 0.2f && c.g < 0.2f) return Hue::Blue;
  return Hue::Other;
}

class TextureTest : public testing::Test {
 protected:
  void SetUp() override {
    registerOnce();
    Log::clear();
    renderer = render::install(world, RenderConfig{160, 120, true});
    ASSERT_TRUE(renderer) << "no offscreen GLES 3 context";
    GameObject* cam = world.createObject("Cam");
    cam->transform().setPosition({0, 0, -2});
    camera = cam->addComponent<Camera>();
    camera->background = {0, 0, 0, 1};
  }
  // A quad facing the camera, filling the middle of the screen, unlit so the picture
  // shows the texture's own colours.
  MeshRenderer* panel(std::shared_ptr<Texture> tex, bool meshUv, Vec2 tiling, bool clamp, Vec3 scale = Vec3(1)) {
    GameObject* o = world.createObject("Panel");
    o->transform().setLocalScale(scale);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = "quad";
    auto m = Material::create("panel", {1, 1, 1, 1});
    m->unlit = true;
    m->texture.ptr = std::move(tex);
    m->meshUv = meshUv;
    m->tiling = tiling;
    m->clamp = clamp;
    r->materials = {m};
    return r;
  }
  Image frame() {
    world.frame(1.f / 60);
    return renderer->capture();
  }
  // Where a fraction of the screen's width and height lands on the picture.
  Hue at(const Image& img, float fx, float fy) {
    return hue(img.pixel(int(float(img.width) * fx), int(float(img.height) * fy)));
  }

  World world;
  std::unique_ptr<Renderer> renderer;
  Camera* camera = nullptr;
};

TEST_F(TextureTest, MeshCoordinatesMapTheWholePictureAndTilingRepeatsIt) {
  // At 1.2 m the 1 m quad spans x 0.23..0.77 and y 0.14..0.86 of the screen.
  camera->transform().setPosition({0, 0, -1.2f});
  auto r = panel(checker(), true, {1, 1}, true);
  Image once = frame();
  const Hue leftTop = at(once, 0.365f, 0.32f), rightTop = at(once, 0.635f, 0.32f);
  const Hue leftBottom = at(once, 0.365f, 0.68f), rightBottom = at(once, 0.635f, 0.68f);
  EXPECT_NE(leftTop, rightTop);
  EXPECT_NE(leftTop, leftBottom);
  EXPECT_NE(rightTop, rightBottom);
  for (Hue h : {leftTop, rightTop, leftBottom, rightBottom}) EXPECT_NE(h, Hue::Other);

  // Twice the tiling: the picture twice across, so the quad's first quarter shows what
  // its left half showed before, and so does the third.
  r->materials[0]->tiling = {2, 2};
  r->materials[0]->clamp = false;
  Image twice = frame();
  EXPECT_EQ(at(twice, 0.297f, 0.23f), leftTop);
  EXPECT_EQ(at(twice, 0.567f, 0.23f), leftTop) << "a repeat, not a stretch";
  EXPECT_EQ(at(twice, 0.43f, 0.23f), rightTop);
}

TEST_F(TextureTest, BoxProjectionKeepsTheScaleInMetresWhateverTheObjectsSize) {
  // A quad stretched to 4 m × 1 m with 1 repeat per metre shows four repeats across;
  // seen from farther back so the whole width is on screen.
  camera->transform().setPosition({0, 0, -4});
  panel(checker(), false, {1, 1}, false, Vec3(4, 1, 1));
  Image img = frame();
  // Along one row the colours change every half metre: count the changes.
  int changes = 0;
  Hue last = Hue::Other;
  const int y = int(float(img.height) * 0.45f);
  for (int x = 0; x < img.width; ++x) {
    Hue h = hue(img.pixel(x, y));
    if (h == Hue::Other) continue;
    if (last != Hue::Other && h != last) ++changes;
    last = h;
  }
  EXPECT_GE(changes, 6) << "eight half-metre stripes across 4 m";
  EXPECT_LE(changes, 8);
}

TEST_F(TextureTest, AMaterialWithoutATextureLooksAsBeforeAndATexturedOneSurvivesContextLoss) {
  auto plain = panel(nullptr, true, {1, 1}, false);
  plain->materials[0]->color = {0.2f, 0.4f, 0.6f, 1};
  Color c = frame().pixel(80, 60);
  EXPECT_NEAR(c.r, 0.2f, 0.02f);
  EXPECT_NEAR(c.g, 0.4f, 0.02f);
  EXPECT_NEAR(c.b, 0.6f, 0.02f);

  plain->materials[0]->texture.ptr = checker();
  plain->materials[0]->color = {1, 1, 1, 1};
  Image before = frame();
  EXPECT_GT(renderer->textureBytes(), 0u);
  renderer->forceContextLoss();
  Image after = frame();
  EXPECT_EQ(before.rgba, after.rgba) << "the texture was uploaded again from its CPU copy";
}

TEST_F(TextureTest, ATextureFromAFileLetsItsPixelsGoOnceUploadedAndReadsThemAgainAfterContextLoss) {
  testing_support::TempDir dir;
  const std::string path = dir.str() + "/checker.png";
  auto source = checker();
  Image pic{source->width, source->height, source->rgba};
  ASSERT_TRUE(writePng(path, pic));
  std::string bytes, error;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  auto tex = Texture::decode("checker_file", bytes, error);
  ASSERT_TRUE(tex) << error;
  tex->file = path;

  camera->transform().setPosition({0, 0, -1.2f});
  panel(tex, true, {1, 1}, true);
  Image before = frame();
  EXPECT_TRUE(tex->rgba.empty()) << "the GPU copy holds the pixels";
  EXPECT_NE(at(before, 0.365f, 0.32f), at(before, 0.635f, 0.32f)) << "textured";
  renderer->forceContextLoss();
  Image after = frame();
  EXPECT_EQ(before.rgba, after.rgba) << "read from the file again";

  // The file replaced by a picture of another size: one line naming it, the surface
  // drawn plain (white), nothing else lost.
  Image small{8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)};
  ASSERT_TRUE(writePng(path, small));
  renderer->forceContextLoss();
  Image plain = frame();
  EXPECT_TRUE(Log::contains("Texture 'checker_file': " + path + " changed size; drawn without it"));
  EXPECT_EQ(at(plain, 0.365f, 0.32f), Hue::White);
  EXPECT_EQ(at(plain, 0.635f, 0.68f), Hue::White);
}

TEST_F(TextureTest, SkyShowsItsGradientAboveAndTheFogsColourAtTheHorizon) {
  camera->transform().setPosition({0, 1, 0});
  GameObject* heaven = world.createObject("Sky");
  auto* sky = heaven->addComponent<Sky>();
  sky->zenith = {0, 0, 1, 1};
  sky->hills = 0;
  sky->skyline = 0;
  sky->sunGlow = 0;
  auto* fog = heaven->addComponent<Fog>();
  fog->color = {1, 0, 0, 1};
  camera->transform().setEulerAngles({-60, 0, 0});  // looking up
  Color up = frame().pixel(80, 60);
  EXPECT_GT(up.b, 0.6f) << up.b;
  EXPECT_LT(up.r, 0.4f);
  camera->transform().setEulerAngles({0, 0, 0});  // the horizon across the middle
  Color level = frame().pixel(80, 60);
  EXPECT_GT(level.r, 0.8f) << "the horizon is the fog's colour";
  EXPECT_LT(level.b, 0.2f);

  // Anything drawn stays in front of the sky.
  panel(checker(), true, {1, 1}, true)->transform().setPosition({0, 1, 2});
  EXPECT_NE(hue(frame().pixel(60, 40)), Hue::Other);
}

TEST(TextureFile, MaterialsNameTexturesAndBadOnesAreReported) {
  registerOnce();
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "textures");
  std::ofstream(dir.path() / "textures" / "broken.png") << "not a png";
  World world(WorldConfig{dir.str()});
  Log::clear();
  auto m = Material::parse("wall", R"(texture = brick
tiling = 0.5 0.25
uv = mesh
wrap = clamp
texture = broken
texture = nothing_here
tiling = -1
uv = sideways
wrap = mirror
)",
                           "materials/wall.mat");
  ASSERT_TRUE(m->texture) << "the painted brick from the build folder; " << testing::PrintToString(Log::lines());
  EXPECT_EQ(m->texture->width, 512);
  EXPECT_FLOAT_EQ(m->tiling.x, 0.5f);
  EXPECT_FLOAT_EQ(m->tiling.y, 0.25f);
  EXPECT_TRUE(m->meshUv);
  EXPECT_TRUE(m->clamp);
  const auto& lines = Log::lines();
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("materials/wall.mat:5: material 'wall' field 'texture': ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("broken.png: not a picture"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(":6: material 'wall' field 'texture': no texture 'nothing_here'"), std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[2], "materials/wall.mat:7: material 'wall' field 'tiling': bad value '-1'");
  EXPECT_EQ(lines[3], "materials/wall.mat:8: material 'wall' field 'uv': bad value 'sideways'");
  EXPECT_EQ(lines[4], "materials/wall.mat:9: material 'wall' field 'wrap': bad value 'mirror'");
}

// The painted textures are the build's: the generator run again writes the same bytes,
// and every content material names one that exists and stays within the memory budget.
TEST(TextureFile, GeneratorIsDeterministicAndContentMaterialsFitTheBudget) {
  testing_support::TempDir dir;
  ASSERT_EQ(std::system((std::string(TEXTURE_GEN) + " " + dir.str()).c_str()), 0);
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    ++count;
    EXPECT_EQ(read(e.path()), read(std::filesystem::path(IRONHOLD_GENERATED_DIR) / "textures" / e.path().filename()))
        << e.path().filename();
  }
  EXPECT_GE(count, 11);

  registerOnce();
  World world(WorldConfig{IRONHOLD_SOURCE_CONTENT});
  Log::clear();
  size_t bytes = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(IRONHOLD_SOURCE_CONTENT) + "/materials")) {
    auto m = AssetLibrary::global().get<Material>(e.path().stem().string());
    ASSERT_TRUE(m) << e.path();
    if (m->texture) bytes += m->texture->gpuBytes();
  }
  EXPECT_TRUE(Log::lines().empty()) << testing::PrintToString(Log::lines());
  EXPECT_LE(bytes, size_t(32) << 20);
}

}  // namespace
