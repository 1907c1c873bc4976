// The UI in a real world: scene files, layout on screen, draw lists, pointers from the
// input module reaching buttons and on-screen controls.
#include <cmath>

#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using namespace engine::ui;
using uitest::Counter;

namespace {

// 1280×720 with no renderer: canvas units are screen pixels; the canvas centre is
// (640, 360) on screen and canvas y grows up while screen y grows down.
const char* kButtons = R"(
object "Canvas"
  component Canvas
  end
  object "Target"
    component Counter
    end
  end
  object "Play"
    component UIRect
      anchoredPosition = -300 0
      sizeDelta = 200 80
    end
    component Image
      sprite = "rounded"
    end
    component Button
      onClick = [@"Canvas/Target" -> Hit]
      onPress = [@"Canvas/Target" -> Press]
      onRelease = [@"Canvas/Target" -> Release]
    end
    object "Label"
      component Text
        text = "Play"
        fontSize = 30
      end
    end
  end
  object "Locked"
    component UIRect
      anchoredPosition = 0 0
      sizeDelta = 200 80
    end
    component Image
    end
    component Button
      interactable = false
      onClick = [@"Canvas/Target" -> Hit]
    end
  end
  object "Hidden" active=false
    component UIRect
      anchoredPosition = 0 200
      sizeDelta = 200 80
    end
    component Image
    end
    component Button
      onClick = [@"Canvas/Target" -> Hit]
    end
  end
  object "Under"
    component UIRect
      anchoredPosition = 300 0
      sizeDelta = 200 80
    end
    component Image
    end
    component Button
      onClick = [@"Canvas/Target" -> Hit]
    end
  end
  object "Cover"
    component UIRect
      anchoredPosition = 300 0
      sizeDelta = 300 300
    end
    component Image
      color = 0 0 0 0.5
    end
  end
end
)";

// Loads the button scene and keeps the Counter that receives the calls of its buttons. Play,
// Locked, Hidden and Under share this one target, so a click that reaches the wrong button shows
// up in the count as well.
class UiButtons : public uitest::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    load(kButtons);
    target = &get<Counter>("Canvas/Target");
  }
  Counter* target = nullptr;
};

// Play is centred at screen (340, 360) and spans x 240..440, y 320..400, so (241, 321) is just
// inside and (239, 360) just outside. Hidden sits 200 units above the centre, at screen y 160.
// Cover comes after Under in the hierarchy, so it lies on top and takes the tap although it has no
// button.
TEST_F(UiButtons, ATapCallsTheOperationOfTheButtonUnderItOnly) {
  struct Case {
    const char* name;
    Vec2 at;
    int clicks;
  };
  const Case cases[] = {
      {"inside", {340, 360}, 1},
      {"inside, on its label", {345, 362}, 1},
      {"near the edge, inside", {241, 321}, 1},
      {"just outside", {239, 360}, 0},
      {"empty screen", {20, 20}, 0},
      {"not interactable", {640, 360}, 0},
      {"inactive", {640, 160}, 0},
      {"under a panel drawn above it", {940, 360}, 0},
  };
  for (const auto& c : cases) {
    // The rows share one counter, so each starts from zero.
    target->clicks = 0;
    tap(c.at);
    EXPECT_EQ(target->clicks, c.clicks) << c.name;
  }
}

TEST_F(UiButtons, HeldButtonsGetPressAndReleaseAndClickOnlyWhenLiftedOverThem) {
  // Press, hold and lift are given frames of their own here, unlike in tap(), so that each step
  // can be checked separately.
  input().injectPointer(2, {340, 360}, true);
  frames();
  EXPECT_EQ(target->presses, 1);
  EXPECT_EQ(target->releases, 0);
  frames(3);  // held: nothing more
  EXPECT_EQ(target->presses, 1);
  input().injectPointer(2, {340, 360}, false);
  frames();
  EXPECT_EQ(target->releases, 1);
  EXPECT_EQ(target->clicks, 1);

  // Dragged off before the lift: released, not clicked.
  input().injectPointer(2, {340, 360}, true);
  frames();
  // Injecting a finger that is already down at a new position is a drag, not a second press.
  input().injectPointer(2, {20, 20}, true);
  frames();
  input().injectPointer(2, {20, 20}, false);
  frames();
  EXPECT_EQ(target->releases, 2);
  EXPECT_EQ(target->clicks, 1);

  // A press that starts elsewhere and is lifted over the button is no click either.
  input().injectPointer(2, {20, 20}, true);
  frames();
  input().injectPointer(2, {340, 360}, false);
  frames();
  // The two presses come from the two holds that began on the button; the third began on empty
  // screen and adds none.
  EXPECT_EQ(target->presses, 2);
  EXPECT_EQ(target->clicks, 1);
}

