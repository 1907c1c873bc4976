/*
 * Turns the text of a controller file into an AnimatorController and finds the clip sets it names.
 * The parser handles one statement at a time and appends straight to the output, so parameters and
 * clip sets must be declared above the lines that use them, and `point` and `event` lines belong
 * to the state last declared. State names in transitions and `default` lines are the exception:
 * they are kept as text and looked up later, so they may refer to states further down. The first
 * error ends the parse.
 */
#include "engine/anim/controller.h"

#include <algorithm>

#include "engine/anim/text_reader.h"

namespace engine::anim {

const char* paramTypeName(ParamType t) {
  switch (t) {
    case ParamType::Float: return "float";
    case ParamType::Int: return "int";
    case ParamType::Bool: return "bool";
    case ParamType::Trigger: return "trigger";
  }
  // Reached only by a value outside the enum.
  return "?";
}

uint32_t parameterId(std::string_view name) {
  // FNV-1a: stable across runs and controllers.
  uint32_t h = 2166136261u;
  for (char c : name) {
    // The cast makes the hash the same where plain char is signed: without it a byte of 0x80 or
    // more would be sign-extended and flip the upper 24 bits too. The multiplication wraps modulo
    // 2^32, which is defined for unsigned integers.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// Returns the state's index in this layer, or -1. stateLine refuses a repeated name, so in a
// parsed layer the first match is the only one.
int LayerDef::findState(std::string_view n) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return int(i);
  return -1;
}

int AnimatorController::findParam(std::string_view n) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == n) return int(i);
  return -1;
}

// The lookup by id gives the same index as the lookup by name, because paramLine refuses two
// parameters whose names hash alike.
int AnimatorController::findParam(uint32_t id) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].id == id) return int(i);
  return -1;
}

namespace {

using detail::Cursor;
using detail::Line;

// A transition whose state names are not yet looked up. The layer is held as an index, since a
// pointer into the layers vector would dangle once a later layer made it grow.
struct PendingTransition {
  size_t layer;
  TransitionFrom kind;
  std::string from, to;
  std::vector<std::string> except;
  TransitionDef def;
};

// Serves one parse: the default name, its line and the pending transitions carry over from
// statement to statement and are not reset at the end.
class Parser {
 public:
  Parser(const std::string& file, AnimatorController& out, ClipSetSource clips, void* context)
      : file_(file), out_(out), clips_(clips), context_(context) {}

  // The order matters: finishLayers needs at least one layer, and resolveTransitions needs every
  // state of every layer to have been read.
  bool run(const std::string& text, std::string& error) {
    std::vector<Line> lines;
    if (!detail::tokenize(text, file_, lines, error)) return false;
    for (const Line& line : lines) {
      Cursor cur(line, file_);
      if (!statement(cur)) {
        error = cur.error();
        return false;
      }
    }
    if (out_.layers.empty()) {
      error = detail::formatError(file_, lines.empty() ? 1 : lines.back().number, "layer", "the controller has no layer");
      return false;
    }
    if (!finishLayers(error)) return false;
    return resolveTransitions(error);
  }

 private:
  bool statement(Cursor& cur) {
    std::string head = cur.next().text;
    if (head == "clips") return clipsLine(cur);
    if (head == "param") return paramLine(cur);
    if (head == "layer") return layerLine(cur);
    if (head == "default") return defaultLine(cur);
    if (head == "state") return stateLine(cur);
    if (head == "point") return pointLine(cur);
    if (head == "event") return eventLine(cur);
    if (head == "transition") return transitionLine(cur);
    return cur.fail("line", "unknown statement \"" + head + "\"");
  }

  bool clipsLine(Cursor& cur) {
    if (cur.done()) return cur.fail("clips", "no clip set named");
    while (!cur.done()) {
      std::string name = cur.next().text;
      std::string err;
      // Without a source function every set counts as missing and the message falls back to "not
      // found".
      auto set = clips_ ? clips_(context_, name, err) : nullptr;
      if (!set) return cur.fail("clips", "clip set \"" + name + "\": " + (err.empty() ? "not found" : err));
      // States keep raw pointers to the clips in these sets, so the sets must stay in the
      // controller for as long as its states are used.
      out_.clipSets.push_back(std::move(set));
    }
    return true;
  }

