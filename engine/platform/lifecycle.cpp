/*
 * Turns SDL events into a paused state and app events, and measures frame times that leave pauses
 * out. handleEvent() keeps separate flags for hidden, unfocused and background; setPaused() acts
 * on their combination and tells the listeners through announce(). nextFrameDelta() reads the
 * resulting state.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/window.h"

namespace engine {

const char* appEventName(AppEvent e) {
  switch (e) {
    case AppEvent::Background: return "Background";
    case AppEvent::Foreground: return "Foreground";
    case AppEvent::Resized: return "Resized";
    case AppEvent::ContextLost: return "ContextLost";
    case AppEvent::Quit: return "Quit";
  }
  return "?";
}

void AppLifecycle::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      // Several SDL events can ask to quit; the flag lets only the first one be announced.
      if (!quit_) {
        quit_ = true;
        announce(AppEvent::Quit);
      }
      return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: unfocused_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
          // A restored window may still lack focus; focus events decide that part.
          hidden_ = false;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          if (!quit_) {
            quit_ = true;
            announce(AppEvent::Quit);
          }
          return;
        default: return;
      }
      break;
    default: return;
  }
  // Any one reason is enough to pause, so a restored window that still lacks focus stays paused.
  setPaused(hidden_ || unfocused_ || background_);
}

void AppLifecycle::setPaused(bool paused) {
  // Only real changes are announced: losing focus and then being minimized gives one Background.
  if (paused == paused_) return;
  paused_ = paused;
  if (!paused) resumed_ = true;
  logLine(paused ? "App paused" : "App resumed");
  announce(paused ? AppEvent::Background : AppEvent::Foreground);
}

void AppLifecycle::announce(AppEvent event) {
  // Listeners may add or remove listeners; new ones join from the next event.
  size_t n = listeners_.size();
  for (size_t i = 0; i < n && i < listeners_.size(); ++i)
    if (listeners_[i].second) listeners_[i].second(event);
  std::erase_if(listeners_, [](const auto& l) { return !l.second; });
}

// Returns -1 while paused. The first frame after a resume repeats the previous delta: with the
// last frame at 10, a delta of 0.016 and a resume at 70, it gives 0.016 and not 60.
float AppLifecycle::nextFrameDelta(double now) {
  if (paused_) return -1;
  if (lastFrame_ < 0 || resumed_) {
    resumed_ = false;
    lastFrame_ = now;
    return lastDelta_;
  }
  float dt = float(now - lastFrame_);
  lastFrame_ = now;
  // A clock that steps back gives 0 rather than negative time.
  if (dt < 0) dt = 0;
  lastDelta_ = dt;
  return dt;
}

int AppLifecycle::addListener(Listener listener) {
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

// Only empties the entry, since announce() may be walking the list; the next announce() to finish
// erases it.
void AppLifecycle::removeListener(int id) {
  for (auto& l : listeners_)
    if (l.first == id) l.second = nullptr;
}

}  // namespace engine