TEST_F(UiButtons, AHeldButtonThatIsHiddenIsReleasedAndNeverClicked) {
  input().injectPointer(3, {340, 360}, true);
  frames();
  EXPECT_EQ(target->presses, 1);
  // Hiding the button ends the hold: the next frame sends the release that matches the press, so a
  // listener is not left believing it is still held.
  obj("Canvas/Play").setActive(false);
  frames();
  EXPECT_EQ(target->releases, 1);
  input().injectPointer(3, {340, 360}, false);
  frames();
  EXPECT_EQ(target->clicks, 0);
  // Still one: the real lift must not send a second release.
  EXPECT_EQ(target->releases, 1);
}

TEST_F(UiButtons, PressedAndDisabledButtonsTintTheirImage) {
  auto& play = get<Button>("Canvas/Play");
  auto& image = get<Image>("Canvas/Play");
  input().injectPointer(4, {340, 360}, true);
  frames();
  EXPECT_EQ(image.displayedColor(), play.pressedColor);
  input().injectPointer(4, {340, 360}, false);
  frames();
  EXPECT_EQ(image.displayedColor(), play.normalColor);
  // Needs no pointer: a button that is not interactable shows its disabled colour from the start.
  EXPECT_EQ(get<Image>("Canvas/Locked").displayedColor(), get<Button>("Canvas/Locked").disabledColor);
  // The tint multiplies the image's own colour, which code may set (lit rating stars).
  image.color = Color{0, 1, 0, 1};
  // Building the draw list is enough to refresh the displayed colour; no world frame is needed.
  ui->buildDrawList();
  EXPECT_EQ(image.displayedColor(), (Color{0, 1, 0, 1}));
}

// click reports whether a finger could reach the object and, if so, queues the touch. Its result
// says nothing about whether the button reacts: Locked returns true yet the count stays at 1. When
// it returns false, the reason is left in why.
TEST_F(UiButtons, ScriptedClicksTakeTheFingerPathAndSayWhyTheyCannot) {
  std::string why;
  EXPECT_TRUE(ui::click(world, obj("Canvas/Play"), why)) << why;
  EXPECT_EQ(target->clicks, 0) << "lands at the next frame's input phase";
  frames();
  EXPECT_EQ(target->clicks, 1);

  EXPECT_TRUE(ui::click(world, obj("Canvas/Locked"), why)) << "there, but ignores it";
  frames();
  EXPECT_EQ(target->clicks, 1);

  GameObject* hidden = world.find("Canvas")->findChild("Hidden");
  EXPECT_FALSE(ui::click(world, *hidden, why));
  EXPECT_EQ(why, "'Canvas/Hidden' is not active");
  EXPECT_FALSE(ui::click(world, obj("Canvas/Under"), why));
  EXPECT_EQ(why, "'Canvas/Under' is covered by 'Canvas/Cover'");
  EXPECT_FALSE(ui::click(world, obj("Canvas/Target"), why));
  EXPECT_EQ(why, "'Canvas/Target' has no button or other control");
  // Runs a frame after the three refusals to show that none of them left a touch queued.
  frames();
  EXPECT_EQ(target->clicks, 1);
}