  // Searches the sets from last to first, so a later set overrides an earlier one: after `clips
  // "humanoid" "hero"`, an "idle" found in both comes from "hero". Only sets named so far are
  // seen, and a state already read keeps the clip it found then.
  const Clip* findClip(std::string_view name) const {
    for (auto it = out_.clipSets.rbegin(); it != out_.clipSets.rend(); ++it)
      if (const Clip* c = (*it)->find(name)) return c;
    return nullptr;
  }

  bool paramLine(Cursor& cur) {
    ParamDef p;
    std::string type;
    if (!cur.word("param", p.name) || !cur.word("param type", type)) return false;
    if (out_.findParam(p.name) >= 0) return cur.fail("param", "\"" + p.name + "\" is declared twice");
    p.id = parameterId(p.name);
    // Catches two different names with the same hash. The check by name comes first, so that a
    // plain repeat gets the clearer message.
    if (out_.findParam(p.id) >= 0) return cur.fail("param", "\"" + p.name + "\" has the id of another parameter");
    if (type == "float") {
      p.type = ParamType::Float;
      if (!cur.done() && !cur.number("param default", p.f)) return false;
    } else if (type == "int") {
      p.type = ParamType::Int;
      if (!cur.done() && !cur.integer("param default", p.i)) return false;
    } else if (type == "bool") {
      p.type = ParamType::Bool;
      if (!cur.done()) {
        std::string v = cur.next().text;
        if (v != "true" && v != "false") return cur.fail("param default", "expected true or false, found \"" + v + "\"");
        p.b = v == "true";
      }
    } else if (type == "trigger") {
      p.type = ParamType::Trigger;
    } else {
      return cur.fail("param type", "unknown type \"" + type + "\" (float, int, bool or trigger)");
    }
    if (!cur.done()) return cur.fail("param", "unexpected \"" + cur.peek().text + "\"");
    out_.params.push_back(std::move(p));
    return true;
  }

  bool layerLine(Cursor& cur) {
    // closeLayer works on the last layer, so the previous one must be closed before the new one is
    // pushed.
    if (!out_.layers.empty() && !closeLayer(cur)) return false;
    LayerDef layer;
    if (!cur.word("layer", layer.name)) return false;
    while (!cur.done()) {
      std::string w = cur.next().text;
      if (w == "weight") {
        if (!cur.number("weight", layer.weight)) return false;
        if (layer.weight < 0 || layer.weight > 1) return cur.fail("weight", "must lie in 0..1");
      } else if (w == "mask") {
        // A layer covers all joints by default; the word `mask` starts again from none and adds
        // one bit for each joint. The loop takes the rest of the line as joint names, so `weight`
        // has to come before `mask`.
        layer.mask = 0;
        if (cur.done()) return cur.fail("mask", "no joints");
        while (!cur.done()) {
          std::string j = cur.next().text;
          std::array<Joint, 2> joints;
          // One name may stand for two joints: "upperArm" without a side sets the bits of both
          // arms.
          int n = jointsFromName(j, joints);
          if (n == 0) return cur.fail("mask", "unknown joint \"" + j + "\"");
          for (int k = 0; k < n; ++k) layer.mask |= 1u << index(joints[size_t(k)]);
        }
      } else {
        return cur.fail("layer", "unknown word \"" + w + "\"");
      }
    }
    out_.layers.push_back(std::move(layer));
    // Forgets the previous layer's default, which would otherwise be looked up among this layer's
    // states. Until a `default` line comes, errors about the default point at the `layer` line.
    defaultName_.clear();
    defaultLine_ = cur.lineNumber();
    return true;
  }

  bool needLayer(Cursor& cur, std::string_view field) {
    if (!out_.layers.empty()) return true;
    return cur.fail(field, "comes before any layer");
  }

