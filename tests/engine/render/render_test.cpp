// The renderer on real GLES (Mesa, offscreen through EGL): what a player would see.
#include <gtest/gtest.h>

#include <cmath>

// The renderer's library holds stb_image's implementation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow=local"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/components.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/render.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace engine {
// Lets failure messages show a colour as three numbers. Alpha is left out, as the colour checks in
// these tests ignore it.
std::ostream& operator<<(std::ostream& o, const Color& c) {
  return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
}  // namespace engine

namespace {

// Small enough to compare whole pictures quickly. Tests that name pixels directly, such as (2, 2)
// or (15, 15), count on this size, and the centre is pixel (80, 60).
constexpr int kW = 160, kH = 120;
// Every test camera clears to kSky, so a pixel near it means nothing was drawn there. Its red and
// blue are both 0.2, under the 0.3 that the red and blue checks ask for, so background can't pass
// for a prop.
const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kSky{0.2f, 0.6f, 0.2f, 1};

// The type registry is shared by the whole process while the fixture is built anew for each test,
// so the flag keeps registration to a single run.
void registerOnce() {
  static bool done = false;
  if (!done) render::registerTypes(TypeRegistry::global());
  done = true;
}

// Compares channel by channel and ignores alpha. The default tolerance of 0.08 is about 20 steps
// of an 8-bit channel.
bool near(Color a, Color b, float tol = 0.08f) {
  return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
// Red dominates: lit red, whatever the shading.
bool reddish(Color c) { return c.r > 0.3f && c.r > c.g * 2 + 0.05f && c.r > c.b * 2 + 0.05f; }

// Gives each test its own world and offscreen renderer, with helpers to place cameras and props
// and read back the picture. The mesh library and type registry are global and outlive the
// fixture, so meshes that tests add there carry names of their own.
class RenderTest : public testing::Test {
 protected:
  // The log is emptied first because some tests count its lines exactly. A failed ASSERT here
  // makes gtest skip the test body, so the tests may use renderer without checking it.
  void SetUp() override {
    registerOnce();
    Log::clear();
    renderer = render::install(world, RenderConfig{kW, kH, true});
    ASSERT_TRUE(renderer) << "no offscreen GLES 3 context";
  }

  // Angles are in degrees. With no rotation the camera looks along +z, which is why most tests put
  // it at a negative z and the props near the origin.
  Camera* camera(const std::string& name, Vec3 pos, Vec3 euler = {0, 0, 0}, float depth = 0) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(pos);
    o->transform().setEulerAngles(euler);
    auto* c = o->addComponent<Camera>();
    c->depth = depth;
    c->background = kSky;
    return c;
  }
  // The mesh name also serves as the object's name. The mesh is looked up by name when drawn, so a
  // name nobody registered is accepted here.
  MeshRenderer* prop(const std::string& mesh, Vec3 pos, Color color, Vec3 scale = Vec3(1)) {
    GameObject* o = world.createObject(mesh);
    o->transform().setPosition(pos);
    o->transform().setLocalScale(scale);
    auto* r = o->addComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = color;
    return r;
  }
  // Advances the world by one step of 1/60 s and reads the picture back. Renderer statistics read
  // afterwards describe this frame, so tests call it again after each change to the scene.
  Image frame() {
    world.frame(1.f / 60);
    return renderer->capture();
  }
  Color centre(const Image& img) { return img.pixel(img.width / 2, img.height / 2); }

  // Declared before the renderer so that it is destroyed after it: members go in reverse order,
  // and the renderer was installed into this world.
  World world;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderTest, RedCubeInFrontOfTheCameraShowsRedAtTheCentre) {
  camera("Cam", {0, 0, -5});
  prop("cube", {0, 0, 0}, kRed);
  Image img = frame();
  EXPECT_TRUE(reddish(centre(img))) << centre(img);
  EXPECT_TRUE(near(img.pixel(2, 2), kSky)) << "corners show the camera's background";
}

// Each case: what the camera sees at the centre of the screen.
struct ViewCase {
  const char* name;
  // A "mirrored_" prefix is not part of the mesh's name: the test strips it and flips the prop
  // along z instead.
  const char* mesh;
  Vec3 cameraPos, cameraEuler;
  float farClip;
  // True expects red at the centre of the screen, false expects the bare background.
  bool seesProp;
};

// Test names carry the case's name already; print just that.
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class ViewTest : public RenderTest, public testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTest, CentrePixel) {
  const ViewCase& c = GetParam();
  camera("Cam", c.cameraPos, c.cameraEuler)->farClip = c.farClip;
  std::string mesh = c.mesh;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. The prefix is nine characters long, hence substr(9) below.
  bool mirrored = mesh.rfind("mirrored_", 0) == 0;
  // A scale of -1 along z turns the triangles' winding round, so the side that gets culled must
  // swap too. The two mirrored cases check this from either side of the quad.
  prop(mirrored ? mesh.substr(9) : mesh, {0, 0, 0}, kRed, mirrored ? Vec3(1, 1, -1) : Vec3(1));
  Color got = centre(frame());
  if (c.seesProp) EXPECT_TRUE(reddish(got)) << got;
  else EXPECT_TRUE(near(got, kSky)) << got;
}