// At 2560×1440 the canvas scale is 2, so the screen bounds double, from (240, 320) to (480, 640),
// while size() stays in canvas units. The tap at (680, 720) is the old centre doubled, which shows
// that hit testing follows the same scale.
TEST_F(UiButtons, TheLayoutFollowsTheScreenSize) {
  auto& rect = get<UIRect>("Canvas/Play");
  ui->layout();
  EXPECT_EQ(rect.screenBounds().min, Vec2(240, 320));
  EXPECT_EQ(rect.screenBounds().max, Vec2(440, 400));
  ui->setScreenSize({2560, 1440});
  ui->layout();
  EXPECT_EQ(rect.screenBounds().min, Vec2(480, 640));
  EXPECT_EQ(rect.screenBounds().max, Vec2(880, 800));
  EXPECT_EQ(rect.size(), Vec2(200, 80)) << "canvas units do not change";
  tap({680, 720});
  EXPECT_EQ(target->clicks, 1);
  // A wider screen than the reference, matched half way: centred, scaled by √1.5.
  ui->setScreenSize({1920, 720});
  ui->layout();
  // The canvas centre is at x = 960 and the button lies 300 units to its left: 960 − 300 × 1.2247
  // ≈ 592.6.
  EXPECT_NEAR(rect.screenCenter().x, 960 - 300 * std::sqrt(1.5f), 1e-3f);
}

// ---- drawing ----

const char* kPanels = R"(
object "Canvas"
  component Canvas
  end
  object "Panel"
    component UIRect
      anchorMin = 0 0
      anchorMax = 0 0
      pivot = 0 0
      anchoredPosition = 100 100
      sizeDelta = 200 100
    end
    component Image
      color = #3060c0
      fillMethod = "horizontal"
      fillAmount = 1.3
    end
    object "Title"
      component UIRect
        anchorMin = 0 0
        anchorMax = 1 1
        sizeDelta = 0 0
      end
      component Text
        text = "Mission 1"
        alignment = "left"
      end
    end
  end
  object "Timer"
    component UIRect
      anchorMin = 1 1
      anchorMax = 1 1
      pivot = 1 1
      sizeDelta = 160 40
    end
    component Text
      text = "04:40"
    end
  end
end
)";

class UiDrawing : public uitest::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    load(kPanels);
  }
};

// The limit has to hold on each way in: the scene loader, a write through the reflected field, and
// the setter.
TEST_F(UiDrawing, FillAmountIsKeptWithinZeroAndOneByTheImage) {
  auto& image = get<Image>("Canvas/Panel");
  EXPECT_EQ(image.fillAmount(), 1) << "1.3 in the scene file";
  const FieldInfo* field = image.type().findField("fillAmount");
  EXPECT_EQ(field->read(&image).f, 1);
  std::string error;
  // An out-of-range write succeeds and is clamped to 0; it is not refused with an error.
  ASSERT_TRUE(field->write(&image, Value::ofFloat(-0.4f), error));
  EXPECT_EQ(image.fillAmount(), 0);
  for (float v : {1.3f, 2.f, 1e9f}) {
    image.setFillAmount(v);
    EXPECT_EQ(image.fillAmount(), 1) << v;
  }
  image.setFillAmount(0.9f);
  image.setFillAmount(image.fillAmount() + 0.2f);  // a gauge's last step stops at full
  EXPECT_EQ(image.fillAmount(), 1);
  // NaN fails ordinary comparisons, so a plain clamp could let it through. The image stores 0 for
  // it.
  image.setFillAmount(std::nanf(""));
  EXPECT_EQ(image.fillAmount(), 0);
}

TEST_F(UiDrawing, HalfFilledImageCoversHalfItsRectangle) {
  auto& image = get<Image>("Canvas/Panel");
  // The covered area is summed over the whole draw list, so glyph quads would add to it.
  get<Text>("Canvas/Panel/Title").setEnabled(false);
  get<Text>("Canvas/Timer").setEnabled(false);
  for (Vec2 screen : {Vec2(1280, 720), Vec2(2560, 1440)}) {
    ui->setScreenSize(screen);
    for (FillMethod m : {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360}) {
      image.fillMethod = m;
      image.setFillAmount(0.5f);
      const DrawList& list = ui->buildDrawList();
      // Read after the draw list is built, so that the bounds belong to the new screen size. The
      // area is 20000 pixels at scale 1 and 80000 at scale 2.
      float rectArea = get<UIRect>("Canvas/Panel").screenBounds().area();
      EXPECT_NEAR(coveredArea(list), rectArea * 0.5f, rectArea * 1e-4f) << int(m) << " at " << screen.x;
    }
  }
}

