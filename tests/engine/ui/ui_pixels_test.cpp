// The UI drawn for real: offscreen GLES through Mesa, pixels read back.
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using engine::ui::FillMethod;
using engine::ui::Text;
using engine::ui::UIRect;
using UiImage = engine::ui::Image;
using Picture = engine::Image;  // the renderer's captured frame

namespace {

// Draws small scenes with the real renderer and counts the pixels of a given colour in regions of
// the captured frame. The fixture adds a renderer to UiWorld's world and loads the scene below; a
// test changes components, calls shot() to run a frame and capture it, and compares counts. Shapes
// whose edges fall on whole pixels are compared exactly, while radial fills, glyphs and the
// perspective view get tolerances. The on-demand fixture at the end turns off drawing on each
// frame and captures between frames instead.
constexpr int kW = 320, kH = 180;

// Canvas units are pixels here (reference = screen). Panel: 200×100 with its
// bottom-left at canvas (20, 20), i.e. screen x 20..220, y 60..160.
const char* kScene = R"(
object "Cam"
  component Camera
    background = 0 0 0 1
  end
end
object "Canvas"
  component Canvas
    referenceResolution = 320 180
  end
  object "Panel"
    component UIRect
      anchorMin = 0 0
      anchorMax = 0 0
      pivot = 0 0
      anchoredPosition = 20 20
      sizeDelta = 200 100
    end
    component Image
      color = 1 0 0 1
      fillMethod = "horizontal"
      fillAmount = 0.5
    end
  end
  object "Label"
    component UIRect
      anchorMin = 0 1
      anchorMax = 1 1
      pivot = 0.5 1
      sizeDelta = 0 40
    end
    component Text
      text = "IRONHOLD"
      fontSize = 28
      bold = true
      color = 1 1 1 1
    end
  end
  object "Window"
    component UIRect
      anchorMin = 1 0
      anchorMax = 1 0
      pivot = 1 0
      anchoredPosition = -10 10
      sizeDelta = 80 80
      clipChildren = true
    end
    object "Big"
      component UIRect
        sizeDelta = 300 300
      end
      component Image
        color = 0 0 1 1
        sprite = "rounded"
        cornerRadius = 0
      end
    end
  end
end
)";

class UiPixels : public uitest::UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    // The type registry is global and outlives a test, so the renderer's types are registered once
    // per process. This has to happen before load, since the scene names a Camera component.
    static bool registered = false;
    if (!registered) render::registerTypes(TypeRegistry::global());
    registered = true;
    renderer = render::install(world, config);
    ASSERT_TRUE(renderer) << "no offscreen GLES 3 context";
    load(kScene);
  }
  // Members of a derived class are destroyed before those of its base. Without this the renderer
  // would go first, as ui belongs to UiWorld.
  void TearDown() override {
    ui.reset();  // before the renderer it draws through
    renderer.reset();
  }
  // The frame has to run first, so that changes made by the test are laid out and drawn before the
  // capture.
  Picture shot() {
    frames();
    return renderer->capture();
  }
  // Pixels in [x0,x1)×[y0,y1) that pass `test`.
  template <class F>
  static int count(const Picture& img, int x0, int y0, int x1, int y1, F test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
  }
  static bool red(Color c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
  static bool blue(Color c) { return c.b > 0.9f && c.r < 0.1f; }
  static bool bright(Color c) { return c.r > 0.5f && c.g > 0.5f && c.b > 0.5f; }
  // The background is black, so this picks up even faint antialiased edges. It is used where
  // nothing at all may be drawn.
  static bool lit(Color c) { return c.r + c.g + c.b > 0.05f; }

  RenderConfig config{kW, kH, true};
  std::unique_ptr<Renderer> renderer;
};

TEST_F(UiPixels, HalfFilledImageCoversHalfItsRectangle) {
  Picture img = shot();
  // Half of the 200-pixel width is x 20..120. The edges lie on whole pixels, hence the exact
  // count.
  EXPECT_EQ(count(img, 20, 60, 220, 160, red), 100 * 100);
  EXPECT_EQ(count(img, 120, 60, 220, 160, red), 0) << "the right half stays empty";

  get<UiImage>("Canvas/Panel").fillMethod = FillMethod::Radial360;
  img = shot();
  int n = count(img, 20, 60, 220, 160, red);
  EXPECT_NEAR(n, 100 * 100, 200) << "half the area, give or take the edge pixels";
  // Starts one column past the dividing line at x = 120, whose pixels may be partly covered.
  EXPECT_EQ(count(img, 121, 60, 220, 160, red), 0) << "from the bottom, clockwise: the left half";
}

TEST_F(UiPixels, FillAboveOneDrawsTheWholeImageAndNoMore) {
  get<UiImage>("Canvas/Panel").setFillAmount(1.3f);
  Picture img = shot();
  EXPECT_EQ(count(img, 20, 60, 220, 160, red), 200 * 100);
  // Counting the whole screen as well shows that the surplus 0.3 did not spill outside the
  // rectangle.
  EXPECT_EQ(count(img, 0, 0, kW, kH, red), 200 * 100);
}

TEST_F(UiPixels, ALabelDrawsGlyphPixelsInItsRectangle) {
  Picture img = shot();
  int inside = count(img, 0, 0, kW, 40, bright);
  EXPECT_GT(inside, 300) << "eight bold capitals at 28 px";
  // The strip has 320 × 40 = 12800 pixels; solid blocks in place of letters would pass the lower
  // limit but could exceed this one.
  EXPECT_LT(inside, kW * 40 / 2);
  // Centred: ink on both sides of the middle, none at the far edges.
  EXPECT_GT(count(img, 100, 0, 160, 40, bright), 50);
  EXPECT_GT(count(img, 160, 0, 220, 40, bright), 50);
  EXPECT_EQ(count(img, 0, 0, 20, 40, lit), 0);

  get<Text>("Canvas/Label").text = "";
  img = shot();
  EXPECT_EQ(count(img, 0, 0, kW, 40, lit), 0);
}

