#pragma once
// The UI system: each frame it lays out every canvas and hands pointer presses, moves
// and lifts to controls (in frameStart, after the input module has read this frame's
// events, so install the input module first). It turns what is visible into triangles
// for the renderer's 2D overlay only when a frame is drawn: the renderer asks it, as the
// world's OverlaySource, just before drawing, so headless runs that draw only for
// screenshots build no triangles in between, and a screenshot taken between frames
// still shows the UI as it is then.
//
// Without a renderer the UI still lays out, hit-tests and builds its draw list every
// frame (in its render phase) against a fixed screen size (setScreenSize), which is how
// tests and headless runs without GLES use it.
//
// Screen canvases keep their last layout while nothing it read has changed: the
// hierarchy (World::hierarchyVersion), the screen, the canvases, and per element its
// UIRect's placement and its transform's scale and rotation; an element whose own
// placement changed is laid out again with what lies below it. World canvases follow
// the camera and are laid out every time.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/draw2d.h"
#include "engine/ui/components.h"
#include "engine/ui/controls.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "engine/ui/sprites.h"

namespace engine {
class Input;
}

namespace engine::ui {

// One pointer as the UI sees it in a frame (from the input module's pointers).
struct PointerSample {
  int id = 0;
  Vec2 pos{0};              // screen pixels, top-left origin
  bool down = false;        // held at the end of the frame
  bool pressed = false;     // went down this frame
  bool released = false;    // went up this frame (a tap can do both)
};

class UiSystem : public System, public OverlaySource {
 public:
  // Adds itself to the world as a system and as the UiSystem and OverlaySource services.
  explicit UiSystem(World& world);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  World& world() const { return world_; }

  void frameStart(World&) override;
  void render(World&) override;
  void sceneWillUnload(World&) override;
  // Builds the draw list and queues it, with the atlas texture, into the overlay.
  void queueOverlay(Draw2D& overlay) override;

  // ---- screen ----
  // The renderer's screen size when there is one; otherwise this (1280×720 at first).
  void setScreenSize(Vec2 pixels) { fallbackScreen_ = pixels; }
  Vec2 screenSize() const;

  // ---- layout and drawing (run by the frame, and when the renderer draws) ----
  void layout();
  // Lays out and rebuilds the draw list from what is visible now.
  const DrawList& buildDrawList();
  // The draw list last built: for the last drawn frame, or the last frame when there
  // is no renderer.
  const DrawList& drawList() const { return drawList_; }

  // ---- pointers ----
  // The topmost raycast target under a screen point (nullptr: nothing of the UI).
  GameObject* hitTest(Vec2 screen);
  // The control a press at `screen` would reach, or nullptr.
  Control* controlAt(Vec2 screen);
  // The pointer id scripted clicks use (the mouse is 0, fingers count up from 1).
  static constexpr int kScriptPointer = 1000;

  // A point in an element's own frame (canvas units, origin at its pivot); false when
  // the element was not laid out this frame.
  bool screenToLocal(const GameObject& element, Vec2 screen, Vec2& local) const;
  // Where an element's centre is on screen, laid out now; false when it is not shown.
  bool screenCentre(const GameObject& element, Vec2& screen);

  // New presses in the next `seconds` of unscaled time reach no control: the tap that
  // closed an overlay (a second tap on its close button) must not land on what it
  // uncovers. Presses already held go on.
  void ignorePressesFor(float seconds) { ignorePressesUntil_ = world_.time().unscaledTime() + seconds; }

  // ---- input feeding (used by controls) ----
  // Each control feeds an axis on its own; when several feed one name at once (the stick
  // and the camera drag area both on "Mouse X" under two thumbs), the input reads the
  // largest magnitude. A control's later write replaces its own earlier one.
  void setAxis(const void* control, std::string_view name, float value);
  void clearAxis(const void* control, std::string_view name);
  void setButton(std::string_view name, bool down);

  // ---- resources ----
  FontLibrary& fonts() { return fonts_; }
  SpriteAtlas& sprites() { return sprites_; }

  void addCanvas(Canvas& canvas);
  void removeCanvas(Canvas& canvas);