TEST_F(UiDrawing, LabelsBecomeGlyphQuadsInsideTheirRectangle) {
  // Takes the panel's own quad out, leaving just glyph vertices to count.
  get<Image>("Canvas/Panel").setEnabled(false);
  ui->buildDrawList();
  // "Mission 1" and "04:40": 8 + 5 inked glyphs, two triangles each.
  EXPECT_EQ(ui->drawList().vertices().size(), size_t(13 * 6));
  Rect timer = get<UIRect>("Canvas/Timer").screenBounds();
  EXPECT_EQ(timer.max, Vec2(1280, 40)) << "top-right corner of the screen";
  const auto& run = get<Text>("Canvas/Timer").run();
  ASSERT_EQ(run.quads.size(), 5u);
  // Quads are relative to the label's own rectangle, so they are compared with its size, not with
  // its place on screen.
  for (const auto& q : run.quads) {
    EXPECT_GE(q.min.x, 0);
    EXPECT_LE(q.max.x, timer.size().x);
    EXPECT_GE(q.min.y, 0);
    EXPECT_LE(q.max.y, timer.size().y);
  }
}

TEST_F(UiDrawing, ChangingOneLabelLaysOutThatLabelAlone) {
  auto& title = get<Text>("Canvas/Panel/Title");
  auto& timer = get<Text>("Canvas/Timer");
  frames(3);
  uint32_t titleLayouts = title.layoutCount(), timerLayouts = timer.layoutCount();
  EXPECT_EQ(titleLayouts, 1u) << "steady frames reuse the run";
  // Ten different texts from 04:39 to 04:30, each with a frame of its own, must cost exactly ten
  // layouts of the timer and none of the title.
  for (int s = 39; s >= 30; --s) {
    timer.setText("04:" + std::to_string(s));
    frames();
  }
  EXPECT_EQ(timer.layoutCount(), timerLayouts + 10);
  EXPECT_EQ(title.layoutCount(), titleLayouts);
}

TEST_F(UiDrawing, InactivePanelsDrawNothingAndOrderFollowsTheHierarchy) {
  ui->buildDrawList();
  // Parent, then child, then the next sibling: the panel's quad (6 vertices), its
  // title's 8 glyphs, then the timer's 5; all in one batch of the one atlas.
  const auto& v = ui->drawList().vertices();
  ASSERT_EQ(v.size(), size_t(6 + 8 * 6 + 5 * 6));
  EXPECT_EQ(ui->drawList().batches().size(), 1u);
  Rect panel = get<UIRect>("Canvas/Panel").screenBounds();
  Rect timer = get<UIRect>("Canvas/Timer").screenBounds();
  for (size_t i = 0; i < v.size(); ++i) {
    // The first 54 vertices belong to the panel and its title, the rest to the timer. A wrong
    // drawing order would put some of them in the wrong rectangle.
    const Rect& where = i < 6 + 8 * 6 ? panel : timer;
    EXPECT_TRUE(where.contains(v[i].pos)) << i;
  }

  obj("Canvas/Panel").setActive(false);
  obj("Canvas/Timer").setActive(false);
  EXPECT_EQ(ui->buildDrawList().vertices().size(), 0u);
  obj("Canvas/Timer").setActive(true);
  EXPECT_EQ(ui->buildDrawList().vertices().size(), size_t(5 * 6));
  // The timer itself is still active here; an inactive ancestor is enough to keep it from being
  // drawn.
  obj("Canvas").setActive(false);
  EXPECT_EQ(ui->buildDrawList().vertices().size(), 0u);
}

