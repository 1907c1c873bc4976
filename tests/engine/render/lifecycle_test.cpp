// The app lifecycle: background and focus loss pause the loop without a jump in game
// time; the frame loop below is the one app/ runs.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/window.h"
#include "engine/render/render.h"

using namespace engine;

namespace {

// The braces zero the whole event, so fields the test does not set hold no leftovers.
SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}
SDL_Event appEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

TEST(Lifecycle, PausesWhileAnyReasonHoldsAndTellsListeners) {
  AppLifecycle life;
  std::vector<AppEvent> heard;
  life.addListener([&](AppEvent e) { heard.push_back(e); });
  life.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(life.paused());
  life.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  // Focus is back but the window is still minimised. Each reason is tracked on its own, and all
  // must be gone before the loop resumes.
  life.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(life.paused()) << "still minimised";
  life.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(life.paused());
  life.handleEvent(appEvent(SDL_APP_WILLENTERBACKGROUND));
  // The WILL and DID events announce the same move to the background, so listeners hear of it
  // once.
  life.handleEvent(appEvent(SDL_APP_DIDENTERBACKGROUND));
  life.handleEvent(appEvent(SDL_APP_DIDENTERFOREGROUND));
  life.handleEvent(appEvent(SDL_QUIT));
  EXPECT_TRUE(life.quitRequested());
  // Focus loss gives the first Background, and minimising adds nothing since the app is paused
  // already. Regaining focus is silent; the restore gives Foreground. The app events add one more
  // pair, then Quit.
  const std::vector<AppEvent> expected = {AppEvent::Background, AppEvent::Foreground, AppEvent::Background,
                                          AppEvent::Foreground, AppEvent::Quit};
  EXPECT_EQ(heard, expected);
}

TEST(Lifecycle, NoGameTimePassesInTheBackground) {
  World world;
  AppLifecycle life;
  int audioPauses = 0;
  life.addListener([&](AppEvent e) { audioPauses += e == AppEvent::Background; });
  double clock = 0;  // real seconds
  auto step = [&](double realSeconds) {
    clock += realSeconds;
    // A negative delta means the app is paused and the frame must be skipped. The clock is passed
    // in on every step, even while paused.
    float dt = life.nextFrameDelta(clock);
    if (dt >= 0) world.frame(dt);
  };
  for (int i = 0; i < 60; ++i) step(1.0 / 60);
  double before = world.time().time();
  EXPECT_NEAR(before, 1.0, 0.02);
  life.handleEvent(appEvent(SDL_APP_DIDENTERBACKGROUND));
  for (int i = 0; i < 600; ++i) step(1.0 / 60);  // ten seconds away
  // Exact equality is right here: with no frame run, the time has not been touched at all.
  EXPECT_EQ(world.time().time(), before);
  EXPECT_EQ(audioPauses, 1);
  life.handleEvent(appEvent(SDL_APP_DIDENTERFOREGROUND));
  step(1.0 / 60);
  // The real clock moved on by about ten seconds during the pause. The first delta must be 1/60
  // again, without those seconds added.
  EXPECT_NEAR(world.time().time() - before, 1.0 / 60, 1e-4) << "the first frame back is an ordinary one";
  EXPECT_EQ(world.time().timeScale(), 1.f) << "the game's own time scale is left alone";
}

TEST(Lifecycle, ListenersMayLeaveWhileBeingCalled) {
  AppLifecycle life;
  int calls = 0, id = 0;
  // id is captured by reference because its value is known only after addListener returns. The
  // listener then removes itself in the middle of its own call, which must not upset the loop that
  // is calling it.
  id = life.addListener([&](AppEvent) {
    ++calls;
    life.removeListener(id);
  });
  life.announce(AppEvent::Resized);
  // The listener left during the first call, so the count stays at 1.
  life.announce(AppEvent::Resized);
  EXPECT_EQ(calls, 1);
}

TEST(Offscreen, ContextRecreationStartsAFreshGeneration) {
  std::string error;
  auto s = OffscreenSurface::create(64, 32, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->width(), 64);
  EXPECT_EQ(s->height(), 32);
  uint32_t g = s->contextGeneration();
  ASSERT_TRUE(s->recreateContext());
  // GL objects do not outlive their context, and the higher number shows that a new one has taken
  // its place.
  EXPECT_EQ(s->contextGeneration(), g + 1);
  EXPECT_TRUE(s->makeCurrent());
}

}  // namespace

namespace {

TEST(NoDisplay, AWindowedRendererFallsBackToOffscreenAndSaysSo) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Log::clear();
  World world;
  // The last field is false, which asks for a window; the other tests here that set it pass true
  // for offscreen.
  auto r = render::install(world, RenderConfig{64, 48, false});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->offscreen());
  EXPECT_EQ(world.service<Window>(), nullptr);
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_EQ(Log::lines()[0].rfind("No window: no display", 0), 0u) << Log::lines()[0];
  EXPECT_NE(Log::lines()[0].find("Rendering offscreen instead"), std::string::npos);
  world.frame(1.f / 60);
  EXPECT_EQ(r->capture().width, 64) << "and it draws";
}

}  // namespace
