#include "game/shell/back_route.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace game {
using namespace engine;

namespace {
// Live routes of every world (tests make several); main thread only.
std::vector<BackRoute*>& live() {
  static std::vector<BackRoute*> routes;
  return routes;
}
uint64_t nextOrder = 1;
// The frame whose back press was handled, so each press is taken once.
uint64_t handledFrame = ~uint64_t(0);
World* handledWorld = nullptr;
}  // namespace

void BackRoute::describe(TypeBuilder<BackRoute>& t) {
  t.field("priority", &BackRoute::priority)
      .field("button", &BackRoute::button)
      .field("onBack", &BackRoute::onBack)
      .field("onFocusLoss", &BackRoute::onFocusLoss);
}

void BackRoute::onEnable() {
  enabledOrder_ = nextOrder++;
  live().push_back(this);
}

void BackRoute::onDisable() {
  std::erase(live(), this);
  // A world going away takes its routes with it; the next world starts afresh, even
  // at the same address and frame number.
  if (live().empty()) handledWorld = nullptr;
}

void BackRoute::update() {
  const Input* input = world().service<Input>();
  if (!input || !input->buttonDown("Back")) return;
  uint64_t frame = world().time().frameCount();
  if (handledFrame == frame && handledWorld == &world()) return;
  handledFrame = frame;
  handledWorld = &world();
  pressBack(world());
}

BackRoute* BackRoute::top(World& world) {
  BackRoute* best = nullptr;
  for (BackRoute* r : live()) {
    if (&r->world() != &world || !r->isActiveAndEnabled()) continue;
    if (!best || r->priority > best->priority ||
        (r->priority == best->priority && r->enabledOrder_ > best->enabledOrder_))
      best = r;
  }
  return best;
}

bool BackRoute::pressBack(World& world) {
  BackRoute* r = top(world);
  if (!r) return false;
  r->take("back");
  return true;
}

bool BackRoute::loseFocus(World& world) {
  BackRoute* r = top(world);
  if (!r || !r->onFocusLoss) return false;
  r->take("focus lost");
  return true;
}

void BackRoute::take(const char* source) {
  logLine("back: ", object().path(), " (", source, ")");
  if (ui::Button* b = button.get()) {
    b->press(source);
    return;
  }
  // By index: a called operation may edit this list.
  for (size_t i = 0; i < onBack.size(); ++i) world().callBinding(onBack[i], source);
}

}  // namespace game
