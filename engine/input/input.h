#pragma once
// Player input by name: axes ("Horizontal", "Mouse X", ...) and buttons ("Jump", "Fly",
// ...) defined in content/input.txt (the format is documented at the top of that file),
// fed by keyboard, mouse, touch and game controller through SDL2 events, and by the
// on-screen controls and scenarios through virtual axes and buttons.
//
// Set-up (app main or a test), once per world, kept alive no longer than the world:
//   auto input = engine::input::install(world);   // reads <contentDir>/input.txt
// The service is then world.service<engine::Input>(); it is brought up to date in the
// systems' frameStart, so every hook of a frame (fixed steps included) reads the same
// values.
//
// Timing: events fed or injected between two frames are applied, in order, at the start
// of the next frame, after the previous frame's down/up edges were cleared. A press
// and release between two frames reads as went-down and went-up in the same frame.
//
// Smoothed axes: a key pair moves the value toward ±1 by sensitivity × dt, lets it fall
// back to 0 by gravity × dt, and (with snap) jumps to 0 when the opposite key takes over.
// Mouse motion and sticks are not smoothed. When several sources feed one axis, the one
// with the largest magnitude wins. The frame clock for smoothing is the unscaled one, so
// menus at time scale 0 still get input.
//
// An unknown name logs one warning per name and reads 0 / false.
#include <SDL_events.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {

// A finger or the mouse, in screen pixels from the top-left corner.
struct Pointer {
  int id = 0;                  // 0: the mouse; a touch finger: its SDL finger id + 1
  Vec2 position{0};
  bool down = false;           // mouse: the left button; touch: the finger is on the glass
  bool pressedThisFrame = false;
  bool releasedThisFrame = false;
  Vec2 delta{0};               // movement since the previous frame
};

class Input {
 public:
  static constexpr int kMaxPointers = 11;  // the mouse and ten fingers

  Input();
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // ---- the map ----
  // Replaces the axes and buttons. Bad lines are skipped, each with one log line naming
  // file, line and field; false if the file cannot be read or had bad lines.
  bool loadMap(const std::string& path);
  bool loadMapText(std::string_view text, const std::string& file);
  bool hasAxis(std::string_view name) const;
  bool hasButton(std::string_view name) const;

  // ---- reading ----
  float axis(std::string_view name) const;      // smoothed, −1..1 (mouse: scaled pixels)
  float axisRaw(std::string_view name) const;   // keys give −1, 0 or 1
  bool button(std::string_view name) const;     // held
  bool buttonDown(std::string_view name) const; // went down this frame
  bool buttonUp(std::string_view name) const;   // went up this frame
  bool key(SDL_Scancode sc) const;
  bool keyDown(SDL_Scancode sc) const;
  Vec2 mouseDelta() const { return mouseDelta_; }  // pixels this frame, y down
  std::span<const Pointer> pointers() const { return {pointers_.data(), pointerCount_}; }

  // ---- virtual controls (on-screen joystick and buttons, scenarios) ----
  // While a name is fed, axis() and axisRaw() of that name read this value as it is.
  void setVirtualAxis(std::string_view name, float value);
  // The platform axis of that name is read again.
  void clearVirtualAxis(std::string_view name);
  bool virtualAxisFed(std::string_view name) const;
  // Held state of a virtual button; its down/up edges show the next frame, like a key's.
  void setVirtualButton(std::string_view name, bool down);

  // ---- raw sources ----
  // Keyboard, mouse, touch, game-controller and window (resize, focus) events.
  void feedEvent(const SDL_Event& event);
  void injectKey(SDL_Scancode sc, bool down);
  void injectMouseMotion(float dx, float dy);   // feeds "Mouse X"/"Mouse Y", not pointer 0
  void injectMouseButton(int sdlButton, bool down);  // SDL_BUTTON_LEFT, ... (named buttons)
  void injectPointer(int id, Vec2 position, bool down);
  void injectControllerButton(SDL_GameControllerButton b, bool down);
  void injectControllerAxis(SDL_GameControllerAxis a, float value);  // −1..1
  // Touch events arrive normalised; this turns them into pixels.
  void setScreenSize(Vec2 size) { screenSize_ = size; }
  Vec2 screenSize() const { return screenSize_; }
  // Everything held goes up (focus lost, app sent to the background).
  void releaseAll();

  // ---- holding the mouse ----
  // While held, the window keeps the mouse: the cursor hides and its motion goes on past
  // the screen's edges (a camera drag that would stop at the edge). Without a window
  // (headless, tests) only the flag changes. Let go when the input goes away.
  void holdMouse(bool on);
  bool mouseHeld() const { return mouseHeld_; }

