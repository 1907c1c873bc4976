// Image geometry: fills cover what they should, slicing covers the whole rectangle.
#include <gtest/gtest.h>

#include "engine/ui/geometry.h"
#include "engine/ui/sprites.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Twice as wide as high, so mixing up the axes changes the results. Positions have y up.
const Rect kRect{{0, 0}, {200, 100}};
// The v coordinate runs from 1 at the bottom to 0 at the top, since y goes up while picture rows
// go down.
const Rect kUv{{0, 1}, {1, 0}};

float fraction(const DrawList& list) { return coveredArea(list) / kRect.area(); }

// Coverage is the expected share of kRect's area, from 0 to 1.
struct FillCase {
  const char* name;
  FillSpec fill;
  float coverage;
};

TEST(UiGeometry, FillsCoverTheirShareOfTheRectangle) {
  // The fill's values are method, origin, amount and clockwise. Without a method the amount is
  // ignored, so 0.3 still covers everything. The radial eighth runs from the middle of the bottom
  // edge to a corner: a triangle of 100 by 50 / 2 = 2500 out of 20,000, exactly 0.125 although the
  // rectangle isn't square.
  const FillCase cases[] = {
      {"none", {FillMethod::None, 0, 0.3f, true}, 1},
      {"horizontal half", {FillMethod::Horizontal, 0, 0.5f, true}, 0.5f},
      {"horizontal from the right", {FillMethod::Horizontal, 1, 0.25f, true}, 0.25f},
      {"vertical 0.8", {FillMethod::Vertical, 0, 0.8f, true}, 0.8f},
      {"radial half from the bottom", {FillMethod::Radial360, 0, 0.5f, true}, 0.5f},
      {"radial half from the left, anticlockwise", {FillMethod::Radial360, 3, 0.5f, false}, 0.5f},
      {"radial quarter from the top", {FillMethod::Radial360, 2, 0.25f, true}, 0.25f},
      {"radial eighth (edge to corner)", {FillMethod::Radial360, 0, 0.125f, true}, 0.125f},
      {"radial full", {FillMethod::Radial360, 1, 1, true}, 1},
      {"radial empty", {FillMethod::Radial360, 0, 0, true}, 0},
      {"horizontal empty", {FillMethod::Horizontal, 0, 0, true}, 0},
  };
  for (const auto& c : cases) {
    DrawList list;
    emitImage(list, Frame2{}, kRect, kUv, Color{}, SliceSpec{}, c.fill);
    EXPECT_NEAR(fraction(list), c.coverage, 1e-4f) << c.name;
  }
}

TEST(UiGeometry, HorizontalFillCutsTheImageAtTheFillEdge) {
  DrawList list;
  emitImage(list, Frame2{}, kRect, kUv, Color{}, SliceSpec{}, {FillMethod::Horizontal, 0, 0.5f, true});
  // Starting from 0 is enough because no position or u in this rectangle is negative.
  float maxX = 0, maxU = 0;
  for (const auto& v : list.vertices()) {
    maxX = std::max(maxX, v.pos.x);
    maxU = std::max(maxU, v.uv.x);
  }
  EXPECT_FLOAT_EQ(maxX, 100);
  EXPECT_FLOAT_EQ(maxU, 0.5f);  // the image is cut, not squeezed
}

TEST(UiGeometry, RadialFillStartsAtItsOriginAndTurnsClockwise) {
  // A quarter from the bottom, clockwise on screen (y up here): covers the lower-left.
  DrawList list;
  emitRadial(list, Frame2{}, kRect, kUv, Color{}, 0.25f, 0, true);
  // Clockwise from the bottom, a quarter ends at the middle of the left edge, so nothing may pass
  // the centre at (100, 50). Turning the other way would put vertices right of it.
  for (const auto& v : list.vertices()) {
    EXPECT_LE(v.pos.x, 100.001f);
    EXPECT_LE(v.pos.y, 50.001f);
  }
}

TEST(UiGeometry, SlicedPanelCoversTheRectangleWithCornersOfFixedSize) {
  DrawList list;
  SliceSpec slice{16, SpriteAtlas::borderUv(Sprite::Rounded)};
  emitImage(list, Frame2{}, kRect, kUv, Color{}, slice, FillSpec{});
  EXPECT_NEAR(fraction(list), 1, 1e-5f);
  EXPECT_EQ(list.triangleCount(), 18u);  // nine cells
  // The bottom-left cell is 16 units wide whatever the rectangle's size.
  bool found = false;
  // The inner corner of the bottom-left cell is at (16, 16). Comparing floats exactly works as 16
  // has an exact value.
  for (const auto& v : list.vertices())
    if (v.pos.x == 16 && v.pos.y == 16) found = true;
  EXPECT_TRUE(found);

  // A sliced bar filled to 30% still only covers 30%.
  DrawList bar;
  // The cut falls at x = 60, inside the stretched middle column, so cells must be cut or dropped
  // and not squeezed.
  emitImage(bar, Frame2{}, kRect, kUv, Color{}, slice, {FillMethod::Horizontal, 0, 0.3f, true});
  EXPECT_NEAR(coveredArea(bar) / kRect.area(), 0.3f, 1e-5f);
}

TEST(UiGeometry, BatchesSplitOnTextureAndClipOnly) {
  DrawList list;
  list.setTexture(UiTexture::Atlas);
  emitImage(list, Frame2{}, kRect, kUv, Color{}, SliceSpec{}, FillSpec{});
  // Same texture and clip as the image before, so it joins that batch: two images of 6 make the
  // count of 12 checked below.
  emitImage(list, Frame2{}, kRect, kUv, Color{}, SliceSpec{}, FillSpec{});
  list.setTexture(UiTexture::White);
  emitImage(list, Frame2{}, kRect, kUv, Color{}, SliceSpec{}, FillSpec{});
  // The texture stays White, so only the clip can start the third batch.
  list.setClip(true, Rect{{0, 0}, {10, 10}});
  emitImage(list, Frame2{}, kRect, kUv, Color{}, SliceSpec{}, FillSpec{});
  ASSERT_EQ(list.batches().size(), 3u);
  EXPECT_EQ(list.batches()[0].count, 12u);
  EXPECT_TRUE(list.batches()[2].clipped);
}

}  // namespace