  bool defaultLine(Cursor& cur) {
    if (!needLayer(cur, "default")) return false;
    // Only the name is stored, since the states normally follow this line; closeLayer looks it up.
    // A second `default` in the same layer replaces the first.
    if (!cur.word("default", defaultName_)) return false;
    defaultLine_ = cur.lineNumber();
    return true;
  }

  // Resolves the finished layer's default state.
  bool closeLayer(Cursor& cur) {
    LayerDef& layer = out_.layers.back();
    if (layer.states.empty()) return cur.fail("layer", "layer \"" + layer.name + "\" has no state");
    // Without a `default` line the layer starts in the state declared first.
    if (defaultName_.empty()) {
      layer.defaultState = 0;
      return true;
    }
    int s = layer.findState(defaultName_);
    if (s < 0) {
      cur.error() = detail::formatError(file_, defaultLine_, "default", "no state \"" + defaultName_ + "\" in layer \"" + layer.name + "\"");
      return false;
    }
    layer.defaultState = s;
    return true;
  }

  // Looks up a parameter declared above and stores its index in `out`, or -1 on failure.
  // `numericOnly` is set for blends, motion scales and comparisons, which need a float or an int;
  // bare conditions accept the other types and check them afterwards.
  bool paramRef(Cursor& cur, std::string_view field, std::string_view name, int& out, bool numericOnly) {
    out = out_.findParam(name);
    if (out < 0) return cur.fail(field, "no parameter \"" + std::string(name) + "\"");
    ParamType t = out_.params[size_t(out)].type;
    if (numericOnly && t != ParamType::Float && t != ParamType::Int)
      return cur.fail(field, "\"" + std::string(name) + "\" is a " + paramTypeName(t) + ", not a float or int");
    return true;
  }

  bool stateLine(Cursor& cur) {
    if (!needLayer(cur, "state")) return false;
    StateDef s;
    s.line = cur.lineNumber();
    if (!cur.word("state", s.name)) return false;
    LayerDef& layer = out_.layers.back();
    if (layer.findState(s.name) >= 0) return cur.fail("state", "\"" + s.name + "\" is declared twice in layer \"" + layer.name + "\"");
    // The words may come in any order, and a repeated one overwrites the earlier value.
    while (!cur.done()) {
      std::string w = cur.next().text;
      if (w == "tag") {
        if (!cur.word("tag", s.tag)) return false;
      } else if (w == "clip") {
        std::string c;
        if (!cur.word("clip", c)) return false;
        s.clip = findClip(c);
        if (!s.clip) return cur.fail("clip", "no clip \"" + c + "\" in the controller's clip sets");
      } else if (w == "speed") {
        if (!cur.number("speed", s.speed)) return false;
        if (s.speed < 0) return cur.fail("speed", "must not be negative");
      } else if (w == "loop") {
        s.loop = true;
      } else if (w == "once") {
        s.loop = false;
      } else if (w == "blend") {
        std::string p;
        if (!cur.word("blend", p) || !paramRef(cur, "blend", p, s.blendParam, true)) return false;
      } else if (w == "motion") {
        s.hasMotion = true;
        float v;
        // Both numbers are optional, so each is peeked at before it is taken, and a word that is
        // no number stays for the next round. `motion 0 90` gives motion 0 and turn 90; `motion
        // 1.2 loop` gives motion 1.2, leaves turn at 0 and then reads `loop`.
        if (!cur.done() && detail::parseFloat(cur.peek().text, v)) {
          cur.next();
          s.motion = v;
          if (!cur.done() && detail::parseFloat(cur.peek().text, v)) {
            cur.next();
            s.turn = v;
          }
        }
      } else if (w == "scale") {
        std::string p;
        if (!cur.word("scale", p) || !paramRef(cur, "scale", p, s.motionScaleParam, true)) return false;
      } else {
        return cur.fail("state", "unknown word \"" + w + "\"");
      }
    }
    // Checked after the whole line because either word may come first. Having neither is allowed
    // and gives an empty state.
    if (s.clip && s.blendParam >= 0) return cur.fail("state", "\"" + s.name + "\" has both a clip and a blend");
    layer.states.push_back(std::move(s));
    return true;
  }

