// Anchored layout, canvas scaling and element frames: plain arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/layout.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Checks the layout arithmetic without a world, a screen or a renderer. Two table tests feed rows
// of input and expected result to resolvePlacement and canvasScale, and a third chains Frame2
// transforms by hand and undoes them. The tests share no state, so a row can be added without
// touching the others.
struct PlacementCase {
  const char* name;
  Placement placement;
  Rect expected;  // in the parent's frame
};

TEST(UiLayout, AnchorsPivotAndSizePlaceTheRectangle) {
  const Rect parent{{0, 0}, {400, 200}};
  const PlacementCase cases[] = {
      {"centred", {Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100, 50)}, {{150, 75}, {250, 125}}},
      {"top-left corner, pivot top-left, moved in",
       {Vec2(0, 1), Vec2(0, 1), Vec2(0, 1), Vec2(10, -10), Vec2(100, 50)}, {{10, 140}, {110, 190}}},
      {"bottom-right, pivot bottom-right", {Vec2(1, 0), Vec2(1, 0), Vec2(1, 0), Vec2(0), Vec2(80, 20)},
       {{320, 0}, {400, 20}}},
      {"stretched with a 5-unit inset", {Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(-10)}, {{5, 5}, {395, 195}}},
      {"left half, full height", {Vec2(0), Vec2(0.5f, 1), Vec2(0.5f), Vec2(0), Vec2(0)}, {{0, 0}, {200, 200}}},
      {"bar along the bottom, 30 high", {Vec2(0), Vec2(1, 0), Vec2(0.5f, 0), Vec2(0, 4), Vec2(0, 30)},
       {{0, 4}, {400, 34}}},
  };
  for (const auto& c : cases) {
    Resolved r = resolvePlacement(parent, c.placement);
    // The result comes in two parts: a pivot point and a rectangle measured from it. Adding the
    // two gives corners in the parent's frame, which is what the table lists.
    Rect got{r.pivotPoint + r.local.min, r.pivotPoint + r.local.max};
    EXPECT_NEAR(got.min.x, c.expected.min.x, 1e-4f) << c.name;
    EXPECT_NEAR(got.min.y, c.expected.min.y, 1e-4f) << c.name;
    EXPECT_NEAR(got.max.x, c.expected.max.x, 1e-4f) << c.name;
    EXPECT_NEAR(got.max.y, c.expected.max.y, 1e-4f) << c.name;
  }
}

struct ScaleCase {
  Vec2 screen;
  ScaleMode mode;
  float match;
  float expected;
};

// With a 1280×720 reference, a 1920×720 screen has ratios 1.5 and 1, so each mode must choose
// differently. Match 0 takes the width's 1.5 and match 1 the height's 1. Halfway gives √1.5 ≈
// 1.2247, the geometric mean, not 1.25. Expand takes the smaller ratio and Shrink the larger.
TEST(UiLayout, CanvasScaleFollowsTheScreen) {
  const Vec2 ref(1280, 720);
  const ScaleCase cases[] = {
      {{1280, 720}, ScaleMode::MatchWidthOrHeight, 0.5f, 1},
      {{2560, 1440}, ScaleMode::MatchWidthOrHeight, 0.5f, 2},
      {{1920, 720}, ScaleMode::MatchWidthOrHeight, 0, 1.5f},
      {{1920, 720}, ScaleMode::MatchWidthOrHeight, 1, 1},
      {{1920, 720}, ScaleMode::MatchWidthOrHeight, 0.5f, std::sqrt(1.5f)},
      {{1920, 720}, ScaleMode::Expand, 0, 1},
      {{1920, 720}, ScaleMode::Shrink, 0, 1.5f},
      {{800, 600}, ScaleMode::ConstantPixelSize, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(canvasScale(c.screen, ref, c.mode, c.match), c.expected, 1e-4f)
        << c.screen.x << "x" << c.screen.y << " mode " << int(c.mode) << " match " << c.match;
}

TEST(UiLayout, FramesComposeAndInvert) {
  // Canvas (scale 2, y flipped onto a 720-pixel-high screen), then an element at
  // (100, 50) turned 90° and scaled 1.5.
  Frame2 canvas{{2, 0}, {0, -2}, {0, 720}};
  // The rightmost factor acts first: (10, 0) is scaled to (15, 0), turned to (0, 15), moved to
  // (100, 65), and the canvas maps that to (200, 590).
  Frame2 element = canvas * Frame2::translation({100, 50}) * Frame2::rotationScale(90, {1.5f, 1.5f});
  Vec2 p = element.apply({10, 0});  // 10 along the element's x: up the canvas, so up the screen
  EXPECT_NEAR(p.x, 200, 1e-3f);
  EXPECT_NEAR(p.y, 720 - 2 * (50 + 15), 1e-3f);
  Vec2 back = element.inverse().apply(p);
  EXPECT_NEAR(back.x, 10, 1e-4f);
  EXPECT_NEAR(back.y, 0, 1e-4f);
  // A quarter turn counts as not aligned, although its edges are still horizontal and vertical;
  // the canvas's y flip does count as aligned.
  EXPECT_FALSE(element.axisAligned());
  EXPECT_TRUE(canvas.axisAligned());
}

}  // namespace