// The layout of the last frame stands until something it read changes: an element's
// placement or scale (its children go with it), a new element, one shown or removed.
TEST_F(UiDrawing, AnElementMovedScaledAddedOrRemovedIsLaidOutAgain) {
  auto& panel = get<UIRect>("Canvas/Panel");
  auto& title = get<UIRect>("Canvas/Panel/Title");
  auto& timer = get<UIRect>("Canvas/Timer");
  frames(2);
  // Copies, because the rectangles change with the frames that follow.
  const Rect titleWas = title.screenBounds(), timerWas = timer.screenBounds();
  panel.anchoredPosition += Vec2(50, 20);
  frames();
  EXPECT_EQ(title.screenBounds().min, titleWas.min + Vec2(50, -20)) << "canvas y up, screen y down";
  EXPECT_EQ(timer.screenBounds().min, timerWas.min);
  // The scale is on the parent, yet the title, stretched over it, doubles from 200 to 400 pixels
  // wide.
  obj("Canvas/Panel").transform().setLocalScale({2, 1, 1});
  frames();
  EXPECT_EQ(title.screenBounds().size(), Vec2(400, 100));

  GameObject* badge = world.createObject("Badge", &obj("Canvas/Panel"));
  auto* rect = badge->addComponent<UIRect>();
  rect->sizeDelta = {10, 10};
  frames();
  EXPECT_TRUE(rect->laidOut());
  // The pointer falls through to the panel behind. Once the badge has an Image, it is the topmost
  // target at the same spot.
  EXPECT_EQ(ui->hitTest(rect->screenCenter()), &obj("Canvas/Panel")) << "no Image: the badge takes no pointer";
  badge->addComponent<Image>();
  frames();
  EXPECT_EQ(ui->hitTest(rect->screenCenter()), badge);
  badge->setActive(false);
  frames();
  EXPECT_EQ(ui->hitTest(rect->screenCenter()), &obj("Canvas/Panel"));
  badge->setActive(true);
  frames();
  // Saved now, because rect goes away with the badge that is destroyed below.
  const Vec2 at = rect->screenCenter();
  EXPECT_EQ(ui->hitTest(at), badge);
  world.destroy(badge);
  frames(2);
  EXPECT_EQ(ui->hitTest(at), &obj("Canvas/Panel"));
}

TEST_F(UiDrawing, AnUnknownSpriteNameIsALoadErrorWithFileLineAndField) {
  // Drops earlier messages, so that the check for exactly one line counts this load alone.
  Log::clear();
  EXPECT_FALSE(world.loadSceneFromText("Bad", R"(object "Canvas"
  component Canvas
  end
  object "Icon"
    component Image
      sprite = "hexagon"
    end
  end
end
)", "bad_ui.scene"));
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_EQ(Log::lines()[0], "bad_ui.scene:6: object 'Canvas/Icon' field 'Image.sprite': expects enum, got text 'hexagon'");
  EXPECT_NE(world.find("Canvas/Panel"), nullptr) << "the previous scene stays";
}

// ---- on-screen controls ----

// The joystick's base is centred at canvas (200, 200), screen (200, 520).
const char* kControls = R"(
object "Canvas"
  component Canvas
  end
  object "Stick Area"
    component UIRect
      anchorMin = 0 0
      anchorMax = 0.5 1
      pivot = 0 0
      sizeDelta = 0 0
    end
    component Joystick
      base = @"Canvas/Stick Area/Base"
      stick = @"Canvas/Stick Area/Base/Knob"
      range = 50
      deadZone = 0.1
    end
    object "Base"
      component UIRect
        anchorMin = 0 0
        anchorMax = 0 0
        anchoredPosition = 200 200
        sizeDelta = 120 120
      end
      component Image
        sprite = "ring"
        raycastTarget = false
      end
      object "Knob"
        component UIRect
          sizeDelta = 50 50
        end
        component Image
          sprite = "circle"
          raycastTarget = false
        end
      end
    end
  end
  object "Look"
    component UIRect
      anchorMin = 0.5 0
      anchorMax = 1 1
      pivot = 0 0
      sizeDelta = 0 0
    end
    component TouchPad
      sensitivity = 0.05
    end
    object "Jump"
      component UIRect
        anchorMin = 1 0
        anchorMax = 1 0
        anchoredPosition = -100 100
        sizeDelta = 120 120
      end
      component Image
        sprite = "circle"
      end
      component TouchButton
        buttonName = "Jump"
      end
    end
  end
end
)";