  // The pointer is good only until the next state or layer is added, as either may move the states
  // in memory. Callers use it within one statement.
  StateDef* lastState(Cursor& cur, std::string_view field) {
    if (out_.layers.empty() || out_.layers.back().states.empty()) {
      cur.fail(field, "comes before any state");
      return nullptr;
    }
    return &out_.layers.back().states.back();
  }

  bool pointLine(Cursor& cur) {
    StateDef* s = lastState(cur, "point");
    if (!s) return false;
    if (s->blendParam < 0) return cur.fail("point", "state \"" + s->name + "\" is not a blend");
    BlendPoint p;
    std::string c;
    if (!cur.number("point", p.threshold) || !cur.word("point clip", c)) return false;
    p.clip = findClip(c);
    if (!p.clip) return cur.fail("point clip", "no clip \"" + c + "\" in the controller's clip sets");
    while (!cur.done()) {
      std::string w = cur.next().text;
      if (w != "motion") return cur.fail("point", "unknown word \"" + w + "\"");
      if (!cur.number("motion", p.motion)) return false;
    }
    // Refusing equal or falling thresholds keeps the points sorted without a sort, with no two at
    // the same place: 0, 0.15, 1 passes, while a second 0.15 is an error.
    if (!s->points.empty() && p.threshold <= s->points.back().threshold)
      return cur.fail("point", "thresholds must rise from point to point");
    s->points.push_back(p);
    return true;
  }

  bool eventLine(Cursor& cur) {
    StateDef* s = lastState(cur, "event");
    if (!s) return false;
    AnimEvent e;
    if (!cur.number("event", e.time) || !cur.word("event operation", e.operation)) return false;
    if (e.time < 0 || e.time > 1) return cur.fail("event", "time must lie in 0..1");
    if (!cur.done()) {
      const detail::Token& t = cur.next();
      int i;
      float f;
      // The spelling picks the type: 3 becomes an int, 0.5 a float, true a bool and any other word
      // a text. Quotes force a text, so "3" stays one. The int is tried before the float,
      // otherwise whole numbers could end up as floats.
      if (t.quoted) e.argument = Value::ofText(t.text);
      else if (t.text == "true" || t.text == "false") e.argument = Value::ofBool(t.text == "true");
      else if (detail::parseInt(t.text, i)) e.argument = Value::ofInt(i);
      else if (detail::parseFloat(t.text, f)) e.argument = Value::ofFloat(f);
      else e.argument = Value::ofText(t.text);
    }
    if (!cur.done()) return cur.fail("event", "unexpected \"" + cur.peek().text + "\"");
    // Inserting at the upper bound keeps the list sorted by time and leaves events at the same
    // time in file order: adding 0.5 to 0.5, 0.9 puts the new one in the middle.
    auto it = std::upper_bound(s->events.begin(), s->events.end(), e.time,
                               [](float t, const AnimEvent& x) { return t < x.time; });
    s->events.insert(it, std::move(e));
    return true;
  }

