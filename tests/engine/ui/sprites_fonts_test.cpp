// Procedural sprites and the font path: rasterised shapes, glyph atlas, text layout.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/font.h"
#include "engine/ui/sprites.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Tests the two sources of UI coverage bitmaps, sprites and glyphs. Shapes are rasterised and
// judged by their mean coverage, from 0 for blank to 1 for solid, which this helper computes. The
// atlas test then looks up single texels through uv rectangles. The font tests lay text out into a
// TextRun and examine its quads, line count and extent; they need the font files on disk, while
// the sprite and UTF-8 tests do not.
float coverage(Sprite s, int size = 64) {
  std::vector<uint8_t> a;
  rasterizeSprite(s, size, a);
  double sum = 0;
  for (uint8_t v : a) sum += v;
  return float(sum / (255.0 * double(a.size())));
}

TEST(UiSprites, EveryShapeIsDrawnAndIsAShape) {
  // Fatal on purpose: the loop below indexes the names by sprite number.
  ASSERT_EQ(spriteNames().size(), size_t(Sprite::Count));
  // Starts at 1, so the enum's value 0 is not expected to draw anything.
  for (int i = 1; i < int(Sprite::Count); ++i) {
    float c = coverage(Sprite(i));
    // A rounded rectangle nearly fills its square, so the upper limit for the other shapes would
    // reject it.
    if (Sprite(i) == Sprite::Rounded) {
      EXPECT_GT(c, 0.8f) << spriteNames()[size_t(i)];
      continue;
    }
    // The two limits catch a sprite that came out blank and one that came out as a solid square.
    EXPECT_GT(c, 0.08f) << spriteNames()[size_t(i)];
    EXPECT_LT(c, 0.85f) << spriteNames()[size_t(i)];
  }
  // The vignette is a veil, not a shape: faint in the middle, nearly opaque at the rim.
  std::vector<uint8_t> v;
  rasterizeSprite(Sprite::Vignette, 100, v);
  EXPECT_LT(v[50 * 100 + 50], 40);
  EXPECT_GT(v[50 * 100 + 1], 200);
  EXPECT_GT(v[1 * 100 + 1], 240);
  // The disc fills π·r² of its square (r = 0.49).
  EXPECT_NEAR(coverage(Sprite::Circle, 128), kPi * 0.49f * 0.49f, 0.01f);
}

TEST(UiSprites, AtlasCellsAreFilledOnDemandAndPadded) {
  SpriteAtlas atlas;
  EXPECT_FALSE(atlas.dirty());
  atlas.ensure(Sprite::Circle);
  EXPECT_TRUE(atlas.dirty());
  // A uv rectangle is a fraction of the atlas, so its midpoint times width and height gives the
  // texel at the cell's centre.
  Rect uv = atlas.uv(Sprite::Circle);
  int cx = int((uv.min.x + uv.max.x) * 0.5f * float(atlas.width()));
  int cy = int((uv.min.y + uv.max.y) * 0.5f * float(atlas.height()));
  EXPECT_EQ(atlas.bitmap()[size_t(cy) * size_t(atlas.width()) + size_t(cx)], 255);
  // Another sprite's cell is still empty.
  Rect star = atlas.uv(Sprite::Star);
  // The star's place is known although ensure was not called for it; asking for uv must not draw
  // the cell.
  int sx = int((star.min.x + star.max.x) * 0.5f * float(atlas.width()));
  int sy = int((star.min.y + star.max.y) * 0.5f * float(atlas.height()));
  EXPECT_EQ(atlas.bitmap()[size_t(sy) * size_t(atlas.width()) + size_t(sx)], 0);
}

class UiFont : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test lays out text with fonts
  // that did not load.
  void SetUp() override { ASSERT_TRUE(fonts.load(IRONHOLD_SOURCE_CONTENT)) << "DejaVu fonts not in generated/fonts"; }
  FontLibrary fonts;
};