// The cases come in pairs that differ in one thing, so a wrong sign or winding shows up as one of
// them failing. The cube 5 m ahead is seen with a far clip of 100 and lost with 3; the quad shows
// its front toward -z and is culled from +z; the plane shows only from above. The lambda makes
// each case's name part of the test's name, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Render, ViewTest,
    testing::Values(ViewCase{"far_clip_beyond_cube", "cube", {0, 0, -5}, {0, 0, 0}, 100, true},
                    ViewCase{"mirrored_quad_faces_the_other_way", "mirrored_quad", {0, 0, 3}, {0, 180, 0}, 100, true},
                    ViewCase{"mirrored_quad_front_is_culled", "mirrored_quad", {0, 0, -3}, {0, 0, 0}, 100, false},
                    ViewCase{"far_clip_before_cube", "cube", {0, 0, -5}, {0, 0, 0}, 3, false},
                    ViewCase{"camera_turned_away", "cube", {0, 0, -5}, {0, 180, 0}, 100, false},
                    ViewCase{"camera_behind_looking_back", "cube", {0, 0, 5}, {0, 180, 0}, 100, true},
                    ViewCase{"plane_from_above", "plane", {0, 5, 0}, {90, 0, 0}, 100, true},
                    ViewCase{"plane_from_below_is_culled", "plane", {0, -5, 0}, {-90, 0, 0}, 100, false},
                    ViewCase{"quad_faces_the_camera", "quad", {0, 0, -3}, {0, 0, 0}, 100, true},
                    ViewCase{"quad_back_is_culled", "quad", {0, 0, 3}, {0, 180, 0}, 100, false},
                    ViewCase{"sphere", "sphere", {0, 0, -4}, {0, 0, 0}, 100, true},
                    ViewCase{"capsule", "capsule", {0, 0, -4}, {0, 0, 0}, 100, true},
                    ViewCase{"cylinder", "cylinder", {0, 0, -4}, {0, 0, 0}, 100, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RenderTest, HigherDepthCameraTakesOverWhileActive) {
  camera("Play", {0, 0, -5});
  // Each camera faces its own cube, 20 m apart, so the colour at the centre tells which camera's
  // picture is on screen.
  Camera* follow = camera("Follow", {20, 0, -5}, {0, 0, 0}, 1);
  prop("cube", {0, 0, 0}, kRed);
  prop("cube", {20, 0, 0}, kBlue);
  auto blueish = [](Color c) { return c.b > 0.3f && c.b > c.r * 2 + 0.05f; };
  EXPECT_TRUE(blueish(centre(frame()))) << "the follow camera has the higher depth";
  // Switching off the whole object and, further down, only the camera component are separate
  // paths, and both must hand the screen back to the lower camera.
  follow->object().setActive(false);
  EXPECT_TRUE(reddish(centre(frame()))) << "inactive, it leaves the play camera showing";
  follow->object().setActive(true);
  EXPECT_TRUE(blueish(centre(frame())));
  follow->setEnabled(false);
  EXPECT_TRUE(reddish(centre(frame())));
}

// Draws one scene before and after losing the context and compares the pictures byte for byte.
// Nothing in the scene moves, so any difference comes from a resource rebuilt wrongly. The scene
// mixes built-in meshes, a mesh made in code, a light and a 2D texture to cover each kind.
TEST_F(RenderTest, ContextLossRebuildsEverythingAndDrawsTheSameImage) {
  camera("Cam", {0, 3, -6}, {25, 0, 0});
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({50, 30, 0});
  sun->addComponent<Light>();
  prop("plane", {0, -0.5f, 0}, {0.8f, 0.8f, 0.8f, 1});
  prop("sphere", {-1, 0.5f, 0}, kRed);
  MeshBuilder b;
  b.box({0, 0, 0}, {1, 0.4f, 2});
  MeshLibrary::global().add("slab", b.build());
  prop("slab", {1.2f, 0, 0}, kBlue);
  // Two by two RGBA texels: yellow and black, then black and yellow.
  const uint8_t checker[16] = {255, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 255};
  Draw2D& d = *world.service<Draw2D>();
  TextureId tex = d.createTexture(2, 2, checker, false);
  // Has to be queued between world.frame and drawFrame, and again after the loss, which is why
  // this test doesn't use frame().
  auto overlay = [&] { d.quad({10, 10}, {50, 50}, {0, 0}, {1, 1}, {1, 1, 1, 1}, tex); };

  world.frame(1.f / 60);
  overlay();
  renderer->drawFrame();
  Image before = renderer->capture();
  // Two draws have happened by now, yet the resources were built only once.
  ASSERT_EQ(renderer->buildCount(), 1u);
  renderer->forceContextLoss();
  world.frame(1.f / 60);
  overlay();
  renderer->drawFrame();
  Image after = renderer->capture();
  EXPECT_EQ(renderer->buildCount(), 2u);
  ASSERT_EQ(before.rgba.size(), after.rgba.size());
  // Compared inside EXPECT_TRUE so that a failure doesn't print the picture's 76,800 bytes.
  EXPECT_TRUE(before.rgba == after.rgba) << "the rebuilt resources draw the very same picture";
  // Pixel (15, 15) lies in the quad's first quarter, which shows the first, yellow texel.
  EXPECT_TRUE(near(after.pixel(15, 15), {1, 1, 0, 1}, 0.02f)) << "the overlay texture came back";
}

TEST_F(RenderTest, ScreenshotWritesAPngThatDecodes) {
  camera("Cam", {0, 0, -5});
  prop("cube", {0, 0, 0}, kRed);
  world.frame(1.f / 60);
  testing_support::TempDir dir;
  std::string path = dir.str() + "/shot.png";
  ASSERT_TRUE(renderer->screenshot(path));
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels gives RGBA whatever the file holds, so the pixel arithmetic below can
  // count on 4 bytes each.
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  // Rows are packed without padding: the centre is pixel 60 * 160 + 80 = 9680, at byte 38,720.
  const unsigned char* c = px + (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
  EXPECT_TRUE(reddish({c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, 1}));
  stbi_image_free(px);
  // A folder that doesn't exist must give false rather than a crash. The single log line expected
  // next also shows that the successful screenshot logged nothing.
  EXPECT_FALSE(renderer->screenshot(dir.str() + "/no/such/folder/shot.png"));
  EXPECT_EQ(Log::lines().size(), 1u);
}

TEST_F(RenderTest, HundredsOfPropsAreAFewDrawCalls) {
  camera("Cam", {0, 12, -30}, {20, 0, 0});
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({50, 30, 0});
  sun->addComponent<Light>();
  const char* meshes[] = {"cube", "sphere", "cylinder"};
  auto crate = Material::create("crate", {0.6f, 0.4f, 0.2f, 1});
  for (int i = 0; i < 300; ++i) {
    // A grid of 20 columns and 15 rows, 1.5 m apart, with 100 props of each mesh mixed together,
    // so draws can only be few if instances are grouped by mesh.
    auto* r = prop(meshes[i % 3], {float(i % 20) * 1.5f - 15, 0, float(i / 20) * 1.5f}, {1, 1, 1, 1});
    // Half the props share a material and every fifth has a colour of its own, some without any
    // material in the slot. Neither may split the groups.
    if (i % 2) r->materials.push_back(crate);
    if (i % 5 == 0) r->setMaterialColor(0, {float(i % 7) / 7, 0.5f, 0.5f, 1});
  }
  frame();
  // All 300 must be drawn, or the low count of draw calls would prove nothing.
  EXPECT_EQ(renderer->stats().meshInstances, 300);
  // Per pass, one draw for each level of detail in use: the cube has one, the sphere
  // and the cylinder four each.
  EXPECT_LE(renderer->stats().drawCalls, 2 * (1 + 4 + 4));
}

TEST_F(RenderTest, ARoundMeshAFewPixelsAcrossDrawsItsCoarseStandInAndLooksTheSame) {
  camera("Cam", {0, 0, -2});
  MeshRenderer* ball = prop("sphere", {0, 0, 0}, kRed);
  frame();
  const int nearTriangles = renderer->stats().triangles;
  // 12 m away the ball is about 9 pixels across.
  ball->transform().setPosition({-1.5f, 0, 10});
  frame();
  const int farTriangles = renderer->stats().triangles;
  // Less than a third of the close-up's triangles.
  EXPECT_LT(farTriangles * 3, nearTriangles) << "the coarse stand-in";

  // A bar 5 cm thick and 3 m tall, 7 m away: as tall as many pixels, as thick as one,
  // it draws the four-sided stand-in.
  MeshRenderer* bar = prop("cylinder", {0, 0, 5}, kRed, {0.05f, 1.5f, 0.05f});
  // Hidden so that the triangle count below belongs to the bar alone.
  ball->setEnabled(false);
  frame();
  const MeshLibrary& lib = MeshLibrary::global();
  EXPECT_EQ(renderer->stats().triangles, int(lib.mesh(lib.find("cylinder_speck")).triangleCount()));
  bar->setEnabled(false);
  ball->setEnabled(true);

  // Beside it the full sphere (the same mesh under a name with no stand-in): about as
  // many red pixels.
  MeshLibrary::global().add("sphere_full_detail", makeSphere());
  // The same 12 m away and as far right of the centre as the ball is left, so each half of the
  // picture holds one sphere.
  prop("sphere_full_detail", {1.5f, 0, 10}, kRed);
  Image img = frame();
  int left = 0, right = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (reddish(img.pixel(x, y))) ++(x < img.width / 2 ? left : right);
  // A disc 9 pixels across covers about 64 pixels. The floor keeps the comparison below from
  // passing on two empty halves.
  EXPECT_GT(right, 30);
  EXPECT_NEAR(double(left), double(right), 0.2 * right);
}

TEST_F(RenderTest, AMeshMadeInCodeDrawsTheStandInItRegisteredWhenSmall) {
  MeshBuilder fine, rough;
  fine.sphere(Vec3(0), 0.5f, 32, 24);
  rough.box(Vec3(0), Vec3(0.8f));
  MeshLibrary& lib = MeshLibrary::global();
  const int detailed = lib.add("test_detailed_ball", fine.build());
  lib.setCoarse(detailed, lib.add("test_detailed_ball_box", rough.build()), 8);
  camera("Cam", {0, 0, -3});
  MeshRenderer* ball = prop("test_detailed_ball", {0, 0, 0}, kRed);
  frame();
  EXPECT_EQ(renderer->stats().triangles, int(lib.mesh(detailed).triangleCount()));
  // 40 m away its bounds are about 2 pixels across: the 12 triangles of the box.
  ball->transform().setPosition({0, 0, 37});
  frame();
  // Six faces of two triangles each.
  EXPECT_EQ(renderer->stats().triangles, 12);
}

TEST_F(RenderTest, PartsUnderAPixelAndDressingBeyondItsDrawDistanceAreLeftOut) {
  camera("Cam", {0, 0, -5});
  // At this picture size something 1 m across covers about 5 pixels at 20 m, so 2 cm is about a
  // tenth of a pixel. The 30 cm set below is about one and a half, enough to be drawn.
  MeshRenderer* speck = prop("sphere", {0, 0, 15}, kRed, Vec3(0.02f));
  MeshRenderer* bench = prop("cube", {1, 0, 5}, kBlue);
  bench->drawDistance = 8;
  frame();
  EXPECT_EQ(renderer->stats().meshInstances, 0) << "a 2 cm ball 20 m away; a bench 10 m away, drawn to 8 m";
  speck->transform().setLocalScale(Vec3(0.3f));
  bench->drawDistance = 12;
  frame();
  EXPECT_EQ(renderer->stats().meshInstances, 2);
}

TEST_F(RenderTest, MaterialSlotsColourTheirSubmeshes) {
  MeshBuilder b;
  b.box({-0.5f, 0, 0}, {1, 1, 1});
  // Boxes added after this call belong to the second submesh, which takes its colour from material
  // slot 1. The first box spans x from -1 to 0, the second from 0 to 1.
  b.nextSubmesh();
  b.box({0.5f, 0, 0}, {1, 1, 1});
  MeshLibrary::global().add("two_part", b.build());
  camera("Cam", {0, 0, -4});
  MeshRenderer* r = prop("two_part", {0, 0, 0}, {1, 1, 1, 1});
  r->materials = {Material::create("a", {0, 1, 0, 1}), Material::create("b", {1, 1, 1, 1})};
  // Overrides the colour for this renderer only. The slot's material is white, so blue on screen
  // can only come from the override.
  r->setMaterialColor(1, kBlue);
  Image img = frame();
  // Twenty pixels either side of the centre is well inside each box, away from the seam at x = 0.
  Color left = img.pixel(kW / 2 - 20, kH / 2), right = img.pixel(kW / 2 + 20, kH / 2);
  EXPECT_TRUE(left.g > 0.3f && left.r < 0.1f && left.b < 0.1f) << left;
  EXPECT_TRUE(right.b > 0.3f && right.r < 0.1f && right.g < 0.1f) << right;
  EXPECT_TRUE(near(r->materialColor(1), kBlue, 1e-4f));
  EXPECT_TRUE(near(r->materials[1]->color, {1, 1, 1, 1}, 1e-4f)) << "the shared material is untouched";
}

TEST_F(RenderTest, SunShadowDarkensTheGroundBehindACube) {
  Camera* cam = camera("Cam", {0, 10, 0}, {90, 0, 0});  // looking straight down
  GameObject* sun = world.createObject("Sun");
  sun->transform().setEulerAngles({60, 0, 0});  // down and toward +z
  Light* light = sun->addComponent<Light>();
  light->shadowStrength = 1;
  prop("plane", {0, 0, 0}, {1, 1, 1, 1});
  prop("cube", {0, 3, 0}, {1, 1, 1, 1});
  // Finds the pixel showing a world point, so the test needn't know the camera's field of view.
  auto at = [&](const Image& img, Vec3 p) {
    Vec3 s = cam->worldToScreen(p);
    return img.pixel(int(s.x), int(s.y));
  };
  // At 60 degrees the light moves 0.5 forward for each 0.87 down, so the shadow of a cube 3 m up
  // falls around z = 3 * 0.5 / 0.87, about 1.7. The mirrored point is the same distance from the
  // camera but lit.
  const Vec3 inShadow{0, 0, 1.7f}, inSun{0, 0, -1.7f};
  Image img = frame();
  EXPECT_LT(at(img, inShadow).r, at(img, inSun).r - 0.3f) << at(img, inShadow) << " vs " << at(img, inSun);
  light->shadows = false;
  img = frame();
  EXPECT_TRUE(near(at(img, inShadow), at(img, inSun), 0.02f)) << "no shadows when the light casts none";
}

TEST_F(RenderTest, FogFadesFarSurfacesIntoItsColour) {
  camera("Cam", {0, 0, -5})->farClip = 1000;
  // The near face is 185 m from the camera: past the fog's end at 100, so it must be wholly the
  // fog's colour, and inside the far clip of 1000, so it isn't cut away. Turning the fog off then
  // shows the cube was there all along.
  prop("cube", {0, 0, 200}, kRed, Vec3(40));
  GameObject* f = world.createObject("Fog");
  auto* fog = f->addComponent<Fog>();
  fog->color = {0.9f, 0.9f, 0.9f, 1};
  fog->start = 10;
  fog->end = 100;
  EXPECT_TRUE(near(centre(frame()), fog->color, 0.02f));
  fog->setEnabled(false);
  EXPECT_TRUE(reddish(centre(frame())));
}

TEST_F(RenderTest, UnknownMeshIsReportedOnceAndDrawsNothing) {
  camera("Cam", {0, 0, -5});
  prop("no_such_mesh", {0, 0, 0}, kRed);
  // Drawn twice on purpose: a report on every frame would leave two lines in the log.
  frame();
  Color c = centre(frame());
  EXPECT_TRUE(near(c, kSky)) << c;
  EXPECT_EQ(Log::lines().size(), 1u);
  EXPECT_NE(Log::lines()[0].find("unknown mesh 'no_such_mesh'"), std::string::npos) << Log::lines()[0];
}

TEST_F(RenderTest, ScreenPointsRoundTripThroughTheCamera) {
  Camera* cam = camera("Cam", {1, 2, -5}, {10, 20, 0});
  // A point straight ahead must land on the middle of the screen, with its distance ahead, 7 m, as
  // the screen point's z.
  Vec3 ahead = cam->transform().position() + cam->transform().forward() * 7.f;
  Vec3 s = cam->worldToScreen(ahead);
  EXPECT_NEAR(s.x, kW / 2.f, 1e-2);
  EXPECT_NEAR(s.y, kH / 2.f, 1e-2);
  EXPECT_NEAR(s.z, 7, 1e-3);
  // A point off the axis, so that x, y and depth all have to survive the trip there and back.
  Vec3 p{3, 1, 4};
  Vec3 back = cam->screenToWorld(cam->worldToScreen(p));
  EXPECT_NEAR(glm::distance(back, p), 0, 1e-3);
  // Up on screen is smaller y: a point above the centre line.
  EXPECT_LT(cam->worldToScreen(ahead + cam->transform().up()).y, s.y);
}

}  // namespace