  // Reads one condition; the token after the name decides its form. In `ReactionTrigger
  // ReactionNumber == 2` the first name is followed by another name, so it is a bare test and that
  // second name is left for the next call, which finds `==` and reads a comparison.
  bool condition(Cursor& cur, Condition& c) {
    std::string name = cur.next().text;
    bool negate = !name.empty() && name[0] == '!';
    if (negate) name.erase(0, 1);
    static const char* const kOps[] = {">", "<", "==", "!="};
    std::string op;
    // A quoted token is taken as the next parameter's name, even if its text looks like an
    // operator. After `!` no operator is looked for.
    if (!negate && !cur.done() && !cur.peek().quoted)
      for (const char* o : kOps)
        if (cur.peek().text == o) op = o;
    if (op.empty()) {
      if (!paramRef(cur, "when", name, c.param, false)) return false;
      ParamType t = out_.params[size_t(c.param)].type;
      if (t != ParamType::Bool && t != ParamType::Trigger)
        return cur.fail("when", "\"" + name + "\" is a " + paramTypeName(t) + ": compare it with > < == !=");
      if (negate && t == ParamType::Trigger) return cur.fail("when", "a trigger cannot be negated");
      c.op = negate ? CondOp::IsFalse : CondOp::IsTrue;
      return true;
    }
    cur.next();
    if (!paramRef(cur, "when", name, c.param, true)) return false;
    ParamType t = out_.params[size_t(c.param)].type;
    if (op == ">") c.op = CondOp::Greater;
    else if (op == "<") c.op = CondOp::Less;
    else if (op == "==") c.op = CondOp::Equals;
    else c.op = CondOp::NotEqual;
    // Equality is kept to ints, because a float that changes smoothly may never hit an exact
    // value.
    if ((c.op == CondOp::Equals || c.op == CondOp::NotEqual) && t != ParamType::Int)
      return cur.fail("when", "\"" + name + "\" is a float: use > or <");
    if (t == ParamType::Int) {
      int i;
      if (!cur.integer("when", i)) return false;
      // Ints share the float threshold field; a float holds every whole number up to 2^24 exactly.
      c.threshold = float(i);
    } else if (!cur.number("when", c.threshold)) {
      return false;
    }
    return true;
  }

  bool transitionLine(Cursor& cur) {
    if (!needLayer(cur, "transition")) return false;
    PendingTransition p;
    p.layer = out_.layers.size() - 1;
    p.def.line = cur.lineNumber();
    if (cur.done()) return cur.fail("transition", "missing source state");
    if (cur.peekIs("any")) {
      cur.next();
      p.kind = TransitionFrom::Any;
    } else if (cur.peekIs("tag")) {
      cur.next();
      p.kind = TransitionFrom::Tag;
      if (!cur.word("transition tag", p.def.fromTag)) return false;
    } else {
      p.kind = TransitionFrom::State;
      p.from = cur.next().text;
    }
    // Collects exceptions until a word other than `except` appears, which is then the target. `any
    // except tag "Fly" except "Dead" "Wave"` leaves out the tag Fly and the state Dead, and goes
    // to Wave. After a plain source state the loop does not run.
    while (p.kind != TransitionFrom::State && cur.peekIs("except")) {
      cur.next();
      std::string name;
      if (cur.peekIs("tag")) {
        cur.next();
        if (!cur.word("except tag", name)) return false;
        p.def.exceptTags.push_back(name);
      } else {
        if (!cur.word("except", name)) return false;
        p.except.push_back(name);
      }
    }
    if (!cur.word("transition target", p.to)) return false;
    while (!cur.done()) {
      std::string w = cur.next().text;
      if (w == "when") {
        if (cur.done()) return cur.fail("when", "no condition");
        // Conditions have no separator, so the list runs until one of these words or the end of
        // the line. A parameter with such a name cannot be tested here.
        while (!cur.done() && !cur.peekIs("exit") && !cur.peekIs("duration") && !cur.peekIs("restart")) {
          Condition c;
          if (!condition(cur, c)) return false;
          p.def.conditions.push_back(c);
        }
      } else if (w == "exit") {
        p.def.hasExitTime = true;
        if (!cur.number("exit", p.def.exitTime)) return false;
        if (p.def.exitTime < 0) return cur.fail("exit", "must not be negative");
      } else if (w == "duration") {
        if (!cur.number("duration", p.def.duration)) return false;
        if (p.def.duration < 0) return cur.fail("duration", "must not be negative");
      } else if (w == "restart") {
        p.def.restart = true;
      } else {
        return cur.fail("transition", "unknown word \"" + w + "\"");
      }
    }
    // With neither, nothing would hold the transition back from the moment its source state
    // starts.
    if (p.kind == TransitionFrom::State && p.def.conditions.empty() && !p.def.hasExitTime)
      return cur.fail("transition", "needs a condition or an exit time");
    // An exit time alone is not enough here, as it would apply to every state the source covers.
    if (p.kind != TransitionFrom::State && p.def.conditions.empty())
      return cur.fail("transition", "a transition from any state needs a condition");
    pending_.push_back(std::move(p));
    return true;
  }

