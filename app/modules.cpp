/*
 * Plugs the engine modules and game subsystems into a world and takes them out again. The
 * constructor installs them in a fixed order and keeps what it gets in Impl, where listeners and
 * scenario hooks reach it later through this. Window events go to input, and app lifecycle changes
 * go to audio, the renderer and the game's back route. The renderer and its window may both be
 * missing, so the forwarding methods test for them and fall back to values that keep a main loop
 * running.
 */
#include "app/modules.h"

#include <chrono>

#include "engine/anim/anim.h"
#include "engine/anim/body_motion.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/settings.h"
#include "engine/input/input.h"
#include "engine/nav/nav.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/platform/window.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/ads/ads.h"
#include "game/combat/combat.h"
#include "game/enemies/enemies.h"
#include "game/frontend/frontend.h"
#include "game/hero/hero.h"
#include "game/look/look.h"
#include "game/mission/mission.h"
#include "game/rescue/rescue.h"
#include "game/shell/back_route.h"
#include "game/shell/shell.h"
#include "game/state/state.h"
#include "game/world/world.h"

namespace app {

// Fills the one process-wide registry, which scripts also search when they name a component type.
// It needs no world, as it touches nothing but that registry.
void registerAllTypes() {
  auto& r = engine::TypeRegistry::global();
  engine::physics::registerTypes(r);
  engine::nav::registerTypes(r);
  engine::render::registerTypes(r);
  engine::anim::registerTypes(r);
  engine::ui::registerTypes(r);
  engine::audio::registerTypes(r);
  game::state::registerTypes(r);
  game::ads::registerTypes(r);
  game::mission::registerTypes(r);
  game::frontend::registerTypes(r);
  game::hero::registerTypes(r);
  game::rescue::registerTypes(r);
  game::shell::registerTypes(r);
  game::enemies::registerTypes(r);
  game::combat::registerTypes(r);
  game::world::registerTypes(r);
  game::look::registerTypes(r);
}

// The constructor fills this as an aggregate, Impl{world, options}, so world and options must stay
// the first two members in this order. The world is held by reference and used again during
// teardown, so it has to outlive Modules.
struct Modules::Impl {
  engine::World& world;
  ModuleOptions options;
  // Order matters: input first (the UI reads it in frameStart).
  std::unique_ptr<engine::input::InputModule> input;
  std::unique_ptr<engine::physics::Installation> physics;
  std::unique_ptr<engine::nav::Installation> nav;
  std::unique_ptr<engine::ui::UiSystem> ui;
  std::unique_ptr<engine::audio::AudioModule> audio;
  // Not owned: install hands back a reference, and teardown goes through anim::uninstall instead
  // of a reset.
  engine::anim::AnimationSystem* anim = nullptr;
  engine::anim::BodyMotion bodyMotion;  // root motion moves bodies through physics
  std::unique_ptr<engine::Renderer> renderer;
  std::unique_ptr<FrameStats> stats;
  // Ids for removing the listeners again. This one stays 0 when there is no window to listen to.
  int inputListener = 0;
  int lifecycleListener = 0;
};

Modules::Modules(engine::World& world, const ModuleOptions& options) : impl_(new Impl{world, options}) {
  auto& m = *impl_;
  m.input = engine::input::install(world);
  m.physics = engine::physics::install(world);
  m.nav = engine::nav::install(world);
  // A dataDir of "/data" puts the cache in "/data/navcache"; with an empty one setCacheDir is not
  // called.
  if (!options.dataDir.empty()) m.nav->navigation().setCacheDir(options.dataDir + "/navcache");
  m.ui = engine::ui::install(world);
  m.anim = &engine::anim::install(world);
  // The world gets a plain pointer into Impl, so the destructor has to clear this service before
  // Impl is freed.
  world.setService<engine::anim::RootMotionSink>(&m.bodyMotion);
  engine::RenderConfig rc;
  rc.width = options.width;
  rc.height = options.height;
  rc.offscreen = options.headless;
  // Headless runs draw only when a screenshot asks: play runs far faster than real time.
  rc.renderEveryFrame = !options.headless;
  m.renderer = engine::render::install(world, rc);
  if (m.renderer) m.renderer->applySettings(engine::Settings::global());
  // True only with both a renderer and a window. Audio and the frame statistics get the same
  // answer.
  bool windowed = m.renderer && m.renderer->window();
  m.audio = engine::audio::install(world, windowed);
  if (m.renderer) {
    // Input needs the size before the first event; later changes arrive through the Resized branch
    // below.
    m.input->input().setScreenSize(engine::Vec2(float(m.renderer->width()), float(m.renderer->height())));
    if (auto* w = m.renderer->window())
      m.inputListener = w->addEventListener([this](const SDL_Event& e) {
        impl_->input->input().feedEvent(e);
        // Uncovered while in the background (no frames run then): show the last frame again.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED && impl_->renderer->lifecycle().paused())
          impl_->renderer->presentLast();
      });
    // Registered for a renderer without a window too, unlike the event listener above.
    m.lifecycleListener = m.renderer->lifecycle().addListener([this](engine::AppEvent e) {
      auto& mm = *impl_;
      if (e == engine::AppEvent::Background) {
        // In a mission this is the pause button's path; the player comes back paused.
        game::BackRoute::loseFocus(mm.world);
        mm.audio->audio().setPaused(true);
      }
      if (e == engine::AppEvent::Foreground) {
        mm.audio->audio().setPaused(false);
        // The last frame at once, not a blank window until the next one is drawn.
        mm.renderer->presentLast();
      }
      if (e == engine::AppEvent::Resized)
        mm.input->input().setScreenSize(engine::Vec2(float(mm.renderer->width()), float(mm.renderer->height())));
    });
  }
  // Last, so its physics step follows the physics system's and its panel covers the UI.
  if (options.stats)
    m.stats = std::make_unique<FrameStats>(world, m.renderer.get(), &m.physics->physics(), &m.nav->navigation(),
                                           windowed);
}

// Statistics go first because they hold pointers to the renderer, physics and navigation. The
// listeners go next, while the renderer they are registered with still exists, as they capture
// this and use input and audio.
Modules::~Modules() {
  auto& m = *impl_;
  m.stats.reset();
  if (m.renderer) {
    if (auto* w = m.renderer->window()) w->removeEventListener(m.inputListener);
    m.renderer->lifecycle().removeListener(m.lifecycleListener);
  }
  m.renderer.reset();
  m.audio.reset();
  // Clears the pointer to bodyMotion before the animation system is uninstalled and Impl is
  // destroyed.
  m.world.setService<engine::anim::RootMotionSink>(nullptr);
  engine::anim::uninstall(m.world);
  m.ui.reset();
  m.nav.reset();
  m.physics.reset();
  m.input.reset();
}

// All hooks but click capture this, so they must not be called after this Modules is destroyed.
ScenarioHooks Modules::scenarioHooks() {
  ScenarioHooks h;
  h.click = [](engine::World& w, engine::GameObject& o, std::string& why) { return engine::ui::click(w, o, why); };
  h.axis = [this](engine::World&, const std::string& name, float v) { impl_->input->input().setVirtualAxis(name, v); };
  h.button = [this](engine::World&, const std::string& name, bool down) {
    impl_->input->input().setVirtualButton(name, down);
  };
  h.screenshot = [this](engine::World& w, const std::string& path, std::string& why) {
    // Tested at each call, so a run without a renderer fails only if its script asks for a
    // picture.
    if (!impl_->renderer) {
      why = "no renderer (no GLES 3 here)";
      return false;
    }
    (void)w;
    if (!impl_->renderer->screenshot(path)) {
      why = "cannot write " + path;
      return false;
    }
    return true;
  };
  return h;
}

// Without a window nobody can ask to close, so the answer is true and a headless loop keeps going.
bool Modules::pumpEvents() {
  auto* w = impl_->renderer ? impl_->renderer->window() : nullptr;
  if (!w) return true;
  w->pumpEvents();
  return !w->lifecycle().quitRequested();
}

// Without a renderer there is no lifecycle to ask, and the app counts as running.
bool Modules::paused() const { return impl_->renderer && impl_->renderer->lifecycle().paused(); }
void Modules::present() {
  if (impl_->renderer) impl_->renderer->presentPending();
}
bool Modules::hasWindow() const { return impl_->renderer && impl_->renderer->window(); }
const FrameStats* Modules::frameStats() const { return impl_->stats.get(); }
// Falls back to 60 when there is no renderer configuration to read.
int Modules::frameCap() const { return impl_->renderer ? impl_->renderer->config().frameCap : 60; }

}  // namespace app
