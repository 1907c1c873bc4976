/*
 * Creates an SDL window with an OpenGL ES context and passes SDL events on. open() sets up video,
 * then the window, then the context through recreateContext, which also serves when the system
 * drops the context later. pumpEvents drains the queue into handleEvent, which updates the
 * window's own state first, then informs the lifecycle object and last the registered listeners,
 * so those find the new size or context in place.
 */
#include "engine/platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine {

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
  // Mesa's GLES through EGL on X11 and Wayland alike; the same path a phone takes.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display (") + SDL_GetError() + ")";
    return nullptr;
  }
  // With no display SDL may still pick a video driver that shows nothing; that is no
  // window to play in, and the offscreen renderer is the honest answer.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy") ||
      !std::strcmp(driver, "evdev")) {
    error = std::string("no display (video driver '") + (driver ? driver : "none") + "')";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // SDL reads these attributes when the window and context are created, so they must be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The renderer draws the world straight into the window at full resolution.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (config.resizable ? SDL_WINDOW_RESIZABLE : 0);
  SDL_Window* w = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   config.width, config.height, flags);
  if (!w) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  std::unique_ptr<Window> win(new Window());
  // From here the Window owns the SDL window: if the context fails, its destructor destroys the
  // window and shuts video down, so that path has no clean-up of its own.
  win->window_ = w;
  win->vsync_ = config.vsync;
  if (!win->recreateContext()) {
    error = std::string("cannot make an OpenGL ES 3.0 context (") + SDL_GetError() + ")";
    return nullptr;
  }
  win->refreshSize();
  return win;
}

Window::~Window() {
  // The context goes before the window it was made for. Video is shut down only when window_ is
  // set, which matches the earlier exits of open() that shut it down themselves.
  if (context_) SDL_GL_DeleteContext(SDL_GLContext(context_));
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

bool Window::makeCurrent() {
  if (!context_) return false;
  if (SDL_GL_GetCurrentContext() == context_) return true;
  return SDL_GL_MakeCurrent(window_, SDL_GLContext(context_)) == 0;
}

void Window::present() { SDL_GL_SwapWindow(window_); }

// Also makes the first context. After a failure context_ is null, so makeCurrent returns false,
// and generation_ rises only on success. Objects made in the old context are gone with it and must
// be created again.
bool Window::recreateContext() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(SDL_GLContext(context_));
    context_ = nullptr;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(window_);
  if (!ctx) {
    logLine("Window graphics context could not be made: ", SDL_GetError());
    return false;
  }
  context_ = ctx;
  SDL_GL_MakeCurrent(window_, ctx);
  // The swap interval applies to the current context, so it is set again for each new one, after
  // it has been made current.
  SDL_GL_SetSwapInterval(vsync_ ? 1 : 0);
  ++generation_;
  return true;
}

void Window::refreshSize() {
  int w = 0, h = 0;
  // This is the size in pixels, not window units: on a high-DPI screen with scale 2, a 1280x720
  // window gives 2560x1440. The lower limit of 1 keeps ratios of the two from dividing by zero.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
}

void Window::pumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handleEvent(e);
}

void Window::handleEvent(const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    // The old size is kept for comparison, so Resized is announced only when the pixel size really
    // changed.
    int w = width_, h = height_;
    refreshSize();
    if (w != width_ || h != height_) lifecycle_.announce(AppEvent::Resized);
  } else if (event.type == SDL_RENDER_DEVICE_RESET) {
    // The system took the context away (phones do this in the background).
    if (recreateContext()) lifecycle_.announce(AppEvent::ContextLost);
  }
  lifecycle_.handleEvent(event);
  // The count is taken before the calls: with two listeners, one added during the loop lands at
  // index 2 and first sees the next event.
  size_t n = listeners_.size();
  for (size_t i = 0; i < n && i < listeners_.size(); ++i)
    if (listeners_[i].second) listeners_[i].second(event);
  std::erase_if(listeners_, [](const auto& l) { return !l.second; });
}

int Window::addEventListener(EventListener listener) {
  // Ids count upward and are not reused, so an old id cannot remove a newer listener.
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void Window::removeEventListener(int id) {
  // The entry is emptied, not erased, so the positions used by the loop in handleEvent do not
  // shift; that function drops empty entries at its end. An unknown id changes nothing.
  for (auto& l : listeners_)
    if (l.first == id) l.second = nullptr;
}

}  // namespace engine
