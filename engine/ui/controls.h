#pragma once
// Controls: UI elements that take pointers (mouse and fingers). The UI system hit-tests
// each press against what is drawn: the topmost raycast target under the pointer wins
// (an Image with raycastTarget, a Text with raycastTarget, or a control's own
// rectangle), and the press goes to the nearest control on that object or its
// ancestors. That control then owns the pointer until it is lifted, so each finger
// drives one control at a time and several fingers drive several controls.
//
// An inactive control, or a disabled one, takes nothing; a press that lands on a
// non-interactable button or slider is swallowed (it does not fall through).
//
// Controls that feed input (Joystick, TouchPad, TouchButton) write virtual axes and
// buttons by name into the input module while a finger is on them, and let go of
// them when it lifts or the control is hidden: then the platform's own axes of those
// names (keyboard, mouse, game controller) show through again.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/value.h"
#include "engine/ui/components.h"

namespace engine::ui {

struct PointerEvent {
  int pointer = 0;        // 0 mouse, otherwise a finger id
  Vec2 screen{0};         // pixels, top-left origin
  Vec2 screenDelta{0};    // movement since the pointer was last seen
};

// Base of every control; not a component type of its own.
class Control : public Component {
 public:
  // False makes presses on it swallowed (and drops a press it holds).
  virtual bool acceptsPointer() const { return true; }
  // A press landed on it; true takes the pointer (moves and the lift then come here).
  // Controls that follow one finger at a time refuse a second one.
  virtual bool pointerDown(UiSystem&, const PointerEvent&) { return true; }
  virtual void pointerMove(UiSystem&, const PointerEvent&) {}
  // `inside`: the pointer was lifted over this control.
  virtual void pointerUp(UiSystem&, const PointerEvent&, bool inside) { (void)inside; }
  // The press ended without a lift: the control was hidden, disabled or made
  // non-interactable while held.
  virtual void pointerLost(UiSystem&, int pointer) { (void)pointer; }
  // Once a frame while active, after pointers were handled (feeds input).
  virtual void refresh(UiSystem&) {}
};

// A push button. `onClick` runs when a press is lifted over the button; `onPress` and
// `onRelease` bracket a hold (sprint, run, fly): onRelease also runs when a held button
// is hidden or made non-interactable. Its target image is tinted by state.
class Button : public Control {
  IH_COMPONENT(Button)
 public:
  bool interactable = true;
  Ref<Image> targetImage;    // empty: the Image on the button's own object
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  std::vector<CallBinding> onClick;
  std::vector<CallBinding> onPress;
  std::vector<CallBinding> onRelease;

  bool held() const { return pointer_ >= 0; }
  Image* target() const;
  // A tap without a pointer (the back key, a pause when the app loses focus): onClick
  // runs, with `source` in the event log, if the button is active and interactable.
  bool press(const char* source);

  // Sets the target image's tint from the state (the UI does it before drawing).
  void applyTint();

  bool acceptsPointer() const override { return interactable; }
  bool pointerDown(UiSystem&, const PointerEvent&) override;
  void pointerMove(UiSystem&, const PointerEvent&) override;
  void pointerUp(UiSystem&, const PointerEvent&, bool inside) override;
  void pointerLost(UiSystem&, int pointer) override;

 private:
  void call(const std::vector<CallBinding>& list, const char* source);
  int pointer_ = -1;
  bool over_ = false;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value in minValue..maxValue shown by a fill (anchored from the start edge to the
// value) and a handle (anchored at the value); dragging sets it.
class Slider : public Control {
  IH_COMPONENT(Slider)
 public:
  bool interactable = true;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<GameObject> fillRect;
  Ref<GameObject> handleRect;

  // Always within the range (and whole, if asked), however `value` was written.
  float value() const;
  void setValue(float v) { value_ = v; }
  float normalizedValue() const;

  bool acceptsPointer() const override { return interactable; }
  bool pointerDown(UiSystem&, const PointerEvent&) override;
  void pointerMove(UiSystem&, const PointerEvent&) override;
  void pointerUp(UiSystem&, const PointerEvent&, bool) override { pointer_ = -1; }
  void pointerLost(UiSystem&, int) override { pointer_ = -1; }
  // Moves the fill and handle to the value (before layout, each frame).
  void place();

 private:
  void dragTo(UiSystem&, Vec2 screen);
  float value_ = 0;
  int pointer_ = -1;
};

// The on-screen movement stick. Its own rectangle is the drag area; `base` is the ring
// and `stick` the knob (usually a child of base). Dragging moves the knob up to `range`
// canvas units from its first position; the axes read the knob's offset over the range
// (-1..1), zero inside the dead zone. The stick follows pointer movement: a finger held
// still does not move it.
class Joystick : public Control {
  IH_COMPONENT(Joystick)
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  Ref<GameObject> base;
  Ref<GameObject> stick;
  float range = 60;          // canvas units
  float deadZone = 0.1f;     // fraction of the range
  bool floating = false;     // base jumps to where the finger lands, back on release

  // Base and stick back to where they were when the control was created, both axes 0
  // (a finger still down feeds 0 until it moves, and then moves the stick again).
  // Leaves the control shown and enabled.
  void Joystickintialposition();

  Vec2 value() const { return value_; }
  bool held() const { return pointer_ >= 0; }

  void onCreate() override;
  void onDisable() override;
  bool pointerDown(UiSystem&, const PointerEvent&) override;
  void pointerMove(UiSystem&, const PointerEvent&) override;
  void pointerUp(UiSystem&, const PointerEvent&, bool) override;
  void pointerLost(UiSystem&, int) override;
  void refresh(UiSystem&) override;

 private:
  void moveStick(UiSystem&, Vec2 screen);
  void centre();
  void feed(UiSystem&);
  Vec2 baseStart_{0}, stickStart_{0};
  Vec2 value_{0};
  int pointer_ = -1;
  bool feeding_ = false;
};

// A drag area (usually the right half of the screen) whose finger movement feeds
// "Mouse X" / "Mouse Y": each frame, the distance moved in canvas units × sensitivity.
class TouchPad : public Control {
  IH_COMPONENT(TouchPad)
 public:
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  float sensitivity = 0.05f;

  // This frame's axis values.
  Vec2 value() const { return value_; }
  bool held() const { return pointer_ >= 0; }

  void onDisable() override;
  bool pointerDown(UiSystem&, const PointerEvent& e) override;
  void pointerMove(UiSystem&, const PointerEvent&) override;
  void pointerUp(UiSystem&, const PointerEvent&, bool) override { pointer_ = -1; }
  void pointerLost(UiSystem&, int) override { pointer_ = -1; }
  void refresh(UiSystem&) override;

 private:
  Vec2 moved_{0};
  Vec2 value_{0};
  int pointer_ = -1;
  bool feeding_ = false;
};

// Holds a virtual input button (by name) down while a finger is on it.
class TouchButton : public Control {
  IH_COMPONENT(TouchButton)
 public:
  std::string buttonName = "Jump";

  bool held() const { return pointer_ >= 0; }

  void onDisable() override;
  bool pointerDown(UiSystem&, const PointerEvent& e) override;
  void pointerUp(UiSystem&, const PointerEvent&, bool) override;
  void pointerLost(UiSystem&, int) override;

 private:
  void feed(bool down);
  int pointer_ = -1;
};

}  // namespace engine::ui
