/*
 * Runs text scripts that drive a world and check its state. Each line is split into words and
 * handed to command(), which reaches components by type and member name through the type registry,
 * and input, UI and rendering through the hooks. The first command that fails ends the run with an
 * error naming the script, the line and the reason. Game time moves only where a command steps the
 * world, so setting a field or an axis shows its effect in the frames a later command runs. The
 * log cursor is shared between commands, which makes the order of log expectations matter.
 */
#include "app/scenario.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/module_support.h"
#include "engine/platform/prefs.h"

namespace app {
using namespace engine;

// Quoted words keep their quotes so that later code can tell the text "5" from the number 5. For
// example, set A.b "x y" # note gives three words: set, A.b and "x y" with its quotes.
std::vector<std::string> splitScenarioLine(const std::string& line, bool& ok) {
  std::vector<std::string> out;
  ok = true;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A comment starts only where a word could start, so a#b stays one word.
    if (c == '#') break;
    std::string w;
    if (c == '"') {
      w += '"';
      ++i;
      while (i < line.size() && line[i] != '"') {
        // The backslash is dropped and the next character taken as it is: \" gives a quote, and \n
        // gives the letter n, not a line break.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        w += line[i++];
      }
      // The line ended inside the quotes. The words before the broken one are returned, but the
      // caller should go by ok.
      if (i >= line.size()) {
        ok = false;
        return out;
      }
      w += '"';
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    out.push_back(w);
  }
  return out;
}

// Scene roots are searched before persistent ones. For "A/B/C" it looks for a root A and asks it
// for the child "B/C"; if that root has no such child, the search goes on, since another root may
// share the name.
GameObject* findObjectByPath(World& world, const std::string& path) {
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (auto* list : {&world.sceneRoots(), &world.persistentRoots()})
    for (GameObject* r : *list)
      if (r->name() == first) {
        if (slash == std::string::npos) return r;
        if (GameObject* o = r->findChild(path.substr(slash + 1))) return o;
      }
  return nullptr;
}

namespace {

// The size test keeps a lone quote character from serving as both the opening and the closing one.
bool isQuoted(const std::string& w) { return w.size() >= 2 && w.front() == '"' && w.back() == '"'; }
std::string unquote(const std::string& w) { return isQuoted(w) ? w.substr(1, w.size() - 2) : w; }

// The whole word has to be consumed, so "12x", an empty word, a leading plus sign and a number too
// large for int all fail.
bool parseInt(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// Finite only: "nan" and "inf" are words, not numbers, to a script.
bool parseFloat(const std::string& s, float& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// The longest waits a script may ask for: an hour of game time, or a million frames.
constexpr float kMaxWaitSeconds = 3600;
constexpr float kMaxWaitFrames = 1e6f;

// A bare or quoted word as the loosest fitting value.
Value wordValue(const std::string& w) {
  // The order decides the kind: quoted words stay text, 3 becomes an int, 3.0 a float and abc
  // text. 3000000000 does not fit an int and so ends up as a float.
  if (isQuoted(w)) return Value::ofText(unquote(w));
  if (w == "true" || w == "false") return Value::ofBool(w == "true");
  int i;
  if (parseInt(w, i)) return Value::ofInt(i);
  float f;
  if (parseFloat(w, f)) return Value::ofFloat(f);
  return Value::ofText(w);
}

// What a "TYPE.MEMBER" reference led to. Either field or op is filled, depending on what was asked
// for, and the pointers are borrowed from the registry and the world.
struct Target {
  const TypeInfo* type = nullptr;
  Component* component = nullptr;  // null for a static field
  const FieldInfo* field = nullptr;
  const OpInfo* op = nullptr;
};

// "TYPE.MEMBER" → the type, its first component and the field or operation.
bool resolve(World& world, const std::string& ref, bool wantOp, Target& t, std::string& why) {
  // Splits at the first dot, so anything after it, further dots included, belongs to the member
  // name.
  size_t dot = ref.find('.');
  if (dot == std::string::npos) {
    why = "expected TYPE." + std::string(wantOp ? "OPERATION" : "FIELD") + ", got '" + ref + "'";
    return false;
  }
  std::string typeName = ref.substr(0, dot), member = ref.substr(dot + 1);
  t.type = TypeRegistry::global().find(typeName);
  if (!t.type) {
    why = "unknown component type '" + typeName + "'";
    return false;
  }
  if (wantOp) {
    t.op = t.type->findOp(member);
    if (!t.op) {
      why = typeName + " has no operation '" + member + "'";
      return false;
    }
  } else {
    t.field = t.type->findField(member);
    if (!t.field) {
      why = typeName + " has no field '" + member + "'";
      return false;
    }
    // A static field needs no instance, so it resolves even when no component of the type is in
    // the scene, and component stays null.
    if (t.field->isStatic) return true;
  }
  t.component = world.findComponent(*t.type);
  if (!t.component) {
    why = "no " + typeName + " in scene '" + world.activeSceneName() + "'";
    return false;
  }
  return true;
}

// Text from a script → a value of the field's kind.
bool fieldValue(World& world, const FieldInfo& f, const std::string& w, Value& out, std::string& why) {
  if (f.isArray) {
    why = "arrays cannot be set or compared from a script";
    return false;
  }
  // A word that does not fit its kind breaks out of the switch to the shared "expects" message at
  // the end; cases with a message of their own return directly.
  switch (f.kind) {
    case ValueKind::Int: {
      int i;
      if (!parseInt(w, i)) break;
      out = Value::ofInt(i);
      return true;
    }
    case ValueKind::Float: {
      float x;
      if (!parseFloat(w, x)) break;
      out = Value::ofFloat(x);
      return true;
    }
    case ValueKind::Bool:
      if (w != "true" && w != "false") break;
      out = Value::ofBool(w == "true");
      return true;
    case ValueKind::Text:
      out = Value::ofText(unquote(w));
      return true;
    case ValueKind::Enum: {
      int i;
      // Takes either the number or the name. The name is not checked here, so it may be one the
      // enum does not have.
      out = parseInt(w, i) ? Value::ofInt(i) : Value::ofText(unquote(w));
      return true;
    }
    case ValueKind::Object:
    case ValueKind::Component: {
      // The bare word none gives an empty Value, which stands for no reference. Quoted, it is
      // looked up as an object's name.
      if (w == "none") {
        out = {};
        return true;
      }
      GameObject* o = world.find(unquote(w));
      if (!o) {
        why = "no active object '" + unquote(w) + "'";
        return false;
      }
      out = Value::ofObject(o);
      return true;
    }
    default:
      why = "fields of type " + f.typeName() + " cannot be set or compared from a script";
      return false;
  }
  why = f.name + " expects " + f.typeName() + ", got '" + w + "'";
  return false;
}


// Brings both kinds of reference down to an object: a component yields the object it sits on, and
// an empty or other value yields null.
GameObject* objectOf(const Value& v) {
  if (v.kind == ValueKind::Object) return v.object.get();
  if (v.kind == ValueKind::Component && v.component) return &v.component->object();
  return nullptr;
}

}  // namespace

// frameTime is the length given to each frame and also the divisor in the frame cap of wait, so it
// must be above zero. Hooks may be left empty; a command tests its hook before calling it.
ScenarioRunner::ScenarioRunner(World& world, float frameTime, ScenarioHooks hooks)
    : world_(world), frameTime_(frameTime), hooks_(std::move(hooks)) {}

// Stops early once the world has been asked to quit, so fewer frames may run than were requested.
void ScenarioRunner::step(int frames) {
  for (int i = 0; i < frames && !world_.quitRequested(); ++i) world_.frame(frameTime_);
}

// Tests before each frame and once more after the last one. A condition that already holds costs
// no frame, and with maxFrames 3 the result of the third frame still counts.
bool ScenarioRunner::waitUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    world_.frame(frameTime_);
  }
  return done();
}

// On success out is never null, so callers may use it without a check; a field that refers to
// nothing is reported as a failure.
bool ScenarioRunner::objectArgument(const std::string& arg, GameObject*& out, std::string& why) {
  // "Path/To/Object" names an object directly (inactive ones too).
  if (isQuoted(arg)) {
    std::string path = unquote(arg);
    out = findObjectByPath(world_, path);
    if (!out) why = "no object '" + path + "' in scene '" + world_.activeSceneName() + "'";
    return out != nullptr;
  }
  // TYPE.FIELD or TYPE.FIELD[i] (an element of an array field).
  std::string ref = arg;
  size_t index = 0;
  bool indexed = false;
  // For T.f[2] the bracket is at 3 and the length is 6, so one character, "2", is cut out and ref
  // becomes T.f.
  if (size_t open = ref.find('['); open != std::string::npos && ref.back() == ']') {
    int i;
    // Empty brackets fail to parse, and a negative index is refused here because it would turn
    // into a huge size_t below.
    if (!parseInt(ref.substr(open + 1, ref.size() - open - 2), i) || i < 0) {
      why = "expected FIELD[index], got '" + arg + "'";
      return false;
    }
    index = size_t(i);
    indexed = true;
    ref = ref.substr(0, open);
  }
  Target t;
  if (!resolve(world_, ref, false, t, why)) return false;
  // An array needs an index and a plain field must not have one; either mismatch is an error.
  if (indexed != t.field->isArray) {
    why = indexed ? ref + " is not an array" : ref + " is an array: name an element, " + ref + "[0]";
    return false;
  }
  // Has to come before the read, which takes the index as given.
  if (indexed && index >= t.field->size(t.field->addressIn(t.component))) {
    why = ref + " has no element " + std::to_string(index);
    return false;
  }
  out = objectOf(t.field->read(t.component, index));
  if (!out) why = arg + " refers to no object";
  return out != nullptr;
}

// The path doubles as the script's name, so errors from the run start with the file and line.
bool ScenarioRunner::runFile(const std::string& path, std::string& error) {
  std::string text, why;
  if (!readTextFile(path, text, &why, kFileLimit)) {
    error = path + ": cannot read the scenario (" + why + ")";
    return false;
  }
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    error = path + ": not a text file (a NUL byte at offset " + std::to_string(nul) + ")";
    return false;
  }
  return runText(text, path, error);
}

