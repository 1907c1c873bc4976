#pragma once
// Where frames go: a desktop (or phone) window with an OpenGL ES 3.0 context through
// SDL2, or an offscreen OpenGL ES context through EGL with no display at all (headless
// runs, screenshots, tests). The renderer draws into its own framebuffer either way and
// only the last step, present(), differs.
//
// The app lifecycle as a phone needs it lives in AppLifecycle: going to the background
// or losing focus pauses (the app loop skips world frames, audio pauses), coming back
// resumes without a jump in game time, a resize is announced, and a lost graphics
// context is announced so every GPU resource is rebuilt from its CPU copy.
//
// Typical app loop:
//   window->pumpEvents();                         // events to listeners, lifecycle
//   float dt = lifecycle.nextFrameDelta(nowSeconds());
//   if (dt < 0) { SDL_Delay(16); continue; }       // paused: no game time passes
//   world.frame(dt);                               // the render system draws and presents
#include <SDL2/SDL_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace engine {

// What the lifecycle announces to its listeners.
enum class AppEvent {
  Background,   // hidden, minimised, focus lost or sent to the background: pause
  Foreground,   // back: resume
  Resized,      // the drawable size changed: lay the screen out again
  ContextLost,  // the graphics context was replaced: GPU resources must be rebuilt
  Quit,         // the user or the system asked the app to close
};
const char* appEventName(AppEvent e);

// Pause, resume, resize and quit, driven by SDL events. Works without a window too
// (headless runs simply never receive such events).
class AppLifecycle {
 public:
  using Listener = std::function<void(AppEvent)>;

  // Feeds one SDL event; window, app and quit events change the state. Others are ignored.
  void handleEvent(const SDL_Event& event);
  // Announces an event directly (the window uses it for context loss and resize).
  void announce(AppEvent event);

  bool paused() const { return paused_; }
  bool quitRequested() const { return quit_; }

  // Seconds of real time to hand to World::frame for a frame starting at `now`
  // (seconds on any monotonic clock), or -1 while paused. The first frame after a pause
  // gets the last running frame's length, so the pause never reaches game time.
  float nextFrameDelta(double now);

  // Called in registration order on every announced event. Returns an id for removal.
  int addListener(Listener listener);
  void removeListener(int id);

 private:
  void setPaused(bool paused);
  bool paused_ = false;
  bool quit_ = false;
  bool hidden_ = false;     // minimised or hidden
  bool unfocused_ = false;  // focus lost
  bool background_ = false; // the system sent the app to the background
  double lastFrame_ = -1;
  float lastDelta_ = 1.f / 60.f;
  bool resumed_ = false;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

// A place with a current OpenGL ES 3.0 context that frames are presented to.
class GraphicsSurface {
 public:
  virtual ~GraphicsSurface() = default;
  virtual bool offscreen() const = 0;
  // Drawable size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Makes this surface's context current on the calling thread.
  virtual bool makeCurrent() = 0;
  // Shows the finished frame (window) or waits for it to be finished (offscreen).
  virtual void present() = 0;
  // Throws the context away and makes a fresh one, so every GL object is gone, as when
  // a phone drops the context in the background. Desktop tests use it to prove that
  // everything is rebuilt.
  virtual bool recreateContext() = 0;
  // Bumped each time a new context is made: a renderer that built its GPU resources
  // under an older generation must build them again.
  uint32_t contextGeneration() const { return generation_; }

 protected:
  uint32_t generation_ = 0;
};

// OpenGL ES through EGL with no display (EGL_MESA_platform_surfaceless). The size is
// only a number the renderer sizes its framebuffer to.
class OffscreenSurface final : public GraphicsSurface {
 public:
  // Empty with `error` set when no EGL/GLES 3 is available.
  static std::unique_ptr<OffscreenSurface> create(int width, int height, std::string& error);
  ~OffscreenSurface() override;
  // Ends the process-wide EGL display, which joins the driver's worker threads. Call it
  // once at process end, after every surface is gone: threads left running at exit can
  // crash the leak checker's stop-the-world. A later create() starts a new display.
  static void releaseDisplay();

  bool offscreen() const override { return true; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool makeCurrent() override;
  void present() override;
  bool recreateContext() override;
  // Changes the size frames are drawn at (the renderer follows on its next frame).
  void resize(int width, int height);

 private:
  OffscreenSurface() = default;
  bool makeContext(std::string& error);
  void* display_ = nullptr;  // EGLDisplay
  void* config_ = nullptr;   // EGLConfig (may be none: configless contexts)
  void* context_ = nullptr;  // EGLContext
  int width_ = 0, height_ = 0;
};

struct WindowConfig {
  std::string title = "Ironhold";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool vsync = true;
};

// An SDL2 window with an OpenGL ES 3.0 context. It owns the SDL event pump: every event
// goes to the lifecycle first, then to each event listener (input reads keyboard, mouse,
// touch and game controller events from there).
class Window final : public GraphicsSurface {
 public:
  using EventListener = std::function<void(const SDL_Event&)>;

  // Empty with `error` set when there is no display or no GLES 3 context can be made.
  static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error);
  ~Window() override;

  bool offscreen() const override { return false; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  bool makeCurrent() override;
  void present() override;
  bool recreateContext() override;

  // Reads every pending SDL event and hands each to handleEvent.
  void pumpEvents();
  // One event: size and context changes here, then the lifecycle, then the listeners.
  void handleEvent(const SDL_Event& event);

  // Listeners see every SDL event, in registration order. Returns an id for removal.
  int addEventListener(EventListener listener);
  void removeEventListener(int id);

  AppLifecycle& lifecycle() { return lifecycle_; }
  SDL_Window* sdlWindow() const { return window_; }

 private:
  Window() = default;
  void refreshSize();
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  int width_ = 0, height_ = 0;
  bool vsync_ = true;
  AppLifecycle lifecycle_;
  std::vector<std::pair<int, EventListener>> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