 private:
  struct AxisFeed {
    const void* control;
    std::string name;
    float value;
  };
  void pushAxis(std::string_view name);
  std::vector<AxisFeed> axisFeeds_;
  double ignorePressesUntil_ = -1;
  struct Node {
    GameObject* object;
    Frame2 frame;       // element frame → screen
    Rect local;         // element rectangle in its frame
    bool clipped;
    Rect clip;          // screen pixels
    Image* image;
    Text* text;
    Control* control;
  };
  struct Capture {
    int pointer;
    Ref<Control> control;
    Vec2 last;
  };

  // What laying out a screen element read, besides the hierarchy: when all of it is
  // the same, so is the element's node.
  struct NodeInputs {
    UIRect* rect;
    Slider* slider;
    Placement placement;
    bool clipChildren;
    bool canvasRoot;
    Vec3 scale;
    Quat rotation;
    Frame2 parentFrame;
    Rect parentLocal;
    uint32_t end;  // one past the element's last descendant node
  };
  // Appends the nodes of `o` and below to `out` (and what each read to `inputs`).
  void walk(std::vector<Node>& out, std::vector<NodeInputs>* inputs, GameObject& o, const Frame2& parentFrame,
            const Rect& parentLocal, bool clipped, const Rect& clip, bool isCanvasRoot);
  // The screen canvases' last layout brought up to date where an element's own inputs
  // changed; false when that cannot be done in place.
  bool refreshScreenNodes(bool& changed);
  static bool sameInputs(const NodeInputs& in, const GameObject& o);
  // What a component is to the UI (kImage, ...), found once per component type: the
  // layout walks every element every frame, and a cast per component per frame adds up.
  enum Role : uint8_t { kImage = 1, kText = 2, kControl = 4, kRect = 8, kSlider = 16 };
  uint8_t rolesOf(const Component& c);
  int hitNode(Vec2 screen) const;
  Control* handlerOf(int node) const;
  void gatherPointers();  // the input module's mouse and fingers
  void handlePointers();
  Capture* captureOf(int pointer);
  void dropCapture(int pointer, bool lost);
  void drawNode(const Node& n);
  void drawImage(const Node& n, Image& image);
  void drawText(const Node& n, Text& text);
  void submit(Draw2D& overlay);

  World& world_;
  Vec2 fallbackScreen_{1280, 720};
  struct Placed {
    Canvas* canvas;
    Frame2 frame;
    Rect local;
    float depth;  // world canvases: distance along the camera's view
  };
  bool placeWorldCanvas(Canvas& canvas, Vec2 screen, Placed& out) const;
  std::unordered_map<const TypeInfo*, uint8_t> roles_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Placed> ordered_;
  std::vector<Node> nodes_;  // world canvases' nodes, then the screen canvases'
  std::vector<Node> worldNodes_, screenNodes_, scratchNodes_;
  std::vector<NodeInputs> screenInputs_, scratchInputs_;
  std::vector<Placed> screenPlaced_;  // the screen canvases the screen nodes were laid out for
  uint64_t screenVersion_ = UINT64_MAX;  // the hierarchy version they were laid out at
  Vec2 screenLaid_{-1};
  bool nodesCurrent_ = false;  // nodes_ holds screenNodes_ as they are, no world nodes
  uint64_t laidOutFrame_ = UINT64_MAX;
  std::vector<PointerSample> pointers_;
  std::vector<Capture> captures_;
  bool inFrame_ = false;
  std::vector<Control*> refreshList_;
  DrawList drawList_;
  FontLibrary fonts_;
  SpriteAtlas sprites_;

  // The atlas texture: sprites on top, glyphs below, in one bitmap.
  static constexpr int kAtlasWidth = GlyphAtlas::kSize;
  int atlasHeight() const { return sprites_.height() + GlyphAtlas::kSize; }
  Rect spriteUv(Sprite s) const;
  Vec2 glyphUv(Vec2 uv) const;
  void composeAtlas(bool spritesPart, bool glyphsPart);

  // Made on the first submit, remade for a new overlay.
  Draw2D* draw2d_ = nullptr;
  TextureId atlasTexture_;
};

}  // namespace engine::ui
