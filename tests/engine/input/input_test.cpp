// Named axes and buttons: smoothing, edges, virtual overrides, pointers, the map file.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/input/input.h"

using namespace engine;

namespace {

// A tenth of a second keeps the easing steps easy to follow: sensitivity 3 moves an axis 0.3 per
// frame, and gravity 10 could move it a full 1.0.
constexpr float kDt = 0.1f;

// H, Loose and Heavy read the same two keys, so one press shows three settings side by side: snap
// left at its default, snap turned off, and a slow rise with a fast fall. Jump has two sources,
// which the edge tests rely on.
const char* kMap = R"(# test map
axis H sensitivity 3 gravity 3
keys H Left Right
axis Loose sensitivity 3 gravity 3 snap no
keys Loose Left Right
axis Heavy sensitivity 1 gravity 10
keys Heavy Left Right
axis Look dead 0.2
mouse Look x 0.1
stick Look rightx
axis Pitch
mouse Pitch y -0.1
button Jump Space pad:a
button Fire mouse:left
)";

// Each test gets its own Input with kMap loaded. The pattern is to inject raw input, call frame(),
// then read: keys, buttons, motion and pointers show only after beginFrame has taken them in,
// while a virtual axis shows at once.
class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by the whole program, so it is emptied before the map loads; tests that
    // expect no lines then cover the loading too.
    Log::clear();
    ASSERT_TRUE(in.loadMapText(kMap, "test.map"));
  }
  void frame(float dt = kDt) { in.beginFrame(dt); }
  Input in;
};

// The rows are one continuous sequence, not separate cases: each expected value builds on the one
// before, so inserting or reordering a row changes all that follow.
TEST_F(InputTest, AxisEasesTowardItsKeysAndFallsBack) {
  enum Key { None, Right, Left, Both };
  // The reversal row starts from H 1.0, Loose 1.0 and Heavy 0.1. H snaps to 0 and eases to -0.3,
  // Loose only glides down to 0.7, and Heavy snaps and reaches -0.1. Falling back stops at 0:
  // Loose goes from 0.1 to 0, not to -0.2.
  struct Step {
    Key held;
    float h, loose, heavy;  // after one frame of kDt
  } steps[] = {
      {Right, 0.3f, 0.3f, 0.1f}, {Right, 0.6f, 0.6f, 0.2f},  {Right, 0.9f, 0.9f, 0.3f},
      {Right, 1.0f, 1.0f, 0.4f}, {None, 0.7f, 0.7f, 0.f},    {Right, 1.0f, 1.0f, 0.1f},
      // Reversal: snap drops to 0 before easing the other way; without snap it glides.
      {Left, -0.3f, 0.7f, -0.1f}, {Left, -0.6f, 0.4f, -0.2f}, {None, -0.3f, 0.1f, 0.f},
      {Both, 0.f, 0.f, 0.f},     // opposite keys cancel
      {None, 0.f, 0.f, 0.f},
  };
  // What has been injected so far. Only changes are sent, so a key held over several rows is
  // pressed once, as a real key would be.
  bool right = false, left = false;
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << n++);
    const bool wantRight = s.held == Right || s.held == Both, wantLeft = s.held == Left || s.held == Both;
    // The assignment inside the call records the new state and passes it on in one go.
    if (wantRight != right) in.injectKey(SDL_SCANCODE_RIGHT, right = wantRight);
    if (wantLeft != left) in.injectKey(SDL_SCANCODE_LEFT, left = wantLeft);
    frame();
    EXPECT_NEAR(in.axis("H"), s.h, 1e-5f);
    EXPECT_NEAR(in.axis("Loose"), s.loose, 1e-5f);
    EXPECT_NEAR(in.axis("Heavy"), s.heavy, 1e-5f);
    // The raw value skips the easing: it is -1, 0 or 1 in the very frame the keys change, and 0
    // when both are held.
    EXPECT_EQ(in.axisRaw("H"), float(wantRight) - float(wantLeft));
  }
}