// Lines are numbered from 1 with blank and comment lines counted, so errors match what an editor
// shows. The summary is set only after the last command has passed, and the effects of commands
// before a failure are not undone.
bool ScenarioRunner::runText(const std::string& text, const std::string& name, std::string& error) {
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    lines.push_back({n, line});
  }
  // A script starts at the first scene of the build order unless it loads another first.
  bool first = true;
  int commands = 0;
  // Starts at the end of the log, so lines written before this script cannot satisfy its
  // expectations.
  logCursor_ = Log::lines().size();
  uint64_t startFrame = world_.time().frameCount();
  double startTime = world_.time().time();
  for (auto& [number, raw] : lines) {
    bool ok;
    auto words = splitScenarioLine(raw, ok);
    // Used only in error messages; the words come from the raw line.
    std::string trimmed = raw;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ')) trimmed.pop_back();
    size_t lead = trimmed.find_first_not_of(" \t");
    trimmed = lead == std::string::npos ? "" : trimmed.substr(lead);
    // Must come before the test for no words: a line that opens with an unclosed quote yields none
    // and would pass as blank.
    if (!ok) {
      error = name + ":" + std::to_string(number) + ": " + engine::escapeControls(trimmed) + ": text is not closed with '\"'";
      return false;
    }
    if (words.empty()) continue;
    if (first) {
      first = false;
      // Applies to the first command alone, and only if no scene is active yet and the build order
      // has one to offer. The step gives the load a frame to take effect, as the load command
      // does.
      if (words[0] != "load" && world_.activeSceneName().empty() && !world_.buildOrder().empty()) {
        world_.loadScene(world_.buildOrder()[0]);
        step(1);
      }
    }
    std::string why;
    if (!command(words, why)) {
      // The line and the reason may carry control characters from the script, so both are escaped
      // before they reach the message.
      error = name + ":" + std::to_string(number) + ": " + engine::escapeControls(trimmed + ": " + why);
      return false;
    }
    ++commands;
  }
  std::ostringstream s;
  // Frames and time are differences from the start values, since the world may have run before
  // this script.
  s << "scenario " << name << ": " << commands << " commands passed in " << (world_.time().frameCount() - startFrame)
    << " frames (" << (world_.time().time() - startTime) << " s of game time)";
  summary_ = s.str();
  return true;
}

