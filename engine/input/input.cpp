/*
 * Collects input as it arrives and turns it into steady per-frame state that is read by name.
 * Presses, pointer moves and virtual buttons wait in queue_, while mouse motion and wheel steps
 * add up in pending fields and sticks keep just their latest value. beginFrame clears the old
 * edges, applies the queue in order, then derives named buttons and axes from the raw state, so it
 * must run once per frame before anything reads. Virtual axes skip the queue and override the map
 * at the moment of reading. The module at the end ties this to a World as a service and a system.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

// The larger in magnitude; the first on a tie, so a key pair beats an idle stick.
float dominant(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

// Linear search; the first match wins and null means none. The pointer goes into the vector, so it
// is good only until that vector grows or is replaced.
template <class T>
const T* byName(const std::vector<T>& list, std::string_view name) {
  for (const T& item : list)
    if (item.name == name) return &item;
  return nullptr;
}

}  // namespace

Input::Input() {
  queue_.reserve(256);
  edgedKeys_.reserve(256);
  virtualAxes_.reserve(16);
  virtualButtons_.reserve(32);
  warned_.reserve(8);
}

Input::~Input() {
  holdMouse(false);
  // Handles are closed while the subsystem still runs, and the subsystem is stopped only if
  // feedEvent started it here.
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  if (ownsControllerSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// ---- reading --------------------------------------------------------------------------

const Input::AxisDef* Input::findAxis(std::string_view name) const { return byName(axes_, name); }
const Input::ButtonDef* Input::findButton(std::string_view name) const { return byName(buttons_, name); }
const Input::VirtualAxis* Input::findVirtualAxis(std::string_view name) const { return byName(virtualAxes_, name); }
const Input::VirtualButton* Input::findVirtualButton(std::string_view name) const {
  return byName(virtualButtons_, name);
}

bool Input::hasAxis(std::string_view name) const { return findAxis(name) != nullptr; }
bool Input::hasButton(std::string_view name) const { return findButton(name) != nullptr; }

// Each entry in warned_ is the first letter of the kind plus the name, so axis "Fire" is kept as
// "aFire" and button "Fire" as "bFire", and each gets its own warning.
void Input::warnUnknown(const char* what, std::string_view name) const {
  // Compared in place: a name the game reads every frame costs no allocation after the first.
  const char kind = what[0];
  for (const std::string& w : warned_)
    if (w[0] == kind && std::string_view(w).substr(1) == name) return;
  warned_.push_back(kind + std::string(name));
  logLine("Input: unknown ", what, " \"", name, "\" (not in input.txt); it reads as ", what[0] == 'a' ? "0" : "not pressed");
}

// The member pointer picks the smoothed or the raw field of a mapped axis; a fed virtual axis
// gives the same value for both. A virtual axis that was fed once and then cleared is still a
// known name, so without a mapped axis it reads 0 and logs nothing.
float Input::readAxis(std::string_view name, float AxisDef::*reading) const {
  const VirtualAxis* v = findVirtualAxis(name);
  if (v && v->fed) return v->value;
  if (const AxisDef* a = findAxis(name)) return a->*reading;
  if (!v) warnUnknown("axis", name);
  return 0;
}

bool Input::readButton(std::string_view name, bool ButtonDef::*mapped, bool VirtualButton::*onScreen) const {
  const ButtonDef* b = findButton(name);
  const VirtualButton* v = findVirtualButton(name);
  if (!b && !v) warnUnknown("button", name);
  return (b && b->*mapped) || (v && v->*onScreen);
}

float Input::axis(std::string_view name) const { return readAxis(name, &AxisDef::value); }
float Input::axisRaw(std::string_view name) const { return readAxis(name, &AxisDef::raw); }
bool Input::button(std::string_view name) const { return readButton(name, &ButtonDef::held, &VirtualButton::held); }
bool Input::buttonDown(std::string_view name) const {
  return readButton(name, &ButtonDef::down, &VirtualButton::down);
}
bool Input::buttonUp(std::string_view name) const { return readButton(name, &ButtonDef::up, &VirtualButton::up); }

// Scancode 0 is SDL_SCANCODE_UNKNOWN, so it never reads as pressed; the upper bound keeps the
// array index in range.
bool Input::key(SDL_Scancode sc) const { return sc > 0 && sc < SDL_NUM_SCANCODES && keys_[sc].held; }
bool Input::keyDown(SDL_Scancode sc) const { return sc > 0 && sc < SDL_NUM_SCANCODES && keys_[sc].down; }

// ---- virtual controls -------------------------------------------------------------------

void Input::setVirtualAxis(std::string_view name, float value) {
  for (VirtualAxis& v : virtualAxes_)
    if (v.name == name) {
      // Written straight away, not queued: a read later in the same frame already sees it, and it
      // stays until cleared or set again.
      v.value = value;
      v.fed = true;
      return;
    }
  virtualAxes_.push_back({std::string(name), value, true});
}

// The entry stays in the list and only loses its fed flag, so feeding the name again needs no new
// string.
void Input::clearVirtualAxis(std::string_view name) {
  for (VirtualAxis& v : virtualAxes_)
    if (v.name == name) v.fed = false;
}

bool Input::virtualAxisFed(std::string_view name) const {
  const VirtualAxis* v = findVirtualAxis(name);
  return v && v->fed;
}

void Input::setVirtualButton(std::string_view name, bool down) {
  size_t i = 0;
  while (i < virtualButtons_.size() && virtualButtons_[i].name != name) ++i;
  // The queued event carries this index rather than a pointer, because the vector may grow before
  // the event is applied. Entries are not removed, so the index stays good.
  if (i == virtualButtons_.size()) virtualButtons_.push_back({std::string(name)});
  // Compared with pending, not held: held changes only in beginFrame, so a press and release
  // between two frames would lose its release if held were tested here.
  if (virtualButtons_[i].pending == down) return;
  virtualButtons_[i].pending = down;
  queue(EventKind::VirtualButton, int(i), down);
}

// ---- raw sources ----------------------------------------------------------------------

void Input::queue(EventKind kind, int code, bool down, Vec2 position) {
  queue_.push_back({kind, down, code, position});
}

void Input::injectKey(SDL_Scancode sc, bool down) {
  // The range is checked before queueing because apply indexes keys_ without a check of its own.
  // The mouse and controller variants do the same.
  if (sc > 0 && sc < SDL_NUM_SCANCODES) queue(EventKind::Key, sc, down);
}

void Input::injectMouseMotion(float dx, float dy) { pendingMouse_ += Vec2(dx, dy); }

void Input::injectMouseButton(int sdlButton, bool down) {
  // SDL numbers mouse buttons from 1, so slot 0 stays unused and 1 to 7 are accepted.
  if (sdlButton > 0 && sdlButton < int(mouseButtons_.size())) queue(EventKind::MouseButton, sdlButton, down);
}

void Input::injectPointer(int id, Vec2 position, bool down) { queue(EventKind::Pointer, id, down, position); }

void Input::injectControllerButton(SDL_GameControllerButton b, bool down) {
  if (b >= 0 && b < SDL_CONTROLLER_BUTTON_MAX) queue(EventKind::PadButton, b, down);
}

void Input::injectControllerAxis(SDL_GameControllerAxis a, float value) {
  // No queue here: if several values arrive between two frames, the last one counts.
  if (a >= 0 && a < SDL_CONTROLLER_AXIS_MAX) padAxes_[a] = std::clamp(value, -1.f, 1.f);
}

// The releases pass through the queue, so readers get ordinary up edges at the next beginFrame.
// Sticks have no edges and are zeroed at once.
void Input::releaseAll() {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    if (keys_[sc].held) queue(EventKind::Key, sc, false);
  for (int b = 0; b < int(mouseButtons_.size()); ++b)
    if (mouseButtons_[b].held) queue(EventKind::MouseButton, b, false);
  for (int b = 0; b < int(padButtons_.size()); ++b)
    if (padButtons_[b].held) queue(EventKind::PadButton, b, false);
  // Each pointer is lifted where it last was, so the release itself adds no movement.
  for (size_t i = 0; i < pointerCount_; ++i)
    if (pointers_[i].down) queue(EventKind::Pointer, pointers_[i].id, false, pointers_[i].position);
  // Otherwise the next mouse motion would queue pointer 0 as pressed again.
  mouseLeftPending_ = false;
  padAxes_.fill(0);
}

void Input::holdMouse(bool on) {
  if (on == mouseHeld_) return;
  // beginFrame reads this flag too: mouse sources marked held count only while it is set.
  mouseHeld_ = on;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void Input::openController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
    controllers_.push_back(c);
    logLine("Input: game controller \"", SDL_GameControllerName(c), "\" connected");
  }
}

void Input::feedEvent(const SDL_Event& e) {
  // Controllers announce themselves only once their subsystem runs; start it with the
  // first event of a real window.
  if (!controllerInitTried_ && SDL_WasInit(SDL_INIT_VIDEO)) {
    // Set before the attempt, so a failure is logged once and not repeated with every event.
    controllerInitTried_ = true;
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) ownsControllerSubsystem_ = true;
      else logLine("Input: game controllers unavailable (", SDL_GetError(), ")");
    }
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat carries no new press, and after releaseAll a repeat would put the key down
      // again.
      if (!e.key.repeat) injectKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // touch arrives as fingers
      pendingMouse_ += Vec2(float(e.motion.xrel), float(e.motion.yrel));
      // Uses the button state as of the events queued so far. pointers_ is updated only in
      // beginFrame, so taking the state from there would turn a press followed by a move into a
      // press and a false lift.
      queue(EventKind::Pointer, 0, mouseLeftPending_, Vec2(float(e.motion.x), float(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      injectMouseButton(e.button.button, down);
      if (e.button.button == SDL_BUTTON_LEFT) {
        mouseLeftPending_ = down;
        // The left button feeds two things: the mouse button that named buttons use, and pointer
        // 0.
        queue(EventKind::Pointer, 0, down, Vec2(float(e.button.x), float(e.button.y)));
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // With a flipped ("natural") wheel SDL reports the opposite sign; negating it gives both
      // settings the same direction.
      pendingWheel_ += float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      // The +1 keeps id 0 free for the mouse. A finger in motion counts as down, and its 0..1
      // coordinates are scaled to pixels by the current screen size.
      queue(EventKind::Pointer, int(e.tfinger.fingerId) + 1, e.type != SDL_FINGERUP,
            Vec2(e.tfinger.x * screenSize_.x, e.tfinger.y * screenSize_.y));
      break;
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // On removal, which is a joystick instance id, while on DEVICEADDED it is a device index;
      // hence the search through the open handles.
      for (size_t i = 0; i < controllers_.size(); ++i)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controllers_[i])) == e.cdevice.which) {
          SDL_GameControllerClose(controllers_[i]);
          controllers_.erase(controllers_.begin() + long(i));
          // padButtons_ and padAxes_ are shared by all open controllers, so this also lifts what
          // is held on another one.
          for (int b = 0; b < int(padButtons_.size()); ++b)  // nothing stays pressed on a pulled cable
            if (padButtons_[b].held) queue(EventKind::PadButton, b, false);
          padAxes_.fill(0);
          break;
        }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      injectControllerButton(SDL_GameControllerButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      // SDL's range goes down to -32768, which lands just below -1 here; injectControllerAxis
      // clamps it.
      injectControllerAxis(SDL_GameControllerAxis(e.caxis.axis), float(e.caxis.value) / 32767.f);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) setScreenSize(Vec2(float(e.window.data1), float(e.window.data2)));
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      break;
    default:
      break;
  }
}

// ---- the frame --------------------------------------------------------------------------

void Input::setEdge(Edges& e, bool down) {
  // Edges add up over a frame's events: down then up from rest leaves down and up both set with
  // held false. Repeating the current state adds no edge.
  if (down && !e.held) e.down = true;
  if (!down && e.held) e.up = true;
  e.held = down;
}

// Key and mouse codes start at 1, controller buttons at 0 (SDL's A button). A code out of range
// gives null, which callers treat as not pressed.
Input::Edges* Input::edgesOf(Source s, int code) {
  switch (s) {
    case Source::Key: return code > 0 && code < int(keys_.size()) ? &keys_[code] : nullptr;
    case Source::Mouse: return code > 0 && code < int(mouseButtons_.size()) ? &mouseButtons_[code] : nullptr;
    case Source::Pad: return code >= 0 && code < int(padButtons_.size()) ? &padButtons_[code] : nullptr;
  }
  return nullptr;
}

const Input::Edges* Input::edgesOf(Source s, int code) const { return const_cast<Input*>(this)->edgesOf(s, code); }

void Input::applyPointer(int id, Vec2 position, bool down) {
  size_t i = 0;
  while (i < pointerCount_ && pointers_[i].id != id) ++i;
  // The mouse gets a slot on its first event even when it only hovers; a finger needs to be down.
  // The start position is also stored as the last one, so a finger that lands at x 100 and reaches
  // 130 within the same frame has a delta of 30.
  if (i == pointerCount_) {
    if ((!down && id != 0) || pointerCount_ == pointers_.size()) return;  // a lift we never saw land, or no room
    pointers_[i] = Pointer{};
    pointers_[i].id = id;
    pointers_[i].position = position;
    lastPositions_[i] = position;
    ++pointerCount_;
  }
  Pointer& p = pointers_[i];
  if (down && !p.down) p.pressedThisFrame = true;
  if (!down && p.down) p.releasedThisFrame = true;
  p.down = down;
  p.position = position;
}

void Input::apply(const Queued& e) {
  switch (e.kind) {
    case EventKind::Key: setEdge(keys_[e.code], e.down); break;
    case EventKind::MouseButton: setEdge(mouseButtons_[e.code], e.down); break;
    case EventKind::PadButton: setEdge(padButtons_[e.code], e.down); break;
    case EventKind::Pointer: applyPointer(e.code, e.position, e.down); break;
    case EventKind::VirtualButton: {
      VirtualButton& v = virtualButtons_[e.code];
      if (e.down && !v.held) v.down = true;
      if (!e.down && v.held) v.up = true;
      v.held = e.down;
      break;
    }
  }
}

void Input::beginFrame(float dt) {
  // 1. Last frame's edges go; fingers lifted last frame leave the list.
  // Of the many keys, only those that changed last frame carry an edge.
  for (int code : edgedKeys_) keys_[size_t(code)].down = keys_[size_t(code)].up = false;
  edgedKeys_.clear();
  for (Edges& e : mouseButtons_) e.down = e.up = false;
  for (Edges& e : padButtons_) e.down = e.up = false;
  for (VirtualButton& v : virtualButtons_) v.down = v.up = false;
  // Packs the list in place. A lifted finger stays for the one frame in which it shows
  // releasedThisFrame and is dropped here; the mouse always stays. lastPositions_ moves along,
  // since both arrays share an index.
  size_t kept = 0;
  for (size_t i = 0; i < pointerCount_; ++i) {
    if (!pointers_[i].down && pointers_[i].id != 0) continue;
    pointers_[kept] = pointers_[i];
    pointers_[kept].pressedThisFrame = pointers_[kept].releasedThisFrame = false;
    lastPositions_[kept] = pointers_[kept].position;
    ++kept;
  }
  pointerCount_ = kept;

  // 2. Everything that arrived since, in order.
  for (const Queued& e : queue_) {
    apply(e);
    // A key may appear here more than once; clearing its edges twice does no harm.
    if (e.kind == EventKind::Key) edgedKeys_.push_back(e.code);
  }
  queue_.clear();
  mouseDelta_ = pendingMouse_;
  pendingMouse_ = Vec2(0);
  wheel_ = pendingWheel_;
  pendingWheel_ = 0;
  for (size_t i = 0; i < pointerCount_; ++i) pointers_[i].delta = pointers_[i].position - lastPositions_[i];

  // 3. Named buttons: a press counts once, even with two of its keys held.
  for (ButtonDef& b : buttons_) {
    const bool wasHeld = b.held;
    bool anyDown = false, anyUp = false;
    b.held = false;
    for (const ButtonSource& s : b.sources)
      if (const Edges* e = edgesOf(s.source, s.code)) {
        b.held |= e->held;
        anyDown |= e->down;
        anyUp |= e->up;
      }
    // Example with Space and W on one button: pressing W while Space is held gives no second down,
    // and letting go of Space while W is held gives no up.
    b.down = anyDown && !wasHeld;
    // A tap inside one frame has wasHeld false but anyDown true, so it reports down and up
    // together. An up edge with neither, such as a key released just after the map was replaced,
    // is not reported.
    b.up = anyUp && !b.held && (wasHeld || anyDown);
  }

  // 4. Axes.
  auto held = [&](const ButtonSource& s) {
    const Edges* e = edgesOf(s.source, s.code);
    return e && e->held;
  };
  for (AxisDef& a : axes_) {
    float digital = 0;
    // Each pair gives -1, 0 or 1, and both keys together cancel to 0.
    for (const KeyPair& k : a.keys) digital = dominant(digital, float(held(k.positive)) - float(held(k.negative)));
    if (digital != 0) {
      // With smoothed at 0.6, digital -1, sensitivity 3 and dt 0.02, snap restarts from 0 and
      // gives -0.06; without it the value would only ease to 0.54.
      if (a.snap && a.smoothed * digital < 0) a.smoothed = 0;
      a.smoothed = moveTowards(a.smoothed, digital, a.sensitivity * dt);
    } else {
      a.smoothed = moveTowards(a.smoothed, 0, a.gravity * dt);
    }
    float analog = 0;
    for (const StickSource& s : a.sticks) {
      const float v = padAxes_[s.axis];
      // Rescales what lies beyond the dead zone so the output starts from 0 without a jump: with
      // dead 0.2, a stick at 0.6 gives 0.4 / 0.8 = 0.5. The map loader keeps dead below 1, so the
      // divisor is not 0.
      const float mag = std::fabs(v) <= a.dead ? 0.f : (std::fabs(v) - a.dead) / (1 - a.dead);
      analog = dominant(analog, std::copysign(mag, v) * s.scale);
    }
    for (const MouseSource& m : a.mice) {
      if (m.held && !mouseHeld_) continue;
      float v = m.axis == MouseAxis::X ? mouseDelta_.x : m.axis == MouseAxis::Y ? mouseDelta_.y : wheel_;
      // 12 pixels in 0.02 s become 600 per second; a frame of zero length gives 0 instead of a
      // division by zero.
      if (m.rate) v = dt > 0 ? v / dt : 0;
      analog = dominant(analog, v * m.scale);
    }
    // raw and value differ only in the key part, immediate or eased; sticks and mouse enter both
    // alike.
    a.raw = dominant(digital, analog);
    a.value = dominant(a.smoothed, analog);
  }
}

// ---- module -------------------------------------------------------------------------

namespace input {

// The world is handed the addresses of this module and its input_ member, so the module must stay
// where it was built; install puts it on the heap.
InputModule::InputModule(World& world) : world_(world) {
  world_.setService<Input>(&input_);
  world_.addSystem(this);
}

InputModule::~InputModule() {
  world_.removeSystem(this);
  // Clears the service only if it is still this one, so an Input registered later is left in
  // place.
  if (world_.service<Input>() == &input_) world_.setService<Input>(nullptr);
}

void InputModule::frameStart(World& world) { input_.beginFrame(world.time().unscaledDeltaTime()); }

std::unique_ptr<InputModule> install(World& world) {
  auto module = std::make_unique<InputModule>(world);
  // The result is not checked: problems are already logged, and the module is returned even
  // without a usable map.
  module->input().loadMap(world.contentDir() + "/input.txt");
  return module;
}

}  // namespace input
}  // namespace engine
