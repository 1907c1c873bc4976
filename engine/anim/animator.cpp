/*
 * Runs a controller's state machine for an object and hands the resulting pose to a figure found
 * in the object's subtree. Parameter access and state queries first bind the machine to the
 * current controller, so they work right after the public field was assigned. A step has a fixed
 * order: the machine advances and collects due events, root motion moves the object, the figure is
 * located and posed, and the collected events are called last. These stages share the machine, the
 * cached figure and a flag for a postponed pose.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "engine/anim/anim.h"
#include "engine/anim/figure.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine::anim {
namespace {

// The name and tag queries return references, so the empty answer needs storage that outlives the
// call.
const std::string kNone;

// Names behind ids, for warnings about calls made by id.
std::unordered_map<uint32_t, std::string>& idNames() {
  static std::unordered_map<uint32_t, std::string> names;
  return names;
}

// Prefers the caller's name, then the one idOf recorded. An id 42 that never went through idOf
// comes out as "#42".
std::string nameOf(uint32_t id, std::string_view given) {
  if (!given.empty()) return std::string(given);
  auto it = idNames().find(id);
  return it != idNames().end() ? it->second : "#" + std::to_string(id);
}

// Searches depth first, an object before its children, and stops at the first match that is active
// and enabled. The first match that is not goes into `inactive`, shared by the whole recursion, so
// the caller has a fallback. A null `want` accepts any figure.
Figure* findIn(GameObject& o, const Avatar* want, Figure*& inactive) {
  for (const auto& c : o.components()) {
    auto* f = dynamic_cast<Figure*>(c.get());
    if (!f || o.destroyed()) continue;
    // Comparing names as well as pointers lets two separate instances of one avatar count as the
    // same body.
    if (want && f->avatar.get() != want && f->avatar.name() != want->name) continue;
    if (o.activeInHierarchy() && f->enabled()) return f;
    if (!inactive) inactive = f;
  }
  for (GameObject* ch : o.children())
    if (Figure* f = findIn(*ch, want, inactive)) return f;
  return nullptr;
}

}  // namespace

// Events are fired after the step, so that an operation they call may change this
// animator (even its controller) without pulling the state machine from under it.
struct Animator::Events : EventSink {
  static constexpr size_t kMax = 32;
  // Holds pointers, not copies: the controller owning the events must stay alive until they have
  // been called. A 33rd event in a step is dropped and only sets `overflow`.
  std::array<const AnimEvent*, kMax> due{};
  size_t count = 0;
  bool overflow = false;
  void fire(const AnimEvent& e, const StateDef&) override {
    if (count < kMax) due[count++] = &e;
    else overflow = true;
  }
};

void Animator::describe(TypeBuilder<Animator>& t) {
  t.field("controller", &Animator::controller)
      .field("avatar", &Animator::avatar)
      .field("applyRootMotion", &Animator::applyRootMotion);
}

int Animator::idOf(std::string_view name) {
  uint32_t id = parameterId(name);
  auto& names = idNames();
  if (names.find(id) == names.end()) names.emplace(id, std::string(name));
  // A hash above 2147483647 comes out negative here. The id overloads cast it back to uint32_t, so
  // a negative id is valid and must not be treated as an error.
  return static_cast<int>(id);
}

// Gives the parameter's index in the bound controller, or -1 when there is no controller, no such
// id, or another type under that id. Callers must test for p >= 0 before touching the machine's
// values. Having no controller is silent; the other two cases warn.
int Animator::param(uint32_t id, ParamType type, std::string_view name) const {
  syncController();
  const AnimatorController* c = machine_.controller();
  if (!c) return -1;
  int p = c->findParam(id);
  if (p >= 0 && c->params[size_t(p)].type == type) return p;
  // The list of warned ids lives on the controller, so animators sharing it warn once between
  // them. It is keyed by id alone: asking for the same id as a second wrong type stays silent.
  if (std::find(c->warned.begin(), c->warned.end(), id) == c->warned.end()) {
    c->warned.push_back(id);
    logLine("Animator on \"", object().name(), "\": controller \"", c->name, "\" has no ", paramTypeName(type),
            " \"", nameOf(id, name), "\"");
  }
  return -1;
}

void Animator::setFloat(std::string_view n, float v) {
  // Replaces the whole value, which also clears the velocity a damped call left behind; a later
  // damped call then starts from rest.
  if (int p = param(parameterId(n), ParamType::Float, n); p >= 0) machine_.value(p) = {v, 0, false, 0};
}
void Animator::setFloat(std::string_view n, float v, float damp, float dt) {
  if (int p = param(parameterId(n), ParamType::Float, n); p >= 0) {
    ParamValue& pv = machine_.value(p);
    // The velocity is kept in the parameter between calls, so the motion stays smooth when the
    // target changes. The value moves only when this is called, hence once per frame with that
    // frame's time.
    pv.f = smoothDamp(pv.f, v, pv.velocity, damp, dt);
  }
}
float Animator::getFloat(std::string_view n) const {
  int p = param(parameterId(n), ParamType::Float, n);
  return p >= 0 ? machine_.value(p).f : 0.f;
}
void Animator::setInteger(std::string_view n, int v) {
  if (int p = param(parameterId(n), ParamType::Int, n); p >= 0) machine_.value(p).i = v;
}
int Animator::getInteger(std::string_view n) const {
  int p = param(parameterId(n), ParamType::Int, n);
  return p >= 0 ? machine_.value(p).i : 0;
}
void Animator::setBool(std::string_view n, bool v) {
  if (int p = param(parameterId(n), ParamType::Bool, n); p >= 0) machine_.value(p).b = v;
}
bool Animator::getBool(std::string_view n) const {
  int p = param(parameterId(n), ParamType::Bool, n);
  return p >= 0 && machine_.value(p).b;
}
void Animator::setTrigger(std::string_view n) {
  // Triggers use the same `b` field as bools; only the type check in param keeps setBool from
  // writing a trigger.
  if (int p = param(parameterId(n), ParamType::Trigger, n); p >= 0) machine_.value(p).b = true;
}
void Animator::resetTrigger(std::string_view n) {
  if (int p = param(parameterId(n), ParamType::Trigger, n); p >= 0) machine_.value(p).b = false;
}
bool Animator::hasParameter(std::string_view n) const {
  syncController();
  return machine_.controller() && machine_.controller()->findParam(n) >= 0;
}

void Animator::setFloat(int id, float v) {
  // An id call has no name to pass, so a warning falls back on what idOf recorded.
  if (int p = param(uint32_t(id), ParamType::Float, {}); p >= 0) machine_.value(p) = {v, 0, false, 0};
}
void Animator::setFloat(int id, float v, float damp, float dt) {
  if (int p = param(uint32_t(id), ParamType::Float, {}); p >= 0) {
    ParamValue& pv = machine_.value(p);
    pv.f = smoothDamp(pv.f, v, pv.velocity, damp, dt);
  }
}
float Animator::getFloat(int id) const {
  int p = param(uint32_t(id), ParamType::Float, {});
  return p >= 0 ? machine_.value(p).f : 0.f;
}
void Animator::setInteger(int id, int v) {
  if (int p = param(uint32_t(id), ParamType::Int, {}); p >= 0) machine_.value(p).i = v;
}
int Animator::getInteger(int id) const {
  int p = param(uint32_t(id), ParamType::Int, {});
  return p >= 0 ? machine_.value(p).i : 0;
}
void Animator::setBool(int id, bool v) {
  if (int p = param(uint32_t(id), ParamType::Bool, {}); p >= 0) machine_.value(p).b = v;
}
bool Animator::getBool(int id) const {
  int p = param(uint32_t(id), ParamType::Bool, {});
  return p >= 0 && machine_.value(p).b;
}
void Animator::setTrigger(int id) {
  if (int p = param(uint32_t(id), ParamType::Trigger, {}); p >= 0) machine_.value(p).b = true;
}
void Animator::resetTrigger(int id) {
  if (int p = param(uint32_t(id), ParamType::Trigger, {}); p >= 0) machine_.value(p).b = false;
}

bool Animator::isState(std::string_view name, size_t layer) const { return stateName(layer) == name; }
bool Animator::hasTag(std::string_view tag, size_t layer) const {
  syncController();
  // An empty tag is refused, since it would otherwise match states that have no tag.
  return machine_.bound() && layer < machine_.layerCount() && !tag.empty() && machine_.currentState(layer).tag == tag;
}
const std::string& Animator::stateName(size_t layer) const {
  syncController();
  return machine_.bound() && layer < machine_.layerCount() ? machine_.currentState(layer).name : kNone;
}
const std::string& Animator::stateTag(size_t layer) const {
  syncController();
  return machine_.bound() && layer < machine_.layerCount() ? machine_.currentState(layer).tag : kNone;
}
float Animator::normalizedTime(size_t layer) const {
  syncController();
  return machine_.bound() && layer < machine_.layerCount() ? machine_.normalizedTime(layer) : 0.f;
}
float Animator::stateLength(size_t layer) const {
  syncController();
  return machine_.bound() && layer < machine_.layerCount() ? machine_.stateLength(layer) : 0.f;
}
bool Animator::inTransition(size_t layer) const {
  syncController();
  return machine_.bound() && layer < machine_.layerCount() && machine_.inTransition(layer);
}
const std::string& Animator::nextStateName(size_t layer) const {
  syncController();
  if (!machine_.bound() || layer >= machine_.layerCount()) return kNone;
  const StateDef* n = machine_.nextState(layer);
  return n ? n->name : kNone;
}

bool Animator::play(std::string_view state, float normalizedTime, size_t layer) {
  syncController();
  const AnimatorController* c = machine_.controller();
  // The layer is checked against the controller before it is indexed, so a missing controller, a
  // layer out of range and an unknown state all end in the same log line and false.
  int s = c && layer < c->layers.size() ? c->layers[layer].findState(state) : -1;
  if (s < 0) {
    logLine("Animator on \"", object().name(), "\": no state \"", state, "\" to play in layer ", layer);
    return false;
  }
  machine_.play(layer, s, normalizedTime);
  return true;
}

void Animator::bindController() const {
  machine_.bind(controller.ptr);
  // Kept only to be compared with the field in syncController, which is how a direct assignment to
  // `controller` is noticed.
  boundTo_ = controller.get();
}

void Animator::syncController() const {
  if (controller.get() != boundTo_) bindController();
}

void Animator::setController(AssetRef<AnimatorController> c) {
  controller = std::move(c);
  // Binds without comparing, so passing the controller already in use binds it afresh; assigning
  // the same one to the field does not.
  bindController();
}

void Animator::setAvatar(AssetRef<Avatar> a) {
  avatar = std::move(a);
  figureDirty_ = true;
}

// True only when the figure can be posed now: found, built and active in the hierarchy. On false,
// `figure_` may still hold a hidden or unbuilt figure.
bool Animator::findFigure() {
  auto* f = static_cast<Figure*>(figure_.get());
  if (f && !figureDirty_ && f->object().activeInHierarchy() && f->built()) return true;
  // After a search, up to 30 calls only count down, which keeps the walk through the subtree from
  // running each frame. The counter is set on success too, so a figure that becomes hidden later
  // is also waited for. The dirty flag skips the wait.
  if (!figureDirty_ && searchWait_ > 0) {
    --searchWait_;
    return false;
  }
  searchWait_ = 30;
  Figure* inactive = nullptr;
  Figure* found = findIn(object(), avatar.get(), inactive);
  // A hidden match is still remembered and built, so it can be posed as soon as it becomes active,
  // without another search.
  if (!found) found = inactive;
  figure_ = Ref<Component>(found);
  figureDirty_ = false;
  if (!found) return false;
  if (!found->built() && !found->build()) return false;
  return found->object().activeInHierarchy();
}

Figure* Animator::figure() {
  // The result is ignored on purpose: callers get the remembered figure even while it is hidden,
  // or null when none was found.
  findFigure();
  return static_cast<Figure*>(figure_.get());
}

void Animator::applyMotion(float dt) {
  if (!applyRootMotion || dt <= 0) return;
  float forward, turn;
  if (!machine_.rootMotion(forward, turn)) return;
  float k = 1;
  // The animator's own avatar decides the factor, then the driven figure's, then 1. Within a step
  // this runs before findFigure, so the figure is the one known from earlier.
  if (const Avatar* a = avatar.get()) k = a->motionScale;
  else if (auto* f = static_cast<Figure*>(figure_.get()); f && f->avatar) k = f->avatar->motionScale;
  Transform& t = transform();
  Vec3 ahead = t.forward();
  // Flattening the heading keeps a pitched object moving level at full speed. With forward 2,
  // factor 0.5 and dt 0.02 it moves 0.02.
  ahead.y = 0;
  Vec3 delta(0);
  // An object facing straight up or down has no level heading to normalise; it stays in place but
  // still turns.
  if (glm::length2(ahead) > 1e-8f) delta = glm::normalize(ahead) * (forward * k * dt);
  Quat q = quatAngleAxis(turn * dt, {0, 1, 0});
  // A sink that returns true has taken both the move and the turn; applying them to the transform
  // as well would double them.
  if (auto* sink = world().service<RootMotionSink>(); sink && sink->move(object(), delta, q, dt)) return;
  t.setPositionAndRotation(t.position() + delta, q * t.rotation());
}

bool Animator::poseIsRead() const {
  const auto* f = static_cast<const Figure*>(figure_.get());
  // With no figure known yet the answer is true.
  return !f || f->carriesThings();
}

void Animator::poseNow() {
  // Catches the figure up without advancing time. The flag is cleared even if nothing can be
  // posed, as there is then no older pose to replace.
  poseBehind_ = false;
  syncController();
  if (!machine_.bound() || !findFigure()) return;
  machine_.evaluate(pose_);
  static_cast<Figure*>(figure_.get())->applyPose(pose_);
}

void Animator::advance(float dt, bool pose) {
  syncController();
  if (!machine_.bound()) return;
  // Held so that events stay valid even if an operation they call swaps the controller.
  std::shared_ptr<const AnimatorController> keep = machine_.controllerPtr();
  Events events;
  machine_.advance(dt, &events);
  applyMotion(dt);
  if (!findFigure()) {
    poseBehind_ = false;
  } else if (pose) {
    machine_.evaluate(pose_);
    static_cast<Figure*>(figure_.get())->applyPose(pose_);
    poseBehind_ = false;
  } else {
    // The machine has moved on but the figure has not; poseNow settles this.
    poseBehind_ = true;
  }
  if (events.overflow) logLine("Animator on \"", object().name(), "\": more than ", Events::kMax, " events in one frame");
  GameObject& self = object();
  for (size_t i = 0; i < events.count; ++i) {
    // An operation may destroy this object; the events left are then dropped.
    if (self.destroyed()) break;
    world().callOperation(self, events.due[i]->operation, events.due[i]->argument, "animation");
  }
}

void Animator::onCreate() { bindController(); }

void Animator::onStart() {
  // An event no component can take is a content error: say so once, not every pass.
  const AnimatorController* c = machine_.controller();
  if (!c) return;
  for (const auto& layer : c->layers)
    for (const auto& s : layer.states)
      for (const auto& e : s.events)
        if (!object().hasOperation(e.operation))
          logLine("Animator on \"", object().name(), "\": event \"", e.operation, "\" of state \"", s.name,
                  "\" (controller \"", c->name, "\") reaches no component");
}

void Animator::onEnable() {
  figureDirty_ = true;
  // Without the system in the world nothing registers, and the animator moves only when step is
  // called.
  if (auto* sys = world().service<AnimationSystem>()) sys->add(*this);
}

void Animator::onDisable() {
  if (auto* sys = world().service<AnimationSystem>()) sys->remove(*this);
}

}  // namespace engine::anim