TEST_F(InputTest, MouseAndStickAreReadAsTheyAre) {
  in.injectMouseMotion(20, -10);
  in.injectMouseMotion(5, 0);
  frame();
  // The two motions of the frame add up: (20 + 5) * 0.1 = 2.5. The result is above 1, so mouse
  // input is neither eased nor limited to the range of the keys.
  EXPECT_FLOAT_EQ(in.axis("Look"), 2.5f);
  EXPECT_FLOAT_EQ(in.axis("Pitch"), 1.f);  // up is positive
  EXPECT_FLOAT_EQ(in.axisRaw("Look"), 2.5f);
  frame();
  EXPECT_EQ(in.axis("Look"), 0.f);  // motion lasts one frame
  in.injectControllerAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0.1f);
  frame();
  EXPECT_EQ(in.axis("Look"), 0.f);  // inside the dead zone
  in.injectControllerAxis(SDL_CONTROLLER_AXIS_RIGHTX, -0.6f);
  frame();
  // With a dead zone of 0.2 the size becomes (0.6 - 0.2) / (1 - 0.2) = 0.5 and the sign is kept,
  // so the axis starts from 0 at the zone's edge instead of jumping.
  EXPECT_NEAR(in.axis("Look"), -0.5f, 1e-5f);  // rescaled past the dead zone
}

TEST_F(InputTest, VirtualAxisOverridesAndReleasingFallsBack) {
  in.injectKey(SDL_SCANCODE_RIGHT, true);
  // Four frames of 0.3 already pass 1; the fifth shows that the value stays at the limit.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FLOAT_EQ(in.axis("H"), 1.f);
  in.setVirtualAxis("H", -0.4f);
  EXPECT_FLOAT_EQ(in.axis("H"), -0.4f);  // at once, no easing
  EXPECT_FLOAT_EQ(in.axisRaw("H"), -0.4f);
  frame();
  EXPECT_FLOAT_EQ(in.axis("H"), -0.4f);
  in.setVirtualAxis("H", 0.f);
  EXPECT_EQ(in.axis("H"), 0.f);  // a stick at rest still overrides the held key
  in.clearVirtualAxis("H");
  // No frame runs between clearing and reading, so the eased key value must have been kept beneath
  // the override.
  EXPECT_FLOAT_EQ(in.axis("H"), 1.f);
  // A name only an on-screen control feeds is no unknown name.
  in.setVirtualAxis("Throttle", 0.7f);
  EXPECT_FLOAT_EQ(in.axis("Throttle"), 0.7f);
  in.clearVirtualAxis("Throttle");
  EXPECT_EQ(in.axis("Throttle"), 0.f);
  // Throttle was also read after its override was cleared, so a name once fed stays known and
  // reads 0 without a warning.
  EXPECT_TRUE(Log::lines().empty());
}

TEST_F(InputTest, ButtonEdgesLastExactlyOneFrame) {
  struct Source {
    const char* what;
    // Turns one kind of input into a plain down or up, so the same checks run for every source.
    std::function<void(bool)> press;
    const char* button;
  } sources[] = {
      {"key", [&](bool d) { in.injectKey(SDL_SCANCODE_SPACE, d); }, "Jump"},
      {"controller", [&](bool d) { in.injectControllerButton(SDL_CONTROLLER_BUTTON_A, d); }, "Jump"},
      {"mouse", [&](bool d) { in.injectMouseButton(SDL_BUTTON_LEFT, d); }, "Fire"},
      {"virtual", [&](bool d) { in.setVirtualButton("Jump", d); }, "Jump"},
      {"virtual only", [&](bool d) { in.setVirtualButton("Boost", d); }, "Boost"},
  };
  for (const Source& s : sources) {
    SCOPED_TRACE(s.what);
    s.press(true);
    EXPECT_FALSE(in.button(s.button));  // counts from the next frame
    frame();
    EXPECT_TRUE(in.button(s.button));
    EXPECT_TRUE(in.buttonDown(s.button));
    frame();
    EXPECT_TRUE(in.button(s.button));
    EXPECT_FALSE(in.buttonDown(s.button));
    s.press(false);
    frame();
    EXPECT_FALSE(in.button(s.button));
    EXPECT_TRUE(in.buttonUp(s.button));
    frame();
    EXPECT_FALSE(in.buttonUp(s.button));
    // A tap between two frames: down and up in the same frame, not held.
    s.press(true);
    s.press(false);
    frame();
    // Both edges are reported for the tap although the button was never down at a frame boundary;
    // comparing only the held state of two frames would lose it.
    EXPECT_TRUE(in.buttonDown(s.button));
    EXPECT_TRUE(in.buttonUp(s.button));
    EXPECT_FALSE(in.button(s.button));
    // Lets the edges of the tap run out before the next source, which may press the same button.
    frame();
  }
  EXPECT_TRUE(Log::lines().empty());
}