  // ---- the frame (the input system calls this in frameStart) ----
  void beginFrame(float unscaledDeltaTime);

 private:
  enum class Source : uint8_t { Key, Mouse, Pad };
  struct ButtonSource {
    Source source;
    int code;
  };
  struct KeyPair {
    ButtonSource negative, positive;
  };
  struct StickSource {
    int axis;
    float scale;
  };
  enum class MouseAxis : uint8_t { X, Y, Wheel };
  struct MouseSource {
    MouseAxis axis;
    float scale;
    bool rate = false;  // the motion over the frame time: a speed, not a distance
    bool held = false;  // only while the mouse is held (a drag), not a cursor on its way
  };
  struct AxisDef {
    std::string name;
    float sensitivity = 3, gravity = 3, dead = 0.001f;
    bool snap = true;
    std::vector<KeyPair> keys;
    std::vector<StickSource> sticks;
    std::vector<MouseSource> mice;
    float smoothed = 0;        // the key pairs' eased state, kept across frames
    float value = 0, raw = 0;  // this frame
  };
  struct ButtonDef {
    std::string name;
    std::vector<ButtonSource> sources;
    bool held = false, down = false, up = false;  // this frame
  };
  struct VirtualAxis {
    std::string name;
    float value = 0;
    bool fed = false;
  };
  struct VirtualButton {
    std::string name;
    bool pending = false;  // as last set; applied at the next frame start
    bool held = false, down = false, up = false;
  };
  enum class EventKind : uint8_t { Key, MouseButton, PadButton, Pointer, VirtualButton };
  struct Queued {
    EventKind kind;
    bool down;
    int code;
    Vec2 position;
  };
  struct Edges {
    bool held = false, down = false, up = false;
  };
  const AxisDef* findAxis(std::string_view name) const;
  const ButtonDef* findButton(std::string_view name) const;
  const VirtualAxis* findVirtualAxis(std::string_view name) const;
  const VirtualButton* findVirtualButton(std::string_view name) const;
  void warnUnknown(const char* what, std::string_view name) const;
  // One reading of an axis or button by name: a fed virtual axis wins over the map; a
  // button reads true when its mapped one or its virtual one does.
  float readAxis(std::string_view name, float AxisDef::*reading) const;
  bool readButton(std::string_view name, bool ButtonDef::*mapped, bool VirtualButton::*onScreen) const;
  void queue(EventKind kind, int code, bool down, Vec2 position = {});
  void apply(const Queued& e);
  void applyPointer(int id, Vec2 position, bool down);
  Edges* edgesOf(Source s, int code);
  const Edges* edgesOf(Source s, int code) const;
  static void setEdge(Edges& e, bool down);
  void openController(int deviceIndex);

  std::vector<AxisDef> axes_;
  std::vector<ButtonDef> buttons_;
  std::vector<VirtualAxis> virtualAxes_;
  std::vector<VirtualButton> virtualButtons_;
  mutable std::vector<std::string> warned_;

  std::vector<Queued> queue_;
  std::array<Edges, SDL_NUM_SCANCODES> keys_{};
  std::vector<int> edgedKeys_;  // keys whose events this frame took
  std::array<Edges, 8> mouseButtons_{};
  std::array<Edges, SDL_CONTROLLER_BUTTON_MAX> padButtons_{};
  std::array<float, SDL_CONTROLLER_AXIS_MAX> padAxes_{};
  Vec2 pendingMouse_{0}, mouseDelta_{0};
  bool mouseHeld_ = false;
  float pendingWheel_ = 0, wheel_ = 0;
  bool mouseLeftPending_ = false;  // pointer 0's button as the queued events leave it
  std::array<Pointer, kMaxPointers> pointers_{};
  std::array<Vec2, kMaxPointers> lastPositions_{};
  size_t pointerCount_ = 0;
  Vec2 screenSize_{1280, 720};
  std::vector<SDL_GameController*> controllers_;
  bool controllerInitTried_ = false;
  bool ownsControllerSubsystem_ = false;
};

namespace input {

// Owns the Input service and the system that brings it up to date each frame.
class InputModule : public System {
 public:
  explicit InputModule(World& world);
  ~InputModule() override;
  Input& input() { return input_; }
  void frameStart(World& world) override;

 private:
  World& world_;
  Input input_;
};

// Creates the service for `world`, with the map from <contentDir>/input.txt. Keep the
// result until the world is gone.
[[nodiscard]] std::unique_ptr<InputModule> install(World& world);

}  // namespace input
}  // namespace engine