TEST_F(UiPixels, AnInactivePanelDrawsNothing) {
  // Proves that the scene is visible to begin with, so the zero below cannot come from a capture
  // that is blank anyway.
  EXPECT_GT(count(shot(), 0, 0, kW, kH, lit), 0);
  obj("Canvas/Panel").setActive(false);
  obj("Canvas/Label").setActive(false);
  obj("Canvas/Window").setActive(false);
  Picture img = shot();
  EXPECT_EQ(count(img, 0, 0, kW, kH, lit), 0);
  obj("Canvas/Panel").setActive(true);
  img = shot();
  EXPECT_EQ(count(img, 0, 0, kW, kH, red), 100 * 100);
}

TEST_F(UiPixels, ClippingKeepsChildrenInsideTheirParent) {
  // The window is 80×80 at the bottom right (screen x 230..310, y 90..170); its child
  // is far larger.
  Picture img = shot();
  EXPECT_EQ(count(img, 230, 90, 310, 170, blue), 80 * 80);
  // The same count over the whole screen as inside the window means that no blue escaped the clip.
  EXPECT_EQ(count(img, 0, 0, kW, kH, blue), 80 * 80);
}

TEST_F(UiPixels, RoundedPanelsHaveRoundCorners) {
  auto& big = get<UiImage>("Canvas/Window/Big");
  big.cornerRadius = 20;
  // Shrunk to the window's own size, so that the child's corners meet the window's. At 300×300
  // they would lie outside the clip and could not be seen.
  get<UIRect>("Canvas/Window/Big").sizeDelta = Vec2(80, 80);
  Picture img = shot();
  EXPECT_TRUE(blue(img.pixel(270, 130))) << "centre";
  EXPECT_FALSE(lit(img.pixel(230, 90))) << "the corner pixel is cut away";
  EXPECT_TRUE(blue(img.pixel(270, 90))) << "the middle of the top edge is not";
}

TEST_F(UiPixels, AWorldCanvasSitsOverItsObjectAndHidesBehindTheCamera) {
  // A 100×20-unit bar of 1 cm units, 5 m in front of the camera: 1 m × 0.2 m, which a
  // 60° view 180 pixels high shows 31 × 6 pixels big at the centre of the screen.
  load(R"(
object "Cam"
  component Camera
    background = 0 0 0 1
  end
end
object "Guard"
  position 0 0 5
  object "Bar Holder"
    component Canvas
      worldSpace = true
      worldUnit = 0.01
      referenceResolution = 100 20
    end
    object "Bar"
      component Image
        color = 1 0 0 1
      end
    end
  end
end
)");
  Picture img = shot();
  // The tolerance is about one pixel along each edge of the bar, because its projected size is not
  // a whole number of pixels.
  EXPECT_NEAR(count(img, 0, 0, kW, kH, red), 31 * 6, 31 * 2 + 6 * 2);
  EXPECT_TRUE(red(img.pixel(160, 90)));
  // Twenty pixels right of the centre, beyond the bar's half width of about 15.6.
  EXPECT_FALSE(red(img.pixel(180, 90)));
  obj("Guard").transform().setPosition({0, 0, -5});
  EXPECT_EQ(count(shot(), 0, 0, kW, kH, red), 0);
}

// Headless play: the renderer draws only when a picture is asked for.
class UiPixelsOnDemand : public UiPixels {
 protected:
  // The constructor runs before SetUp, which hands config to the renderer; set later, the flag
  // would miss the install.
  UiPixelsOnDemand() { config.renderEveryFrame = false; }
};

TEST_F(UiPixelsOnDemand, TapsWorkAndAPictureBetweenFramesShowsTheUiAsItIsThen) {
  // The panel becomes a button; its red half is screen x 20..120, y 60..160.
  auto* counter = obj("Canvas").addComponent<uitest::Counter>();
  obj("Canvas/Panel").addComponent<ui::Button>()->onClick.push_back({Ref<GameObject>(&obj("Canvas")), "Hit", {}});
  // Input has to work from the frame alone, with no picture drawn yet.
  tap({70, 110});
  EXPECT_EQ(counter->clicks, 1);
  frames(2);
  EXPECT_EQ(world.service<Draw2D>()->queuedVertices(), 0u) << "frames that are not drawn build no overlay";

  get<UiImage>("Canvas/Panel").color = Color{0, 0, 1, 1};
  // Captures directly instead of through shot(), whose extra frame would pick up the new colour
  // and hide the case being tested.
  Picture img = renderer->capture();
  EXPECT_EQ(count(img, 20, 60, 220, 160, blue), 100 * 100) << "the colour set after the last frame";
  EXPECT_EQ(count(img, 20, 60, 220, 160, red), 0);
  int overlay = renderer->stats().overlayVertices;
  EXPECT_GT(overlay, 0);
  // A second draw with no frame between. If the overlay were added to what was queued before, the
  // vertex count would grow.
  renderer->drawFrame();
  EXPECT_EQ(renderer->stats().overlayVertices, overlay) << "drawn again, the UI is queued once";
  tap({70, 110});
  EXPECT_EQ(counter->clicks, 2);
}

}  // namespace