// Loads a screen split between a joystick on the left and a look pad with a jump button on the
// right. The cached pointers refer to objects of that scene, so they hold only while it stays
// loaded.
class UiControls : public uitest::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    load(kControls);
    stick = &get<Joystick>("Canvas/Stick Area");
    knob = &get<UIRect>("Canvas/Stick Area/Base/Knob");
    base = &get<UIRect>("Canvas/Stick Area/Base");
  }
  float h() { return input().axis("Horizontal"); }
  float v() { return input().axis("Vertical"); }
  // Puts down, moves or lifts one finger and runs the frame that handles it. Tests that need
  // several fingers to act in the same frame inject them directly instead.
  void finger(int id, Vec2 at, bool down = true) {
    input().injectPointer(id, at, down);
    frames();
  }
  Joystick* stick = nullptr;
  UIRect* knob = nullptr;
  UIRect* base = nullptr;
};

TEST_F(UiControls, JoystickDragGivesAxisValuesWithDeadZoneAndRange) {
  finger(1, {200, 520});
  EXPECT_EQ(h(), 0);
  // Held at its centre, the stick still feeds the axis. A value of 0 from a held stick is
  // different from no stick at all.
  EXPECT_TRUE(input().virtualAxisFed("Horizontal"));
  struct Case {
    Vec2 at;
    float h, v;
    Vec2 knob;
  };
  // The deflection is the distance over the range, held at 1, and what lies beyond the dead zone
  // is stretched back to 0..1: 40 / 50 = 0.8 gives 0.7 / 0.9 ≈ 0.778. The dead zone applies to the
  // length, not to each axis; otherwise the diagonal would read −0.675 instead of −0.7071. Within
  // the dead zone the knob still follows the finger.
  const Case cases[] = {
      {{240, 520}, (0.8f - 0.1f) / 0.9f, 0, {40, 0}},  // 40 right of centre of a 50 range
      {{200, 420}, 0, 1, {0, 50}},                     // 100 up: held at the range
      {{203, 520}, 0, 0, {3, 0}},                      // inside the dead zone
      {{160, 560}, -0.7071f, -0.7071f, {-35.355f, -35.355f}},  // diagonal, past the range
  };
  for (const auto& c : cases) {
    finger(1, c.at);
    EXPECT_NEAR(h(), c.h, 1e-3f) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(v(), c.v, 1e-3f) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(knob->anchoredPosition.x, c.knob.x, 1e-2f);
    EXPECT_NEAR(knob->anchoredPosition.y, c.knob.y, 1e-2f);
  }
  finger(1, {160, 560}, false);
  EXPECT_EQ(h(), 0);
  EXPECT_EQ(v(), 0);
  EXPECT_EQ(knob->anchoredPosition, Vec2(0));
  EXPECT_FALSE(input().virtualAxisFed("Horizontal")) << "the keyboard's axis shows through again";
}

TEST_F(UiControls, ResetZeroesTheAxesAndAFingerStillDownMovesTheStickAgain) {
  finger(1, {200, 520});
  finger(1, {200, 480});
  EXPECT_NEAR(v(), (0.8f - 0.1f) / 0.9f, 1e-3f);

  // Called by name through the world, the way a scene's event would reach it.
  world.callOperation(obj("Canvas/Stick Area"), "Joystickintialposition", {}, "test");
  EXPECT_EQ(h(), 0);
  EXPECT_EQ(v(), 0);
  EXPECT_EQ(knob->anchoredPosition, Vec2(0));
  EXPECT_EQ(base->anchoredPosition, Vec2(200, 200));
  EXPECT_TRUE(obj("Canvas/Stick Area").activeSelf()) << "shown and enabled as before";
  EXPECT_TRUE(stick->enabled());
  frames(2);  // the finger stays down without moving
  // A finger that rests where it was does not bring the old deflection back; the stick waits for
  // it to move.
  EXPECT_EQ(v(), 0);
  EXPECT_TRUE(stick->held());

  // Now 30 above the centre: 30 / 50 = 0.6, so the axis reads 0.5 / 0.9 ≈ 0.556.
  finger(1, {200, 490});
  EXPECT_NEAR(v(), (0.6f - 0.1f) / 0.9f, 1e-3f);
  EXPECT_NEAR(knob->anchoredPosition.y, 30, 1e-3f);
}

