/*
 * Turns pointer events into operation calls, slider values and virtual input. A control claims a
 * pointer by storing its id in pointerDown and refuses a second one until the id is back at -1.
 * Joystick and TouchPad keep a value that refresh passes to the UiSystem as two axes, while
 * TouchButton reports its button at once. Those three also let go of their input when disabled, so
 * nothing stays pressed.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {
namespace {

// An unset reference and an object without a UIRect both give nullptr, so callers treat the parts
// of a control as optional.
UIRect* rectOf(const Ref<GameObject>& o) { return o ? o->getComponent<UIRect>() : nullptr; }

// Writes a pair of virtual axes while `held`; once it is not, lets go of them (once), so
// the platform's own axes of those names show through again.
void feedAxes(UiSystem& ui, const void* control, bool held, const std::string& horizontal,
              const std::string& vertical, Vec2 value, bool& feeding) {
  // A held control writes its axes even when the value is zero. `feeding` outlasts the touch, so
  // the first call after release still knows there is something to clear.
  if (held) {
    ui.setAxis(control, horizontal, value.x);
    ui.setAxis(control, vertical, value.y);
    feeding = true;
  } else if (feeding) {
    ui.clearAxis(control, horizontal);
    ui.clearAxis(control, vertical);
    feeding = false;
  }
}

}  // namespace

// ---- Button ----

void Button::describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable)
      .field("targetImage", &Button::targetImage)
      .field("normalColor", &Button::normalColor)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor)
      .field("onClick", &Button::onClick)
      .field("onPress", &Button::onPress)
      .field("onRelease", &Button::onRelease);
}

Image* Button::target() const {
  // An explicit target wins over the image on the button's own object; with neither, the result is
  // null and no tint is applied.
  if (Image* i = targetImage.get()) return i;
  return object().getComponent<Image>();
}

void Button::applyTint() {
  // Disabled beats pressed, and a held button whose pointer has slid off shows the normal colour
  // again. Only the tint changes, so the image's own colour survives.
  if (Image* image = target())
    image->tint_ = !interactable ? disabledColor : (held() && over_) ? pressedColor : normalColor;
}

void Button::call(const std::vector<CallBinding>& list, const char* source) {
  // By index: a called operation may edit this button's lists.
  for (size_t i = 0; i < list.size(); ++i) world().callBinding(list[i], source);
}

// A click without a pointer: only onClick runs, not onPress or onRelease. False means the button
// was disabled or inactive and nothing was called.
bool Button::press(const char* source) {
  if (!interactable || !isActiveAndEnabled()) return false;
  call(onClick, source);
  return true;
}

bool Button::pointerDown(UiSystem&, const PointerEvent& e) {
  if (held()) return false;
  pointer_ = e.pointer;
  over_ = true;
  call(onPress, "button");
  return true;
}

// This affects the tint only; whether a release counts as a click is decided by `inside` in
// pointerUp.
void Button::pointerMove(UiSystem& ui, const PointerEvent& e) { over_ = ui.controlAt(e.screen) == this; }

void Button::pointerUp(UiSystem&, const PointerEvent&, bool inside) {
  // State is cleared before the calls, so the called operations already find the button released.
  // onRelease runs first, and a release outside runs it alone.
  pointer_ = -1;
  over_ = false;
  call(onRelease, "button");
  if (inside) call(onClick, "button");
}

void Button::pointerLost(UiSystem&, int) {
  // Without this check, onRelease could run with no press before it.
  if (!held()) return;
  pointer_ = -1;
  over_ = false;
  call(onRelease, "button");
}

// ---- Slider ----

void Slider::describe(TypeBuilder<Slider>& t) {
  // The raw value is registered and value() limits it when read, so the value and its bounds can
  // be set in any order.
  t.field("interactable", &Slider::interactable)
      .field("value", &Slider::value_)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("direction", &Slider::direction, {"leftToRight", "rightToLeft", "bottomToTop", "topToBottom"})
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect);
}

float Slider::value() const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // std::clamp needs lo <= hi, hence the sorted bounds, and it would let NaN through, hence the
  // separate test.
  float v = std::isnan(value_) ? lo : std::clamp(value_, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  float span = maxValue - minValue;
  // The signed span makes swapped bounds work: from 10 down to 0, a value of 2.5 gives -7.5 / -10
  // = 0.75. Equal bounds would divide by zero.
  return span == 0 ? 0.f : clamp01((value() - minValue) / span);
}

void Slider::place() {
  float t = normalizedValue();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  if (UIRect* fill = rectOf(fillRect)) {
    // The fill grows from the end where the direction starts. At t = 0.25, left to right spans 0
    // to 0.25 and right to left spans 0.75 to 1.
    float a = reversed ? 1 - t : 0, b = reversed ? 1 : t;
    fill->anchorMin = horizontal ? Vec2(a, 0) : Vec2(0, a);
    fill->anchorMax = horizontal ? Vec2(b, 1) : Vec2(1, b);
  }
  if (UIRect* handle = rectOf(handleRect)) {
    float at = reversed ? 1 - t : t;
    // Equal anchors on the sliding axis pin the handle to a point without stretching it; the other
    // axis keeps its own anchors.
    if (horizontal) handle->anchorMin.x = handle->anchorMax.x = at;
    else handle->anchorMin.y = handle->anchorMax.y = at;
  }
}

bool Slider::pointerDown(UiSystem& ui, const PointerEvent& e) {
  if (pointer_ >= 0) return false;
  pointer_ = e.pointer;
  // The value jumps to the pressed point at once, before any movement.
  dragTo(ui, e.screen);
  return true;
}

void Slider::pointerMove(UiSystem& ui, const PointerEvent& e) { dragTo(ui, e.screen); }

void Slider::dragTo(UiSystem& ui, Vec2 screen) {
  Vec2 local;
  UIRect* own = object().getComponent<UIRect>();
  if (!own || !ui.screenToLocal(object(), screen, local)) return;
  const Rect& r = own->localRect();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  float extent = horizontal ? r.size().x : r.size().y;
  if (extent <= 0) return;
  // Local coordinates start at the pivot, so r.min is subtracted. On a 200 wide centred bar, x =
  // 50 gives (50 + 100) / 200 = 0.75, which is 7.5 in a range of 0 to 10.
  float t = clamp01(horizontal ? (local.x - r.min.x) / extent : (local.y - r.min.y) / extent);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
  value_ = minValue + (maxValue - minValue) * t;
}

// ---- Joystick ----

void Joystick::describe(TypeBuilder<Joystick>& t) {
  t.field("horizontalAxis", &Joystick::horizontalAxis)
      .field("verticalAxis", &Joystick::verticalAxis)
      .field("base", &Joystick::base)
      .field("stick", &Joystick::stick)
      .field("range", &Joystick::range)
      .field("deadZone", &Joystick::deadZone)
      .field("floating", &Joystick::floating)
      .op("Joystickintialposition", &Joystick::Joystickintialposition);
}

void Joystick::onCreate() {
  // These are the rest positions that centre() restores, so later changes to either
  // anchoredPosition are undone by it.
  if (UIRect* b = rectOf(base)) baseStart_ = b->anchoredPosition;
  if (UIRect* s = rectOf(stick)) stickStart_ = s->anchoredPosition;
}

void Joystick::centre() {
  if (UIRect* b = rectOf(base)) b->anchoredPosition = baseStart_;
  if (UIRect* s = rectOf(stick)) s->anchoredPosition = stickStart_;
  value_ = Vec2(0);
}

void Joystick::Joystickintialposition() {
  // The pointer is not dropped: a finger still down moves the stick again with its next move.
  centre();
  if (auto* ui = world().service<UiSystem>()) feed(*ui);
}

void Joystick::onDisable() {
  centre();
  // Must come before feed, which clears the axes only once the stick is no longer held.
  pointer_ = -1;
  if (auto* ui = world().service<UiSystem>()) feed(*ui);
}

void Joystick::feed(UiSystem& ui) { feedAxes(ui, this, held(), horizontalAxis, verticalAxis, value_, feeding_); }

bool Joystick::pointerDown(UiSystem& ui, const PointerEvent& e) {
  if (pointer_ >= 0) return false;
  pointer_ = e.pointer;
  if (floating) {
    // The ring comes to the finger; the knob starts centred in it.
    Vec2 d;
    UIRect* b = rectOf(base);
    // `d` is the finger's offset from the ring's pivot, so adding it brings the pivot under the
    // finger. The value stays zero until the finger moves.
    if (b && ui.screenToLocal(*base, e.screen, d)) b->anchoredPosition += d;
    return true;
  }
  moveStick(ui, e.screen);
  return true;
}

void Joystick::pointerMove(UiSystem& ui, const PointerEvent& e) { moveStick(ui, e.screen); }

void Joystick::pointerUp(UiSystem&, const PointerEvent&, bool) {
  // The axes are let go at the next refresh, not here.
  pointer_ = -1;
  centre();
}

void Joystick::pointerLost(UiSystem&, int) {
  pointer_ = -1;
  centre();
}

void Joystick::moveStick(UiSystem& ui, Vec2 screen) {
  // Measured from the ring, which stays put during a drag, and not from the knob, which this
  // method moves.
  GameObject* ring = base ? base.get() : &object();
  Vec2 offset;
  // A range of zero or less would break the divisions below.
  if (range <= 0 || !ui.screenToLocal(*ring, screen, offset)) return;
  float len = glm::length(offset);
  // Shortens the offset but keeps its direction: with a range of 60, (120, 0) becomes (60, 0).
  if (len > range) offset *= range / len;
  if (UIRect* s = rectOf(stick)) s->anchoredPosition = stickStart_ + offset;
  Vec2 n = offset / range;
  float m = glm::length(n);
  float dz = std::clamp(deadZone, 0.f, 0.99f);
  // Rescaled so output rises from 0 at the dead zone's edge to 1 at full range: a dead zone of 0.2
  // and m = 0.6 give 0.4 / 0.8 = 0.5. The first branch also catches m = 0, and the 0.99 cap keeps
  // 1 - dz above zero.
  value_ = m <= dz ? Vec2(0) : n * ((m - dz) / (1 - dz) / m);
}

void Joystick::refresh(UiSystem& ui) { feed(ui); }

// ---- TouchPad ----

void TouchPad::describe(TypeBuilder<TouchPad>& t) {
  t.field("horizontalAxis", &TouchPad::horizontalAxis)
      .field("verticalAxis", &TouchPad::verticalAxis)
      .field("sensitivity", &TouchPad::sensitivity);
}

bool TouchPad::pointerDown(UiSystem&, const PointerEvent& e) {
  if (pointer_ >= 0) return false;
  pointer_ = e.pointer;
  return true;
}

void TouchPad::pointerMove(UiSystem& ui, const PointerEvent& e) {
  Vec2 from, to;
  // Both ends are converted, so the movement is in the pad's own units. It is summed because
  // several moves may arrive between refreshes.
  if (ui.screenToLocal(object(), e.screen - e.screenDelta, from) && ui.screenToLocal(object(), e.screen, to))
    moved_ += to - from;
}

void TouchPad::refresh(UiSystem& ui) {
  // Moves of 3 and 5 units at sensitivity 0.1 give 0.8. The sum then restarts, so a resting finger
  // reads zero.
  value_ = moved_ * sensitivity;
  moved_ = Vec2(0);
  feedAxes(ui, this, held(), horizontalAxis, verticalAxis, value_, feeding_);
}

void TouchPad::onDisable() {
  pointer_ = -1;
  moved_ = value_ = Vec2(0);
  if (auto* ui = world().service<UiSystem>()) feedAxes(*ui, this, false, horizontalAxis, verticalAxis, value_, feeding_);
  // Resets the flag even when there was no UiSystem to clear the axes.
  feeding_ = false;
}

// ---- TouchButton ----

void TouchButton::describe(TypeBuilder<TouchButton>& t) { t.field("buttonName", &TouchButton::buttonName); }

void TouchButton::feed(bool down) {
  if (auto* ui = world().service<UiSystem>()) ui->setButton(buttonName, down);
}

bool TouchButton::pointerDown(UiSystem&, const PointerEvent& e) {
  if (pointer_ >= 0) return false;
  pointer_ = e.pointer;
  feed(true);
  return true;
}

void TouchButton::pointerUp(UiSystem&, const PointerEvent&, bool) {
  pointer_ = -1;
  feed(false);
}

void TouchButton::pointerLost(UiSystem&, int) {
  if (pointer_ < 0) return;
  pointer_ = -1;
  feed(false);
}

void TouchButton::onDisable() {
  // The button is fed by name alone, so a control nobody is touching must not report it as up.
  if (pointer_ < 0) return;
  pointer_ = -1;
  feed(false);
}

}  // namespace engine::ui