  // Closes the last layer, which has no following `layer` line to do it. The empty line only gives
  // closeLayer a cursor with a number to report: that of the layer's last `default` statement, or
  // of its `layer` line.
  bool finishLayers(std::string& error) {
    Line last;
    last.number = defaultLine_;
    Cursor cur(last, file_);
    if (!closeLayer(cur)) {
      error = cur.error();
      return false;
    }
    return true;
  }

  bool resolveTransitions(std::string& error) {
    // Any and tag transitions take precedence; within each group the file order holds.
    std::stable_sort(pending_.begin(), pending_.end(), [](const PendingTransition& a, const PendingTransition& b) {
      // True sorts before false here, and two of the same group compare as equal, which is what
      // lets the stable sort keep their order. Idle, any, Punch, tag becomes any, tag, Idle,
      // Punch. Layers may mix in this list, as each entry carries its own layer index.
      return (a.kind != TransitionFrom::State) > (b.kind != TransitionFrom::State);
    });
    for (auto& p : pending_) {
      LayerDef& layer = out_.layers[p.layer];
      auto fail = [&](std::string_view field, const std::string& what) {
        error = detail::formatError(file_, p.def.line, field, what);
        return false;
      };
      p.def.fromKind = p.kind;
      if (p.kind == TransitionFrom::State) {
        // Names are looked up in the transition's own layer only, so two layers may use the same
        // state name.
        p.def.from = layer.findState(p.from);
        if (p.def.from < 0) return fail("transition", "no state \"" + p.from + "\" in layer \"" + layer.name + "\"");
      }
      // Excluded states must exist, so a misspelt name is an error. Tags stay as text and are not
      // checked against the states.
      for (const std::string& e : p.except) {
        int s = layer.findState(e);
        if (s < 0) return fail("except", "no state \"" + e + "\" in layer \"" + layer.name + "\"");
        p.def.exceptStates.push_back(s);
      }
      p.def.to = layer.findState(p.to);
      if (p.def.to < 0) return fail("transition target", "no state \"" + p.to + "\" in layer \"" + layer.name + "\"");
      layer.transitions.push_back(std::move(p.def));
    }
    return true;
  }

  // A reference, so the caller's string must outlive the parser.
  const std::string& file_;
  AnimatorController& out_;
  // May be null; the context is handed to it untouched.
  ClipSetSource clips_;
  void* context_;
  std::string defaultName_;
  int defaultLine_ = 1;
  std::vector<PendingTransition> pending_;
};

struct LoadContext {
  const std::string* contentDir;
};

// Fits loadClipSet to the ClipSetSource signature. That is a plain function pointer and cannot
// capture the directory, so the directory travels through `context`, which must point at a
// LoadContext.
std::shared_ptr<ClipSet> clipSetFromDir(void* context, const std::string& name, std::string& error) {
  return loadClipSet(*static_cast<LoadContext*>(context)->contentDir, name, error);
}

}  // namespace

// Appends to `out` without clearing it, so pass a fresh controller. After a failure it still holds
// whatever was read before the error and should be dropped.
bool parseController(const std::string& text, const std::string& file, AnimatorController& out,
                     std::string& error, ClipSetSource clips, void* context) {
  Parser p(file, out, clips, context);
  return p.run(text, error);
}

std::shared_ptr<AnimatorController> loadController(const std::string& contentDir, const std::string& name,
                                                   std::string& error) {
  // Lives on this stack frame and points at the caller's string, so it is valid only until this
  // call returns.
  LoadContext ctx{&contentDir};
  return loadController(contentDir, name, error, &clipSetFromDir, &ctx);
}

std::shared_ptr<AnimatorController> loadController(const std::string& contentDir, const std::string& name,
                                                   std::string& error, ClipSetSource clips, void* context) {
  // The full path doubles as the file name in parse errors.
  std::string path = contentDir + "/animators/" + name + ".controller";
  return detail::loadTextAsset<AnimatorController>(path, name, error,
                                                    [&](const std::string& text, AnimatorController& c) {
                                                      return parseController(text, path, c, error, clips, context);
                                                    });
}

}  // namespace engine::anim
