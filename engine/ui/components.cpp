/*
 * Publishes the fields of the UI components under the names that scene files and scripts use, and
 * holds their small amount of behaviour. A canvas joins the world's UiSystem when enabled and
 * leaves it when disabled. An image guards its fill amount on both routes in, the setter and the
 * reflected field, through one shared clamp. Its drawn colour combines its own colour with a tint
 * that a button sets.
 */
#include "engine/ui/components.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

// ---- Canvas ----

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("referenceResolution", &Canvas::referenceResolution)
      .field("scaleMode", &Canvas::scaleMode, {"matchWidthOrHeight", "expand", "shrink", "constantPixelSize"})
      .field("match", &Canvas::match)
      .field("scaleFactor", &Canvas::scaleFactor)
      .field("sortOrder", &Canvas::sortOrder)
      .field("worldSpace", &Canvas::worldSpace)
      .field("worldUnit", &Canvas::worldUnit);
}

void Canvas::onEnable() {
  // In a world without a UiSystem the canvas is simply not added, and enabling it still succeeds.
  if (auto* ui = world().service<UiSystem>()) ui->addCanvas(*this);
}

void Canvas::onDisable() {
  if (auto* ui = world().service<UiSystem>()) ui->removeCanvas(*this);
}

// ---- UIRect ----

void UIRect::describe(TypeBuilder<UIRect>& t) {
  t.field("anchorMin", &UIRect::anchorMin)
      .field("anchorMax", &UIRect::anchorMax)
      .field("pivot", &UIRect::pivot)
      .field("anchoredPosition", &UIRect::anchoredPosition)
      .field("sizeDelta", &UIRect::sizeDelta)
      .field("clipChildren", &UIRect::clipChildren);
}

void UIRect::stretch(float inset) {
  // With the anchors on the parent's corners, sizeDelta is the difference from the parent's size.
  // An inset of 10 gives -20 on each axis, so a 300 by 200 parent leaves 280 by 180. The pivot is
  // left as it was.
  anchorMin = Vec2(0);
  anchorMax = Vec2(1);
  anchoredPosition = Vec2(0);
  sizeDelta = Vec2(-2 * inset);
}

// ---- Image ----

namespace {

// NaN is tested first because it fails every ordinary comparison and could pass through a clamp.
// 1.7 becomes 1, -0.2 becomes 0 and NaN becomes 0.
float clampFill(float v) { return std::isnan(v) ? 0.f : clamp01(v); }

}  // namespace

void Image::setFillAmount(float amount) { fillAmount_ = clampFill(amount); }

Color Image::displayedColor() const {
  return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

void Image::describe(TypeBuilder<Image>& t) {
  // The loop below finds "fillAmount" by this name; renaming it in one place only would silently
  // drop the clamp.
  t.field("color", &Image::color)
      .field("sprite", &Image::sprite, spriteNames())
      .field("fillMethod", &Image::fillMethod, {"none", "horizontal", "vertical", "radial360"})
      .field("fillOrigin", &Image::fillOrigin)
      .field("fillClockwise", &Image::fillClockwise)
      .field("fillAmount", &Image::fillAmount_)
      .field("raycastTarget", &Image::raycastTarget)
      .field("preserveAspect", &Image::preserveAspect)
      .field("cornerRadius", &Image::cornerRadius);
  // Scene files and scripts write fields straight to memory: the fill's writer clamps
  // too, so no path can leave it outside 0..1.
  for (auto& f : t.info().fields)
    if (f.name == "fillAmount")
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        float x;
        // A value that is not a number is refused with a message, and the field keeps its old
        // contents.
        if (!setNumber(v, x)) {
          e = describeMismatch(fi, v);
          return false;
        }
        *static_cast<float*>(p) = clampFill(x);
        return true;
      };
}

// ---- Text ----

void Text::describe(TypeBuilder<Text>& t) {
  // The cached run, laid-out text and layout count are results, so they are not registered here.
  t.field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment, {"left", "center", "right"})
      .field("verticalAlignment", &Text::verticalAlignment, {"top", "middle", "bottom"})
      .field("bold", &Text::bold)
      .field("wrap", &Text::wrap)
      .field("lineSpacing", &Text::lineSpacing)
      .field("outlineWidth", &Text::outlineWidth)
      .field("outlineColor", &Text::outlineColor)
      .field("shadowOffset", &Text::shadowOffset)
      .field("shadowColor", &Text::shadowColor)
      .field("raycastTarget", &Text::raycastTarget);
}

}  // namespace engine::ui