// Expects at least one word, which runText ensures by skipping empty lines. Each branch checks the
// word count before it reads further words, and a false result comes with the reason in why.
bool ScenarioRunner::command(const std::vector<std::string>& w, std::string& why) {
  const std::string& c = w[0];
  // Besides checking the count, it serves branches that already know the count is wrong and just
  // want the usage text and the false result.
  auto need = [&](size_t n, const char* usage) {
    if (w.size() == n) return true;
    why = std::string("usage: ") + usage;
    return false;
  };

  if (c == "load") {
    if (w.size() < 2 || w.size() > 3) return need(2, "load SCENE [level=N]");
    std::string scene = unquote(w[1]);
    if (w.size() == 3) {
      int level;
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // For level=3 the part from index 6 is "3".
      if (w[2].rfind("level=", 0) != 0 || !parseInt(w[2].substr(6), level)) {
        why = "expected level=N, got '" + w[2] + "'";
        return false;
      }
      const TypeInfo* gs = TypeRegistry::global().find("GlobalScripts");
      const FieldInfo* f = gs ? gs->findField("CurrLevelIndex") : nullptr;
      if (!f || !f->isStatic) {
        why = "level= needs GlobalScripts.CurrLevelIndex";
        return false;
      }
      // Written before the scene loads, so the level is in place when the scene starts. The null
      // stands for the missing instance of a static field.
      std::string e;
      f->write(nullptr, Value::ofInt(level), e);
    }
    // With an empty build order there is nothing to check against, and the name goes straight to
    // the load.
    if (world_.buildIndexOf(scene) < 0 && !world_.buildOrder().empty()) {
      why = "scene '" + scene + "' is not in the build order";
      return false;
    }
    // Reloading the active scene leaves its name unchanged, so only this count can show that a
    // switch took place. The name test afterwards catches a switch to some other scene.
    uint64_t before = world_.sceneSwitchCount();
    world_.loadScene(scene);
    step(1);
    if (world_.sceneSwitchCount() == before || world_.activeSceneName() != scene) {
      why = "the scene did not load: " + world_.lastLoadError();
      return false;
    }
    return true;
  }

  if (c == "call") {
    if (w.size() != 2 && w.size() != 3) return need(2, "call TYPE.OPERATION [ARG]");
    Target t;
    if (!resolve(world_, w[1], true, t, why)) return false;
    Value arg = w.size() == 3 ? wordValue(w[2]) : Value{};
    // The first lookup went by name alone; this one also gets the parsed argument, so its value
    // can take part in the choice.
    t.op = t.type->findOp(t.op->name, arg);
    Value coerced;
    if (!coerceArgument(*t.op, arg, coerced, why)) return false;
    // Recorded before the call, so the entry comes ahead of anything the operation records itself.
    // The component is not null here, because resolve skips finding one only for static fields.
    EventLog::global().record("call", "\"object\":" + EventLog::quote(t.component->object().path()) +
                                          ",\"op\":" + EventLog::quote(t.op->name) + ",\"source\":\"script\"");
    t.op->call(*t.component, coerced);
    return true;
  }

  // The dot sorts the two forms of expect: expect Hud.score 5 is a field comparison and lands
  // here, while expect scene Menu goes on to the branch further down.
  if (c == "set" || (c == "expect" && w.size() == 3 && w[1].find('.') != std::string::npos)) {
    if (w.size() != 3) return need(3, "set TYPE.FIELD VALUE");
    Target t;
    if (!resolve(world_, w[1], false, t, why)) return false;
    bool isRef = t.field->kind == ValueKind::Object || t.field->kind == ValueKind::Component;
    // Array fields are left out so that they fall through to fieldValue, which refuses them with a
    // message.
    if (c == "expect" && isRef && !t.field->isArray) {
      // An object field compares its name (inactive objects included).
      GameObject* o = objectOf(t.field->read(t.component));
      std::string want = unquote(w[2]);
      bool same = want == "none" ? o == nullptr : (o && o->name() == want);
      if (!same) why = "saw " + std::string(o ? o->name() : "none");
      return same;
    }
    Value v;
    if (!fieldValue(world_, *t.field, w[2], v, why)) return false;
    if (c == "set") {
      std::string e;
      if (!t.field->write(t.component, v, e)) {
        why = e;
        return false;
      }
      return true;
    }
    Value seen = t.field->read(t.component);
    bool same = false;
    switch (t.field->kind) {
      // Allows for rounding: against 0.3, a field holding 0.30005 passes and one holding 0.3002
      // does not.
      case ValueKind::Float: same = std::fabs(seen.f - v.f) <= 1e-4f; break;
      case ValueKind::Int: same = seen.i == v.i; break;
      case ValueKind::Bool: same = seen.b == v.b; break;
      case ValueKind::Text: same = seen.s == v.s; break;
      // Compares by number or by name, whichever the script wrote.
      case ValueKind::Enum: same = v.kind == ValueKind::Int ? seen.i == v.i : seen.s == v.s; break;
      default: break;
    }
    if (!same) why = "saw " + seen.describe();
    return same;
  }

  if (c == "expect-active" || c == "expect-text" || c == "click") {
    // click takes one argument and the other two take two, hence the separate counts.
    if (c == "click" ? !need(2, "click TYPE.FIELD") : !need(3, "expect-active TYPE.FIELD BOOL | expect-text TYPE.FIELD \"TEXT\""))
      return false;
    GameObject* o = nullptr;
    if (!objectArgument(w[1], o, why)) return false;
    if (c == "expect-active") {
      if (w[2] != "true" && w[2] != "false") {
        why = "expected true or false, got '" + w[2] + "'";
        return false;
      }
      bool want = w[2] == "true";
      if (o->activeInHierarchy() != want) {
        why = "'" + o->path() + "' is " + (o->activeInHierarchy() ? "active" : "not active");
        return false;
      }
      return true;
    }
    if (c == "expect-text") {
      // Any component of the object with a text field called "text" is its label.
      for (auto& comp : o->components())
        if (const FieldInfo* f = comp->type().findField("text"); f && f->kind == ValueKind::Text && !f->isStatic) {
          // The first component with such a field decides the result, match or not; later ones are
          // not tried.
          std::string shown = f->read(comp.get()).s;
          if (shown == unquote(w[2])) return true;
          why = "'" + o->path() + "' shows \"" + shown + "\"";
          return false;
        }
      why = "'" + o->path() + "' has no text label";
      return false;
    }
    if (!hooks_.click) {
      why = "this build has no screen UI to click through";
      return false;
    }
    // A click that went through is followed by one frame, so its effects can show before the next
    // command. A refused click runs none.
    return hooks_.click(world_, *o, why) && (step(1), true);
  }

  if (c == "axis") {
    if (!need(3, "axis NAME VALUE")) return false;
    float v;
    if (!parseFloat(w[2], v)) {
      why = "expected a number, got '" + w[2] + "'";
      return false;
    }
    if (!hooks_.axis) {
      why = "this build has no input module";
      return false;
    }
    // No frame runs here; the value waits for the next command that steps the world.
    hooks_.axis(world_, unquote(w[1]), v);
    return true;
  }

  if (c == "button") {
    if (!need(3, "button NAME down|up")) return false;
    if (w[2] != "down" && w[2] != "up") {
      why = "expected down or up, got '" + w[2] + "'";
      return false;
    }
    if (!hooks_.button) {
      why = "this build has no input module";
      return false;
    }
    // As with axis, no frame runs, so a press needs a wait before its release if the game is to
    // see it held.
    hooks_.button(world_, unquote(w[1]), w[2] == "down");
    return true;
  }

  if (c == "wait" || c == "wait-real") {
    if (!need(2, "wait N | wait Ns | wait-real Ns")) return false;
    std::string a = w[1];
    // A trailing s means seconds: 2.5s is a time and 3 is a count of frames. A lone s leaves an
    // empty word, which then fails to parse.
    bool seconds = !a.empty() && a.back() == 's';
    if (seconds) a.pop_back();
    float amount;
    // Parsing comes first because the other tests read amount. Fractions are fine for seconds but
    // not for frames, and wait-real takes seconds only.
    if (!parseFloat(a, amount) || amount < 0 || (c == "wait-real" && !seconds) || (!seconds && std::floor(amount) != amount) ||
        amount > (seconds ? kMaxWaitSeconds : kMaxWaitFrames)) {
      why = "expected a whole number of frames (up to 1000000) or seconds like 2.5s (up to 3600), got '" + w[1] + "'";
      return false;
    }
    if (!seconds) {
      step(int(amount));
      return true;
    }
    // Allows twenty times the frames needed at normal speed plus 600, so a wait ends even if the
    // clock stands still. With 2s and a frame time of 0.02 that is 2 / 0.02 * 20 + 600 = 2600
    // frames.
    const int cap = saturatingInt(double(amount) / frameTime_ * 20 + 600);
    if (c == "wait-real") {
      // The small slack absorbs rounding in the summed frame times, which could otherwise cost one
      // frame more.
      double until = world_.time().unscaledTime() + amount - 1e-6;
      waitUntil([&] { return world_.time().unscaledTime() >= until; }, cap);
      return true;
    }
    // Measured in game time, which follows the time scale, so slow motion takes more frames. A
    // quit request also ends the wait, and counts as passed.
    double until = world_.time().time() + amount - 1e-6;
    if (!waitUntil([&] { return world_.time().time() >= until || world_.quitRequested(); }, cap)) {
      why = "game time stood still (time scale " + std::to_string(world_.time().timeScale()) +
            "); use wait-real for waits at time scale 0";
      return false;
    }
    return true;
  }

  if (c == "pref") {
    if (!need(4, "pref set KEY VALUE | pref expect KEY VALUE")) return false;
    std::string key = unquote(w[2]);
    // Quotes choose the kind of preference: pref set k "5" stores text and pref set k 5 stores a
    // whole number. The same rule picks which getter expect uses.
    bool text = isQuoted(w[3]);
    int iv = 0;
    if (!text && !parseInt(w[3], iv)) {
      why = "expected a whole number or \"text\", got '" + w[3] + "'";
      return false;
    }
    if (w[1] == "set") {
      if (text) Prefs::setString(key, unquote(w[3]));
      else Prefs::setInt(key, iv);
      return true;
    }
    if (w[1] != "expect") {
      why = "expected set or expect, got '" + w[1] + "'";
      return false;
    }
    if (text) {
      std::string seen = Prefs::getString(key);
      if (seen == unquote(w[3])) return true;
      why = "saw \"" + seen + "\"";
      return false;
    }
    int seen = Prefs::getInt(key);
    if (seen == iv) return true;
    // Tells a stored number apart from what getInt returns for a key that does not exist.
    why = "saw " + std::to_string(seen) + (Prefs::hasKey(key) ? "" : " (key missing)");
    return false;
  }

  // Reached by expectations without a dot in the second word, and by those with a wrong number of
  // words, which get the usage text.
  if (c == "expect") {
    if (w.size() != 3) return need(3, "expect scene NAME | expect timescale V | expect log \"LINE\" | expect no-log \"LINE\"");
    if (w[1] == "scene") {
      if (world_.activeSceneName() == unquote(w[2])) return true;
      why = "the active scene is '" + world_.activeSceneName() + "'";
      return false;
    }
    if (w[1] == "timescale") {
      float v;
      if (!parseFloat(w[2], v)) {
        why = "expected a number, got '" + w[2] + "'";
        return false;
      }
      if (std::fabs(world_.time().timeScale() - v) <= 1e-4f) return true;
      why = "the time scale is " + std::to_string(world_.time().timeScale());
      return false;
    }
    if (w[1] == "log" || w[1] == "no-log") {
      const auto& lines = Log::lines();
      if (logCursor_ > lines.size()) logCursor_ = 0;  // the capture buffer was trimmed
      // The whole line has to match exactly; part of a line is not enough.
      std::string want = unquote(w[2]);
      bool seen = false;
      for (size_t i = logCursor_; i < lines.size(); ++i)
        if (lines[i] == want) seen = true;
      if (w[1] == "log") {
        // Moves past everything logged so far, found or not, so a second expect log needs a line
        // written after this one. no-log leaves the cursor alone, so several of them can check the
        // same stretch, but they must come before the expect log that ends it.
        logCursor_ = lines.size();
        if (!seen) why = "no such line since the last expect log";
        return seen;
      }
      if (seen) why = "the line appeared";
      return !seen;
    }
    why = "unknown expectation '" + w[1] + "'";
    return false;
  }

  if (c == "screenshot") {
    if (!need(2, "screenshot FILE.png")) return false;
    if (!hooks_.screenshot) {
      why = "this build has no renderer";
      return false;
    }
    // Unquoting lets a path with spaces be given in quotes. The hook fills in why if it fails.
    std::string path = unquote(w[1]);
    return hooks_.screenshot(world_, path, why);
  }

  why = "unknown command '" + c + "'";
  return false;
}

}  // namespace app