// Edges come from the combined state of all sources. The pad joining a held key is no new press,
// and letting go of the key is no release while the pad still holds.
TEST_F(InputTest, SecondSourceOfAHeldButtonMakesNoNewEdge) {
  in.injectKey(SDL_SCANCODE_SPACE, true);
  frame();
  in.injectControllerButton(SDL_CONTROLLER_BUTTON_A, true);
  frame();
  EXPECT_FALSE(in.buttonDown("Jump"));
  in.injectKey(SDL_SCANCODE_SPACE, false);
  frame();
  EXPECT_FALSE(in.buttonUp("Jump"));
  EXPECT_TRUE(in.button("Jump"));
}

TEST_F(InputTest, UnknownNamesWarnOncePerName) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(in.axis("Nope"), 0.f);
    EXPECT_EQ(in.axisRaw("Nope"), 0.f);
    EXPECT_FALSE(in.button("Nada"));
    EXPECT_FALSE(in.buttonDown("Nada"));
  }
  // Twelve reads give two lines: axis and axisRaw share one warning per name, and so do button and
  // buttonDown. The assert also guards the indexing below.
  ASSERT_EQ(Log::lines().size(), 2u);
  EXPECT_NE(Log::lines()[0].find("unknown axis \"Nope\""), std::string::npos) << Log::lines()[0];
  EXPECT_NE(Log::lines()[1].find("unknown button \"Nada\""), std::string::npos) << Log::lines()[1];
}

TEST_F(InputTest, PointersPressMoveAndRelease) {
  in.injectPointer(3, {100, 200}, true);
  frame();
  ASSERT_EQ(in.pointers().size(), 1u);
  // A copy, so it has to be fetched again after each frame.
  Pointer p = in.pointers()[0];
  EXPECT_EQ(p.id, 3);
  EXPECT_TRUE(p.down && p.pressedThisFrame && !p.releasedThisFrame);
  // A new pointer has no earlier position, so its first delta is zero and not a jump from the
  // corner of the screen.
  EXPECT_EQ(p.delta, Vec2(0));
  in.injectPointer(3, {110, 190}, true);
  frame();
  p = in.pointers()[0];
  EXPECT_FALSE(p.pressedThisFrame);
  EXPECT_EQ(p.delta, Vec2(10, -10));
  in.injectPointer(3, {110, 190}, false);
  frame();
  p = in.pointers()[0];
  EXPECT_TRUE(!p.down && p.releasedThisFrame);
  frame();
  EXPECT_TRUE(in.pointers().empty());  // a lifted finger is gone the frame after
}

TEST_F(InputTest, SdlEventsReachKeysMouseAndFingers) {
  // SDL gives finger positions as fractions of the window, so the size must be known before the
  // event arrives: 0.25 * 1000 and 0.5 * 500 both give 250.
  in.setScreenSize({1000, 500});
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 0;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.5f;
  in.feedEvent(e);
  // SDL_Event is a union, so it is cleared before it is filled in as another kind of event.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_SPACE;
  in.feedEvent(e);
  e = {};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 40;
  e.motion.y = 30;
  e.motion.xrel = 10;
  in.feedEvent(e);
  e = {};
  e.type = SDL_MOUSEMOTION;  // the copy SDL makes of a touch: ignored
  e.motion.which = SDL_TOUCH_MOUSEID;
  e.motion.xrel = 500;
  in.feedEvent(e);
  frame();
  EXPECT_TRUE(in.buttonDown("Jump"));
  // Only the real motion counts: 10 * 0.1 = 1. With the touch copy it would be 51.
  EXPECT_FLOAT_EQ(in.axis("Look"), 1.f);
  ASSERT_EQ(in.pointers().size(), 2u);
  EXPECT_EQ(in.pointers()[0].id, 1);  // finger 0; the mouse is id 0
  EXPECT_EQ(in.pointers()[0].position, Vec2(250, 250));
  EXPECT_EQ(in.pointers()[1].id, 0);
  EXPECT_FALSE(in.pointers()[1].down);
  EXPECT_EQ(in.pointers()[1].position, Vec2(40, 30));
  // Losing focus lets go of everything.
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  in.feedEvent(e);
  frame();
  EXPECT_TRUE(in.buttonUp("Jump"));
  // The finger had no up event of its own; losing focus releases it like the key.
  EXPECT_TRUE(in.pointers()[0].releasedThisFrame);
}

