#pragma once
// The screen UI's building blocks, set up in scene files by these names:
//
//   object "HUD"
//     component Canvas                      # root of a UI tree, scaled from 1280×720
//     object "Life"
//       component UIRect
//         anchorMin = 0 1                   # top-left corner of the parent
//         anchorMax = 0 1
//         pivot = 0 1
//         anchoredPosition = 20 -20         # canvas units (reference pixels), y up
//         sizeDelta = 300 24
//       end
//       component Image
//         sprite = "rounded"
//         color = #d03030
//         fillMethod = "horizontal"
//         fillAmount = 1
//       end
//     end
//   end
//
// An object below a Canvas is drawn after its parent and before its later siblings;
// it shows while it is active in the hierarchy (and its Image/Text component enabled).
// An object without a UIRect fills its parent. The object's transform adds scale
// (x, y) and rotation about z around the pivot; its position is not used: UIRect
// places the element.
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/font.h"
#include "engine/ui/geometry.h"
#include "engine/ui/layout.h"
#include "engine/ui/sprites.h"

namespace engine::ui {

class UiSystem;

// The root of a UI tree. A screen canvas covers the screen, scaled from its reference
// resolution. A world canvas (worldSpace) is a `referenceResolution`-sized board
// centred on its object's position in the 3D world and facing the camera, one canvas
// unit being `worldUnit` metres (health bars over heads); it hides behind the camera.
// World canvases draw first, farthest first; then screen canvases in `sortOrder`
// (then in the order they were enabled). A canvas below another is part of that one.
class Canvas : public Component {
  IH_COMPONENT(Canvas)
 public:
  Vec2 referenceResolution{1280, 720};
  ScaleMode scaleMode = ScaleMode::MatchWidthOrHeight;
  float match = 0.5f;        // 0 fits the reference width, 1 its height
  float scaleFactor = 1;     // ConstantPixelSize only
  int sortOrder = 0;
  bool worldSpace = false;
  float worldUnit = 0.01f;   // metres per canvas unit, world canvases only

  // Screen pixels per canvas unit at the last layout.
  float scale() const { return scale_; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class UiSystem;
  float scale_ = 1;
};

// Placement of an element in its parent (see layout.h for the rule). Also holds the
// result of the last layout, for code that needs to know where something is.
class UIRect : public Component {
  IH_COMPONENT(UIRect)
 public:
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0};
  Vec2 sizeDelta{100, 100};
  // Children are drawn, and take pointers, only inside this rectangle.
  bool clipChildren = false;

  Placement placement() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
  // Stretch over the whole parent, `inset` canvas units in from each edge.
  void stretch(float inset = 0);

  // ---- last layout (valid once the UI has laid out a frame with this element) ----
  bool laidOut() const { return laidOut_; }
  // The element's rectangle in its own frame (canvas units, origin at the pivot).
  const Rect& localRect() const { return local_; }
  Vec2 size() const { return local_.size(); }
  // Its own frame → screen pixels.
  const Frame2& screenFrame() const { return frame_; }
  // Screen-pixel bounds (top-left origin).
  Rect screenBounds() const { return mapBounds(frame_, local_); }
  Vec2 screenCenter() const { return frame_.apply(local_.center()); }

 private:
  friend class UiSystem;
  Frame2 frame_;
  Rect local_;
  bool laidOut_ = false;
};

// A tinted sprite, optionally filled part-way. `fillAmount` is kept within 0..1 by the
// image itself, however it is written (scene file, code, script).
class Image : public Component {
  IH_COMPONENT(Image)
 public:
  Color color;
  Sprite sprite = Sprite::None;
  FillMethod fillMethod = FillMethod::None;
  int fillOrigin = 0;        // see FillSpec
  bool fillClockwise = true;
  bool raycastTarget = true; // takes pointers (and blocks what lies below)
  bool preserveAspect = false;
  float cornerRadius = 16;   // "rounded": corner size in canvas units

  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);

  // Colour as drawn: `color` times the tint of a button that targets this image.
  Color displayedColor() const;

 private:
  friend class Button;
  friend class UiSystem;
  float fillAmount_ = 1;
  Color tint_;
};

// A label in DejaVu Sans. Changing `text` (or calling setText) re-lays out this label
// alone, on the next draw.
class Text : public Component {
  IH_COMPONENT(Text)
 public:
  std::string text;
  float fontSize = 24;       // canvas units
  Color color;
  HAlign alignment = HAlign::Center;
  VAlign verticalAlignment = VAlign::Middle;
  bool bold = false;
  bool wrap = true;
  float lineSpacing = 1;
  float outlineWidth = 0;    // canvas units; 0 draws no outline
  Color outlineColor{0, 0, 0, 1};
  Vec2 shadowOffset{0, 0};   // canvas units; 0,0 draws no shadow
  Color shadowColor{0, 0, 0, 0.5f};
  bool raycastTarget = false;

  void setText(std::string_view t) {
    if (text != t) text.assign(t);
  }
  // The glyphs of the last draw (pixels in the label's box) and how often the label has
  // been laid out since it was made.
  const TextRun& run() const { return run_; }
  uint32_t layoutCount() const { return layouts_; }

 private:
  friend class UiSystem;
  TextRun run_;
  std::string laidText_;
  TextStyle laidStyle_;
  Vec2 laidBox_{-1};
  uint32_t layouts_ = 0;
};

}  // namespace engine::ui