TEST_F(UiControls, ResetPutsAFloatingBaseBackWhereItStarted) {
  stick->floating = true;
  finger(1, {100, 600});
  // Screen y 600 is canvas y 720 − 600 = 120. From here on, deflection is measured from this new
  // centre, so 30 to the right gives 0.6 before the dead zone.
  EXPECT_EQ(base->anchoredPosition, Vec2(100, 120)) << "the ring came to the finger";
  finger(1, {130, 600});
  EXPECT_NEAR(h(), (0.6f - 0.1f) / 0.9f, 1e-3f);
  // The finger is still down, yet the base returns to its place in the scene and not to where the
  // touch began.
  stick->Joystickintialposition();
  EXPECT_EQ(base->anchoredPosition, Vec2(200, 200));
  EXPECT_EQ(knob->anchoredPosition, Vec2(0));
  EXPECT_EQ(h(), 0);
}

TEST_F(UiControls, AnUntouchedOrHiddenJoystickLetsThePlatformAxesThrough) {
  frames();
  input().injectKey(SDL_SCANCODE_RIGHT, true);
  // Half a second, so that the key's axis has time to rise; the same wait after the key goes up
  // lets it settle before the joystick is read.
  frames(30);
  EXPECT_GT(h(), 0.9f) << "the arrow key, with the joystick on screen";
  input().injectKey(SDL_SCANCODE_RIGHT, false);
  frames(30);
  finger(1, {200, 520});
  finger(1, {240, 520});
  EXPECT_GT(h(), 0);
  obj("Canvas/Stick Area").setActive(false);
  // Checked without a frame in between: hiding the joystick must stop feeding the axis at once, or
  // a character would keep walking.
  EXPECT_FALSE(input().virtualAxisFed("Horizontal"));
  EXPECT_EQ(h(), 0);
  frames();
  obj("Canvas/Stick Area").setActive(true);
  // The finger was never lifted, so this is a move and not a new press, and a move alone does not
  // take hold of the stick.
  finger(1, {250, 520});  // the old finger is not the joystick's any more
  EXPECT_EQ(h(), 0);
  EXPECT_EQ(knob->anchoredPosition, Vec2(0));
}

TEST_F(UiControls, EachFingerDrivesItsOwnControl) {
  finger(1, {200, 520});       // joystick
  finger(2, {900, 300});       // look pad
  input().injectPointer(1, {240, 520}, true);
  input().injectPointer(2, {920, 290}, true);
  // Jump lies on top of the look pad and takes this finger, so the pad keeps following finger 2.
  input().injectPointer(3, {1180, 620}, true);  // the jump button, bottom right
  frames();
  EXPECT_NEAR(h(), (0.8f - 0.1f) / 0.9f, 1e-3f);
  // The pad reports the movement of the frame times its sensitivity: 20 pixels right gives 1.0 and
  // 10 up gives 0.5. The joystick, in contrast, reports a position that lasts while it is held.
  EXPECT_NEAR(input().axis("Mouse X"), 20 * 0.05f, 1e-4f);
  EXPECT_NEAR(input().axis("Mouse Y"), 10 * 0.05f, 1e-4f) << "up the screen is up";
  frames();  // a virtual button's edge shows the frame after it is set
  EXPECT_TRUE(input().button("Jump"));
  EXPECT_EQ(input().axis("Mouse X"), 0) << "a still finger moves nothing";
  EXPECT_NEAR(h(), (0.8f - 0.1f) / 0.9f, 1e-3f) << "the joystick holds its deflection";

  input().injectPointer(3, {1180, 620}, false);
  // Two frames, as for the press: the virtual button's change shows one frame after it is set.
  frames(2);
  EXPECT_FALSE(input().button("Jump"));
  EXPECT_TRUE(stick->held());
}