TEST(InputMap, BadLinesAreSkippedWithOneLineEach) {
  Log::clear();
  Input in;
  const char* text = "axis Good\n"
                     "keys Good Left Right\n"
                     "keys Missing Left Right\n"
                     "axis Bad sensitivity fast\n"
                     "button Jump Space Spcae\n"
                     "stick Good sideways\n"
                     "frobnicate X\n"
                     "axis \"Unclosed\n"
                     "mouse Good x 0.1 fast\n";
  // False means that at least one line was bad; the good lines have been applied all the same.
  EXPECT_FALSE(in.loadMapText(text, "map.txt"));
  const std::vector<std::string> expected = {
      "map.txt:3: keys for \"Missing\": no axis of that name is declared above",
      "map.txt:4: axis \"Bad\": bad sensitivity \"fast\"",
      "map.txt:5: \"Jump\": unknown key \"Spcae\"",
      "map.txt:6: stick \"Good\": unknown stick axis \"sideways\"",
      "map.txt:7: unknown entry \"frobnicate\" (axis, keys, stick, mouse or button)",
      "map.txt:8: unclosed quote",
      "map.txt:9: mouse \"Good\": unknown option \"fast\" (rate or held)",
  };
  // Comparing the whole list also proves that no bad line is reported twice and that no good line
  // is reported at all.
  EXPECT_EQ(Log::lines(), expected);
  // What was good still works.
  EXPECT_TRUE(in.hasAxis("Good"));
  // A bad option drops the whole axis, while the Jump line with one unknown key keeps its good key
  // Space, as the press below shows.
  EXPECT_FALSE(in.hasAxis("Bad"));
  in.injectKey(SDL_SCANCODE_SPACE, true);
  in.injectKey(SDL_SCANCODE_RIGHT, true);
  // A whole second gives Good, which has only default settings, time to reach its full value.
  in.beginFrame(1);
  EXPECT_TRUE(in.button("Jump"));
  EXPECT_EQ(in.axis("Good"), 1.f);
}

TEST(InputMap, GameContentDefinesEveryNameTheGameReads) {
  World world;
  Log::clear();
  auto module = input::install(world);
  Input* in = world.service<Input>();
  ASSERT_TRUE(in);
  EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) EXPECT_TRUE(in->hasAxis(axis)) << axis;
  for (const char* button : {"Jump", "Sprint", "Run", "Kick", "Punch", "Fly", "Aim", "Fire1", "Fire3", "Pause"})
    EXPECT_TRUE(in->hasButton(button)) << button;
  // The frame brings it up to date on the unscaled clock: menus at time scale 0 still move.
  world.time().setTimeScale(0);
  in->injectKey(SDL_SCANCODE_W, true);
  in->injectKey(SDL_SCANCODE_D, true);
  world.frame(0.1f);
  // 0.1 s at 3 per second gives 0.3 even with the time scale at 0; on scaled time both axes would
  // stay at 0.
  EXPECT_NEAR(in->axis("Vertical"), 0.3f, 1e-5f);
  EXPECT_NEAR(in->axis("Horizontal"), 0.3f, 1e-5f);
  // The mouse looks only while held (a drag), and feeds a speed: 30 pixels up in 0.1 s
  // are 300 pixels a second.
  in->injectMouseMotion(0, -30);
  world.frame(0.1f);
  EXPECT_EQ(in->axis("Mouse Y"), 0) << "a cursor on its way to a button";
  in->holdMouse(true);
  in->injectMouseMotion(0, -30);
  world.frame(0.1f);
  // 300 * 0.000625 = 0.1875. The motion made before holdMouse was dropped, not saved up, or the
  // speed would be 600.
  EXPECT_FLOAT_EQ(in->axis("Mouse Y"), 300 * 0.000625f);
  in->holdMouse(false);
}

}  // namespace