TEST_F(UiFont, LabelBecomesGlyphsInTheAtlas) {
  TextRun run;
  TextStyle style;
  style.pixels = 32;
  fonts.layout("Time's Up", style, {400, 60}, run);
  EXPECT_EQ(run.quads.size(), 8u);  // nine characters, one space
  EXPECT_EQ(run.lines, 1);
  // Every glyph lies in the box and has ink in the atlas.
  for (const GlyphQuad& q : run.quads) {
    EXPECT_GE(q.min.x, 0);
    EXPECT_LE(q.max.x, 400);
    int inked = 0;
    // Multiplying by kSize turns uv into texels. The loop walks the glyph's cell and counts texels
    // above half strength.
    for (float y = q.uvMin.y * GlyphAtlas::kSize; y < q.uvMax.y * GlyphAtlas::kSize; ++y)
      for (float x = q.uvMin.x * GlyphAtlas::kSize; x < q.uvMax.x * GlyphAtlas::kSize; ++x)
        inked += fonts.atlas().coverage(int(x), int(y)) > 128;
    EXPECT_GT(inked, 0);
  }
  // The same text again finds its glyphs in the atlas.
  size_t glyphs = fonts.atlas().glyphCount();
  // The same characters in another order: a higher glyph count would mean that some were
  // rasterised twice.
  fonts.layout("Up Time's", style, {400, 60}, run);
  EXPECT_EQ(fonts.atlas().glyphCount(), glyphs);
}

TEST_F(UiFont, AlignmentPlacesTheLineInTheBox) {
  struct Case {
    HAlign h;
    VAlign v;
    float left, right;  // expected ink extent of the line, within a few pixels
  };
  TextStyle style;
  style.pixels = 24;
  TextRun probe;
  // A first layout in an empty box measures the line; its width gives the expected left and right
  // edges below.
  fonts.layout("00:09", style, {0, 0}, probe);
  float w = probe.extent.x;
  const Case cases[] = {
      {HAlign::Left, VAlign::Top, 0, w},
      {HAlign::Center, VAlign::Middle, (300 - w) / 2, (300 + w) / 2},
      {HAlign::Right, VAlign::Bottom, 300 - w, 300},
  };
  for (const auto& c : cases) {
    TextRun run;
    style.hAlign = c.h;
    style.vAlign = c.v;
    fonts.layout("00:09", style, {300, 100}, run);
    // The bounds start inside out, so the first quad replaces them.
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const auto& q : run.quads) {
      lo = std::min(lo, q.min.x);
      hi = std::max(hi, q.max.x);
      top = std::min(top, q.min.y);
      bottom = std::max(bottom, q.max.y);
    }
    EXPECT_NEAR(lo, c.left, 4) << int(c.h);
    EXPECT_NEAR(hi, c.right, 4) << int(c.h);
    // Box y grows downward over 100 units: a top line starts near 0, a middle one centres on 50,
    // and a bottom one ends close to 100.
    if (c.v == VAlign::Top) {
      EXPECT_LT(top, 10);
    } else if (c.v == VAlign::Middle) {
      EXPECT_NEAR((top + bottom) / 2, 50, 6);
    } else {
      EXPECT_GT(bottom, 85);
    }
  }
}

TEST_F(UiFont, LongTextWrapsAtSpacesInsideTheBox) {
  TextStyle style;
  style.pixels = 20;
  style.hAlign = HAlign::Left;
  TextRun run;
  fonts.layout("Get Key from Ground to Unlock the Door", style, {150, 200}, run);
  EXPECT_GE(run.lines, 3);
  for (const auto& q : run.quads) EXPECT_LE(q.max.x, 151);
  // Without wrapping the text stays on one line even though it is wider than the box. The newline
  // in the last layout still breaks it, because that does not depend on wrap.
  style.wrap = false;
  fonts.layout("Get Key from Ground to Unlock the Door", style, {150, 200}, run);
  EXPECT_EQ(run.lines, 1);
  fonts.layout("two\nlines", style, {150, 200}, run);
  EXPECT_EQ(run.lines, 2);
}

TEST(UiText, Utf8DecodesAndSurvivesDamage) {
  struct Case {
    const char* text;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"$12", {'$', '1', '2'}},
      {"caf\xc3\xa9", {'c', 'a', 'f', 0xE9}},
      {"\xe2\x82\xac", {0x20AC}},
      {"\xf0\x9f\x98\x80", {0x1F600}},
      {"a\xc3", {'a', 0xFFFD}},          // cut short
      {"\xff" "b", {0xFFFD, 'b'}},       // not UTF-8 at all
  };
  // Shared by the rows, so decodeUtf8 must replace the previous contents; appending would fail
  // from the second row on. A damaged sequence yields one U+FFFD and the good characters around it
  // survive.
  std::vector<uint32_t> out;
  for (const auto& c : cases) {
    decodeUtf8(c.text, out);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

}  // namespace
