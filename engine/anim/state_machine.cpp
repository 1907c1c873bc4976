/*
 * Plays the layers of a controller. bind() comes first, because it sizes the parameter values, the
 * per-layer play records and the transition table that the other methods index. advance() is the
 * step that moves time, fires events and starts or ends cross-fades; evaluate() and rootMotion()
 * only read the result and can be repeated. Blend weights are worked out afresh from the current
 * parameter values, so a changed value affects length, pose and motion at the next call. Layers
 * share the parameters, triggers included.
 */
#include "engine/anim/state_machine.h"

#include <cmath>

namespace engine::anim {

void StateMachine::bind(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  layers_.clear();
  outgoing_.clear();
  // A null controller leaves the machine empty and unbound; advance(), evaluate() and rootMotion()
  // then return early.
  if (!controller_) return;
  for (const ParamDef& p : controller_->params) {
    ParamValue v;
    v.f = p.f;
    v.i = p.i;
    // A trigger starts unset, whatever default its definition holds.
    v.b = p.type == ParamType::Bool && p.b;
    values_.push_back(v);
  }
  for (const LayerDef& l : controller_->layers) {
    LayerPlay play;
    play.state = l.defaultState;
    layers_.push_back(play);
    // Works out once which transitions can leave each state, so advance() need not match tags per
    // frame. Indices are added in rising order, which makes the order of definition the priority:
    // an Any transition 0 and a transition 2 from state 1 give state 1 the list {0, 2}.
    std::vector<std::vector<uint16_t>> out(l.states.size());
    for (size_t t = 0; t < l.transitions.size(); ++t) {
      const TransitionDef& tr = l.transitions[t];
      for (size_t s = 0; s < l.states.size(); ++s) {
        bool applies = tr.fromKind == TransitionFrom::Any ||
                       (tr.fromKind == TransitionFrom::Tag && l.states[s].tag == tr.fromTag) ||
                       (tr.fromKind == TransitionFrom::State && tr.from == int(s));
        // Exceptions apply to every kind of source, so an excluded state loses even a transition
        // that names it directly.
        for (int e : tr.exceptStates) applies = applies && e != int(s);
        for (const std::string& e : tr.exceptTags) applies = applies && l.states[s].tag != e;
        if (applies) out[s].push_back(uint16_t(t));
      }
    }
    outgoing_.push_back(std::move(out));
  }
}

const StateDef& StateMachine::currentState(size_t layer) const {
  return controller_->layers[layer].states[size_t(layers_[layer].state)];
}

const StateDef* StateMachine::nextState(size_t layer) const {
  int n = layers_[layer].next;
  return n < 0 ? nullptr : &controller_->layers[layer].states[size_t(n)];
}

float StateMachine::transitionProgress(size_t layer) const {
  const LayerPlay& p = layers_[layer];
  // The fade ratio is only formed with a positive duration, so there is no division by zero.
  if (p.next < 0 || p.fadeDuration <= 0) return 0;
  return std::min(1.f, p.fadeElapsed / p.fadeDuration);
}

// Finds the two neighbouring points around the parameter and the share t of the second. The state
// needs at least one point, with thresholds in rising order. Outside the range the end point is
// used alone, with a equal to b and t 0.
void StateMachine::blendWeights(const StateDef& s, size_t& a, size_t& b, float& t) const {
  const auto& pts = s.points;
  float v = values_[size_t(s.blendParam)].f;
  if (controller_->params[size_t(s.blendParam)].type == ParamType::Int) v = float(values_[size_t(s.blendParam)].i);
  if (pts.size() == 1 || v <= pts.front().threshold) {
    a = b = 0;
    t = 0;
    return;
  }
  if (v >= pts.back().threshold) {
    a = b = pts.size() - 1;
    t = 0;
    return;
  }
  // With thresholds 0, 2, 6 and value 3, i stops at 1, giving a = 1, b = 2 and t = (3 - 2) / (6 -
  // 2) = 0.25. Stepping on equality passes over duplicate thresholds, so the divisor stays above
  // zero.
  size_t i = 0;
  while (i + 2 < pts.size() && pts[i + 1].threshold <= v) ++i;
  a = i;
  b = i + 1;
  t = (v - pts[a].threshold) / (pts[b].threshold - pts[a].threshold);
}

float StateMachine::lengthOf(const StateDef& s) const {
  if (s.clip) return s.clip->length;
  // A state with neither clip nor points counts as one second long, which gives moveOn() something
  // to divide by.
  if (s.points.empty()) return 1;
  size_t a, b;
  float t;
  blendWeights(s, a, b, t);
  return s.points[a].clip->length * (1 - t) + s.points[b].clip->length * t;
}

float StateMachine::stateLength(size_t layer) const {
  const StateDef& s = currentState(layer);
  // At zero speed a pass never ends, hence infinity.
  return s.speed > 0 ? lengthOf(s) / s.speed : INFINITY;
}

bool StateMachine::samplePose(const StateDef& s, float time, Pose& out) const {
  if (s.clip) {
    s.clip->sample(time, s.loop, out);
    return true;
  }
  if (s.points.empty()) return false;
  size_t a, b;
  float t;
  blendWeights(s, a, b, t);
  // Both clips are sampled at the same normalised time, so clips of different lengths stay in
  // step.
  s.points[a].clip->sample(time, s.loop, out);
  if (a != b && t > 0) {
    Pose other;
    s.points[b].clip->sample(time, s.loop, other);
    blendPose(out, other, t, out);
  }
  return true;
}

void StateMachine::moveOn(const LayerDef& def, int state, float& time, bool& fresh, float dt, EventSink* events) {
  const StateDef& s = def.states[size_t(state)];
  // Time just below 0 lets an event at exactly 0 pass the "before" test in the state's first step.
  float before = fresh ? -1e-6f : time;
  // Time counts passes, not seconds: 0.5 s at speed 1 in a 2 s clip adds 0.25.
  time += dt * s.speed / lengthOf(s);
  fresh = false;
  if (!events || s.events.empty()) return;
  for (const AnimEvent& e : s.events) {
    int passes;
    // Counts how often the event's time was crossed. From 0.9 to 1.2 with an event at 0.1:
    // floor(1.1) - floor(0.8) = 1. A long frame can yield several, and the event fires that many
    // times.
    if (s.loop) passes = int(std::floor(time - e.time) - std::floor(before - e.time));
    else passes = (before < e.time && e.time <= time) ? 1 : 0;
    for (int k = 0; k < passes; ++k) events->fire(e, s);
  }
}

// All conditions must hold; a transition with none passes at once.
bool StateMachine::conditionsHold(const TransitionDef& t) const {
  for (const Condition& c : t.conditions) {
    const ParamValue& v = values_[size_t(c.param)];
    float x = controller_->params[size_t(c.param)].type == ParamType::Int ? float(v.i) : v.f;
    bool ok = false;
    switch (c.op) {
      case CondOp::IsTrue: ok = v.b; break;
      case CondOp::IsFalse: ok = !v.b; break;
      case CondOp::Greater: ok = x > c.threshold; break;
      case CondOp::Less: ok = x < c.threshold; break;
      case CondOp::Equals: ok = v.i == int(c.threshold); break;
      case CondOp::NotEqual: ok = v.i != int(c.threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

bool StateMachine::exitReached(const TransitionDef& t, const StateDef& s, float before, float after) const {
  if (!t.hasExitTime) return true;
  // With exit time 0.75 and a step from 0.7 to 1.1, the fraction 0.1 is too early, but floor(0.35)
  // > floor(-0.05) shows the point was crossed. An exit time of 1 or more counts whole passes, so
  // it is compared with the total time below.
  if (s.loop && t.exitTime < 1) {
    // In each pass, from the exit time on (and on a pass skipped over in one frame).
    return after - std::floor(after) >= t.exitTime || std::floor(after - t.exitTime) > std::floor(before - t.exitTime);
  }
  return after >= t.exitTime;
}

void StateMachine::take(LayerPlay& play, const TransitionDef& t) {
  // Triggers are cleared when the transition is taken, so one setting serves one transition;
  // layers later in the same advance() no longer see it.
  for (const Condition& c : t.conditions)
    if (controller_->params[size_t(c.param)].type == ParamType::Trigger) values_[size_t(c.param)].b = false;
  if (t.duration <= 0) {
    play.state = t.to;
    play.time = 0;
    // The new state has not moved yet, so its events at 0 fall due in the next advance().
    play.fresh = true;
    play.next = -1;
    return;
  }
  // play.state stays as it is until the fade ends in advance().
  play.next = t.to;
  play.nextTime = 0;
  play.nextFresh = true;
  play.fadeElapsed = 0;
  play.fadeDuration = t.duration;
}

void StateMachine::play(size_t layer, int state, float normalizedTime) {
  LayerPlay& p = layers_[layer];
  p.state = state;
  p.time = normalizedTime;
  // Starting partway in, at 0.5 say, does not make events at 0 due.
  p.fresh = normalizedTime <= 0;
  p.next = -1;
}

void StateMachine::advance(float dt, EventSink* events) {
  if (!controller_) return;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const LayerDef& def = controller_->layers[l];
    LayerPlay& play = layers_[l];
    float before = play.time;
    moveOn(def, play.state, play.time, play.fresh, dt, events);
    if (play.next >= 0) {
      moveOn(def, play.next, play.nextTime, play.nextFresh, dt, events);
      play.fadeElapsed += dt;
      // While the fade runs, the transitions below are not looked at.
      if (play.fadeElapsed < play.fadeDuration) continue;
      play.state = play.next;
      play.time = play.nextTime;
      play.fresh = play.nextFresh;
      play.next = -1;
      // The old start time belonged to the state just left. Setting it to the new state's time
      // keeps exitReached() from seeing a crossing that never happened.
      before = play.time;
    }
    const StateDef& current = def.states[size_t(play.state)];
    for (uint16_t ti : outgoing_[l][size_t(play.state)]) {
      const TransitionDef& t = def.transitions[ti];
      // Without this, an Any or Tag transition whose conditions stay true would re-enter its own
      // target again and again.
      if (t.fromKind != TransitionFrom::State && t.to == play.state && !t.restart) continue;
      if (!exitReached(t, current, before, play.time) || !conditionsHold(t)) continue;
      take(play, t);
      // At most one transition per layer starts in an advance().
      break;
    }
  }
}

void StateMachine::evaluate(Pose& out) const {
  // Layers are laid over the rest pose in order, each covering what lies below by its weight and
  // mask.
  out.reset();
  if (!controller_) return;
  Pose a, b;
  for (size_t l = 0; l < layers_.size(); ++l) {
    const LayerDef& def = controller_->layers[l];
    const LayerPlay& play = layers_[l];
    bool hasA = samplePose(def.states[size_t(play.state)], play.time, a);
    float weight = def.weight;
    if (play.next >= 0) {
      float w = transitionProgress(l);
      bool hasB = samplePose(def.states[size_t(play.next)], play.nextTime, b);
      // If only one side of the fade has a pose, the layer's own weight fades instead of the pose.
      // With weight 1 and w 0.25, a pose only in the target counts 0.25, one only in the state
      // being left 0.75.
      if (hasA && hasB) blendPose(a, b, w, a);
      else if (hasB) { a = b; weight *= w; hasA = true; }
      else weight *= 1 - w;
    }
    if (!hasA || weight <= 0) continue;
    blendPoseMasked(out, a, weight, def.mask, out);
  }
}

float StateMachine::motionOf(const StateDef& s, float& turn) const {
  float forward = s.motion;
  turn = s.turn;
  if (!s.points.empty()) {
    size_t a, b;
    float t;
    blendWeights(s, a, b, t);
    // For a blended state the points' motions replace the state's own, while turn still comes from
    // the state.
    forward = s.points[a].motion * (1 - t) + s.points[b].motion * t;
  }
  if (s.motionScaleParam >= 0) {
    const ParamValue& v = values_[size_t(s.motionScaleParam)];
    float k = controller_->params[size_t(s.motionScaleParam)].type == ParamType::Int ? float(v.i) : v.f;
    // The parameter scales both: motion 2 with a value of 1.5 gives 3.
    forward *= k;
    turn *= k;
  }
  return forward;
}

bool StateMachine::rootMotion(float& forward, float& turn) const {
  forward = turn = 0;
  if (!controller_ || layers_.empty()) return false;
  const LayerDef& def = controller_->layers[0];
  const LayerPlay& play = layers_[0];
  const StateDef& s = def.states[size_t(play.state)];
  float w = play.next >= 0 ? transitionProgress(0) : 0;
  float total = 0;
  // States without motion drop out and the others share their weight.
  auto add = [&](const StateDef& st, float weight) {
    if (!st.hasMotion || weight <= 0) return;
    float tr;
    forward += motionOf(st, tr) * weight;
    turn += tr * weight;
    total += weight;
  };
  add(s, 1 - w);
  if (play.next >= 0) add(def.states[size_t(play.next)], w);
  if (total <= 0) return false;
  // Dividing by the weight used restores full speed: at w = 0.25 with motion 4 only in the target,
  // 4 × 0.25 / 0.25 = 4.
  forward /= total;
  turn /= total;
  return true;
}

}  // namespace engine::anim