TEST_F(UiControls, TwoControlsOnOneAxisTheStrongerIsRead) {
  // The hero's stick feeds "Mouse X" as its horizontal axis, like the look pad.
  stick->horizontalAxis = "Mouse X";
  finger(1, {200, 520});
  finger(2, {900, 300});
  // 10 / 50 = 0.2, less the dead zone: 0.1 / 0.9 ≈ 0.11. The pad's 60 pixels give 3.0 in the same
  // frame. The result must be 3.0 and not the sum of about 3.11.
  input().injectPointer(1, {210, 520}, true);  // a small turn on the stick
  input().injectPointer(2, {960, 300}, true);  // a long drag on the pad
  frames();
  EXPECT_NEAR(input().axis("Mouse X"), 60 * 0.05f, 1e-4f) << "the pad's drag wins over the small stick";
  frames();  // the pad's finger is still now: the stick's turn shows through
  EXPECT_GT(input().axis("Mouse X"), 0.f);
  // The limit separates the stick's 0.11 from a leftover of the pad's 3.0.
  EXPECT_LT(input().axis("Mouse X"), 0.5f);
  input().injectPointer(1, {210, 520}, false);
  input().injectPointer(2, {960, 300}, false);
  frames(2);
  EXPECT_EQ(input().axis("Mouse X"), 0.f) << "both let go: the platform axis shows again";
}

// ---- slider ----

class UiSlider : public uitest::UiWorld {};

TEST_F(UiSlider, ValueStaysInRangeAndPlacesFillAndHandle) {
  load(R"(
object "Canvas"
  component Canvas
  end
  object "Bar"
    component UIRect
      sizeDelta = 400 20
    end
    component Image
    end
    component Slider
      fillRect = @"Canvas/Bar/Fill"
      handleRect = @"Canvas/Bar/Handle"
      value = 2
    end
    object "Fill"
      component UIRect
        sizeDelta = 0 0
      end
      component Image
      end
    end
    object "Handle"
      component UIRect
        sizeDelta = 20 30
      end
      component Image
        sprite = "circle"
      end
    end
  end
end
)");
  auto& slider = get<Slider>("Canvas/Bar");
  EXPECT_EQ(slider.value(), 1) << "2 in the scene, range 0..1";
  slider.setValue(slider.value() - 0.75f);
  // setValue changes the number; the bounds read below need a layout to follow it.
  ui->layout();
  EXPECT_NEAR(slider.value(), 0.25f, 1e-6f);
  // The bar is 400 wide and centred on 640, so it spans x 440..840. A quarter of it ends at 440 +
  // 100 = 540, where the handle is centred too.
  Rect fill = get<UIRect>("Canvas/Bar/Fill").screenBounds();
  EXPECT_NEAR(fill.min.x, 440, 1e-3f);
  EXPECT_NEAR(fill.max.x, 540, 1e-3f);
  EXPECT_NEAR(get<UIRect>("Canvas/Bar/Handle").screenCenter().x, 540, 1e-3f);

  // (740 − 440) / 400 = 0.75.
  tap({740, 360});  // three quarters along (on the bar, not the handle)
  EXPECT_NEAR(slider.value(), 0.75f, 1e-4f);
  input().injectPointer(1, {545, 360}, true);  // on the handle: still the slider's
  frames();
  // The drag stays with the slider after the finger has left the bar, and the value stops at the
  // end of the range.
  input().injectPointer(1, {2000, 360}, true);  // dragged past the end
  frames();
  EXPECT_EQ(slider.value(), 1);
  slider.wholeNumbers = true;
  // Raised before setValue, which would otherwise stop 3.4 at the old maximum of 1. With whole
  // numbers on, 3.4 becomes 3.
  slider.maxValue = 10;
  slider.setValue(3.4f);
  EXPECT_EQ(slider.value(), 3);
}

}  // namespace
