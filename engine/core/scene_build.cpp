/*
 * Builds live objects from parsed scene and prefab descriptions in two passes. The first creates
 * objects and components and queues each field value; the second, assignFields, converts and
 * stores the queue once the whole tree exists, so a reference may point to an object described
 * later. Prefab instances are built from the prefab's description and then overlaid with the
 * instance's own settings. The first failure is recorded with its file and line and stops the
 * load. Built roots belong to the builder until take() hands them over.
 */
#include "engine/core/scene_build.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// One field value waiting for the second pass. It points into the scene or prefab description
// rather than copying the value, so that description must stay alive and unmoved until
// assignFields has run.
struct SceneBuilder::Pending {
  GameObject* object;
  Component* component;
  const FieldInfo* field;
  const ValueDesc* value;
  std::string file;
  int line;
  GameObject* scope;  // nullptr: scene paths
};

SceneBuilder::SceneBuilder(World& world, const std::map<std::string, std::shared_ptr<const Prefab>>& prefabs,
                           const LoadLimits& limits)
    : world_(world), prefabs_(prefabs), limits_(limits) {}

// Roots not taken, such as those of a failed load, are deleted here; after take() the list is
// empty.
SceneBuilder::~SceneBuilder() {
  for (GameObject* r : roots_) delete r;
}

std::vector<GameObject*> SceneBuilder::take() {
  // Ownership passes to the caller. The clear makes the list surely empty, which a move alone does
  // not promise, so the destructor cannot delete these objects.
  std::vector<GameObject*> r = std::move(roots_);
  roots_.clear();
  return r;
}

// Keeps the first error only, since later ones tend to follow from it. Returning false lets
// callers write `return fail(...)`.
bool SceneBuilder::fail(const std::string& file, int line, const GameObject* o, const std::string& what) {
  if (!error_.empty()) return false;
  error_ = file + ":" + std::to_string(line) + ": ";
  if (o) error_ += "object '" + o->path() + "' ";
  error_ += what;
  return false;
}

bool SceneBuilder::buildScene(const SceneDesc& scene) {
  for (auto& r : scene.roots)
    if (!buildObject(r, nullptr, nullptr, 0)) return false;
  return assignFields();
}

// Wraps the prefab in a bare instance description so it takes the same path as one placed in a
// scene. The local `inst` may die on return: it carries no fields, and the queue is emptied on
// success.
GameObject* SceneBuilder::buildPrefab(const Prefab& prefab) {
  ObjectDesc inst;
  inst.name = prefab.root.name;
  inst.prefab = prefab.name;
  inst.file = prefab.root.file;
  inst.line = prefab.root.line;
  size_t before = roots_.size();
  // The direct build starts at depth 1, the depth a prefab root has when reached through an
  // instance, so the root becomes the scope for its own references.
  if (!prefabs_.count(prefab.name)) {
    // A prefab built by hand (tests, tools): build its root description directly.
    if (!buildObject(prefab.root, nullptr, nullptr, 1)) return nullptr;
  } else if (!buildObject(inst, nullptr, nullptr, 0)) {
    return nullptr;
  }
  if (!assignFields()) return nullptr;
  return roots_.size() > before ? roots_.back() : nullptr;
}

// Applies only what the description states, so an instance that gives just a position keeps its
// prefab's tag, layer, rotation and scale.
bool SceneBuilder::applyHeader(GameObject& o, const ObjectDesc& d) {
  if (d.tag) o.tag_ = *d.tag;
  if (d.layer) {
    int l = Layers::global().indexOf(*d.layer);
    if (l < 0) return fail(d.file, d.line, &o, "field 'layer': unknown layer '" + *d.layer + "'");
    o.layer_ = l;
  }
  if (d.active) o.activeSelf_ = *d.active;
  if (d.position) o.transform_.localPos_ = *d.position;
  if (d.rotation) o.transform_.localRot_ = quatFromEuler(*d.rotation);
  if (d.scale) o.transform_.localScale_ = *d.scale;
  // The local values above were written directly, so the transform has to be told that what it
  // derived from them is out of date.
  o.transform_.markDirtyAll();
  return true;
}

// Finds or adds the component now but only queues its fields. Prefab values are queued before
// those of the instance around it, and the order of the queue is what makes the instance win.
bool SceneBuilder::applyComponentDesc(GameObject& o, const ComponentDesc& cd, const std::string& file,
                                      GameObject* scope) {
  const TypeInfo* type = TypeRegistry::global().find(cd.type);
  if (!type) return fail(file, cd.line, &o, "field 'component': unknown component '" + cd.type + "'");
  if (!type->create) return fail(file, cd.line, &o, "field 'component': '" + cd.type + "' cannot be placed on objects");
  // On a prefab instance, a component block edits the component of that type if present.
  Component* c = nullptr;
  for (auto& existing : o.components_)
    if (existing->type_ == type) c = existing.get();
  if (!c) c = o.addComponent(*type);
  for (auto& f : cd.fields) {
    const FieldInfo* fi = type->findField(f.name);
    if (!fi) return fail(file, f.line, &o, "field '" + cd.type + "." + f.name + "': no such field");
    pending_.push_back(std::make_unique<Pending>(Pending{&o, c, fi, &f.value, file, f.line, scope}));
  }
  return true;
}

// Builds one description and everything below it, returning nullptr after a recorded failure. An
// instance first builds the prefab's root through a recursive call, then falls through to the
// shared steps, which lay its own header, components, children and edits over the result.
GameObject* SceneBuilder::buildObject(const ObjectDesc& d, GameObject* parent, GameObject* scope, int prefabDepth) {
  // Also ends a prefab that contains itself. With a limit of 2, a scene instance builds its prefab
  // at depth 1 and one nested in that at depth 2; a third level reaches 3 and fails.
  if (prefabDepth > limits_.maxPrefabDepth) {
    fail(d.file, d.line, nullptr, "prefabs nest more than " + std::to_string(limits_.maxPrefabDepth) + " deep");
    return nullptr;
  }
  GameObject* o = nullptr;
  if (!d.prefab.empty()) {
    auto it = prefabs_.find(d.prefab);
    if (it == prefabs_.end()) {
      fail(d.file, d.line, nullptr, "object '" + d.name + "': no prefab named '" + d.prefab + "'");
      return nullptr;
    }
    // The prefab's own references are relative to this instance.
    o = buildObject(it->second->root, parent, nullptr, prefabDepth + 1);
    if (!o) return nullptr;
    o->name_ = d.name;
  } else {
    // Prefabs inside prefabs multiply: the cap counts what is really built.
    if (++built_ > limits_.maxObjects) {
      fail(d.file, d.line, nullptr, "the load creates more than " + std::to_string(limits_.maxObjects) + " objects");
      return nullptr;
    }
    o = world_.newObject(d.name);
    // Attached before anything else can fail, so a half-built object is still reachable from
    // roots_ for cleanup.
    if (parent) {
      o->parent_ = parent;
      parent->children_.push_back(o);
    } else {
      roots_.push_back(o);
    }
    // Inside a prefab, the prefab root is the scope of everything below it.
    if (prefabDepth > 0 && !scope) scope = o;
  }
  if (!applyHeader(*o, d)) return nullptr;
  for (auto& c : d.components)
    if (!applyComponentDesc(*o, c, d.file, scope)) return nullptr;
  for (auto& ch : d.children)
    if (!buildObject(ch, o, scope, prefabDepth)) return nullptr;
  // Edits come after the children, so they can also reach descendants this same description has
  // just added.
  for (auto& e : d.edits) {
    GameObject* target = o->findChild(e.name);
    if (!target) {
      fail(e.file, e.line, o, "field 'child': no descendant '" + e.name + "'");
      return nullptr;
    }
    if (!applyHeader(*target, e)) return nullptr;
    for (auto& c : e.components)
      if (!applyComponentDesc(*target, c, e.file, scope)) return nullptr;
    for (auto& ch : e.children)
      if (!buildObject(ch, target, scope, prefabDepth)) return nullptr;
  }
  return o;
}

// Inside a prefab, paths start at the scope object, and an empty path or "." means that object.
// Otherwise the first segment names a root: "Door/Handle" looks for a root called Door, then for
// Handle below it. If several roots share the name, the search goes on until one has the rest of
// the path.
GameObject* SceneBuilder::resolvePath(const std::string& path, GameObject* scope) const {
  if (scope) {
    if (path.empty() || path == ".") return scope;
    return scope->findChild(path);
  }
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : roots_)
    if (r->name_ == first) {
      if (slash == std::string::npos) return r;
      if (GameObject* f = r->findChild(path.substr(slash + 1))) return f;
    }
  return nullptr;
}

namespace {
// Scalar value description → Value for a field of kind `k`; "" on success, else why.
std::string convert(const ValueDesc& v, const FieldInfo& f, Value& out, World& world,
                    const std::function<GameObject*(const std::string&)>& resolve) {
  using T = ValueDesc::Type;
  auto bad = [&](const char* what) { return std::string("expects ") + what; };
  // The parser lets only finite numbers through; these catch what does not fit the field.
  auto isInt = [](double d) { return d >= double(INT_MIN) && d <= double(INT_MAX); };
  // Checked before narrowing, because converting a double beyond float's range is undefined.
  auto isFloat = [](double d) { return std::fabs(d) <= double(FLT_MAX); };
  auto allFloats = [&](const std::vector<double>& ds) { return std::all_of(ds.begin(), ds.end(), isFloat); };
  // Already begins with "expects", so it is returned as it is, while floatRange goes through `bad`
  // to gain the word.
  const std::string intRange =
      "expects an integer between " + std::to_string(INT_MIN) + " and " + std::to_string(INT_MAX);
  const char* floatRange = "a number between -3.4e38 and 3.4e38";
  switch (f.kind) {
    case ValueKind::Int:
      if (v.type == T::Number && v.isInteger) {
        if (!isInt(v.number)) return intRange;
        out = Value::ofInt(int(v.number));
        return "";
      }
      return bad("a whole number");
    case ValueKind::Float:
      if (v.type == T::Number) {
        if (!isFloat(v.number)) return bad(floatRange);
        out = Value::ofFloat(float(v.number));
        return "";
      }
      return bad("a number");
    case ValueKind::Bool:
      if (v.type == T::Bool) { out = Value::ofBool(v.boolean); return ""; }
      return bad("true or false");
    case ValueKind::Text:
      if (v.type == T::Text) { out = Value::ofText(v.text); return ""; }
      return bad("text in quotes");
    case ValueKind::Vec2:
    case ValueKind::Vec3: {
      size_t n = f.kind == ValueKind::Vec2 ? 2 : 3;
      if (v.type == T::Numbers && v.numbers.size() == n) {
        if (!allFloats(v.numbers)) return bad(floatRange);
        out.kind = f.kind;
        out.v = Vec3(float(v.numbers[0]), float(v.numbers[1]), n == 3 ? float(v.numbers[2]) : 0.f);
        return "";
      }
      return bad(n == 2 ? "two numbers" : "three numbers");
    }
    case ValueKind::Color:
      // The fourth number is optional and defaults to full alpha: 1, 0, 0 becomes 1, 0, 0, 1.
      // Components are not limited to 0..1 here.
      if ((v.type == T::Numbers || v.type == T::Color) && (v.numbers.size() == 3 || v.numbers.size() == 4)) {
        if (!allFloats(v.numbers)) return bad(floatRange);
        out.kind = ValueKind::Color;
        out.c = {float(v.numbers[0]), float(v.numbers[1]), float(v.numbers[2]),
                 v.numbers.size() == 4 ? float(v.numbers[3]) : 1.f};
        return "";
      }
      return bad("a colour (three or four numbers, or #rrggbb)");
    case ValueKind::Enum:
      // The name is passed on unchecked; the field's own set looks it up and reports one it does
      // not know.
      if (v.type == T::Word || v.type == T::Text) { out = Value::ofText(v.text); return ""; }
      if (v.type == T::Number && v.isInteger) {
        if (!isInt(v.number)) return intRange;
        out = Value::ofInt(int(v.number));
        return "";
      }
      return bad("one of its names");
    case ValueKind::Object:
    case ValueKind::Component: {
      // The empty Value makes set clear the reference, which lets an instance remove one its
      // prefab had given.
      if (v.type == T::None) { out = {}; return ""; }
      if (v.type != T::Ref) return bad("a reference (@path) or none");
      GameObject* o = resolve(v.text);
      if (!o) return "no object '" + v.text + "'";
      if (f.kind == ValueKind::Object) { out = Value::ofObject(o); return ""; }
      // Components are all in place by this pass, so it does not matter whether the target was
      // described before or after this field.
      Component* c = f.findOn(*o);
      if (!c) return "object '" + v.text + "' has no " + f.refTypeName;
      out.kind = ValueKind::Component;
      out.component = Ref<Component>(c);
      return "";
    }
    case ValueKind::Prefab: {
      if (v.type == T::None) { out = {}; return ""; }
      if (v.type != T::Text) return bad("a prefab name in quotes");
      std::string err;
      auto p = world.loadPrefab(v.text, &err);
      if (!p) return "no prefab named '" + v.text + "'";
      out.kind = ValueKind::Prefab;
      out.prefab = p;
      return "";
    }
    case ValueKind::Asset: {
      if (v.type == T::None) { out = {}; return ""; }
      if (v.type != T::Text) return bad("an asset name in quotes");
      std::string err;
      auto a = AssetLibrary::global().load(f.refTypeName, v.text, err);
      if (!a) return err;
      out.kind = ValueKind::Asset;
      out.asset = a;
      return "";
    }
    case ValueKind::Call: {
      if (v.type != T::Call) return bad("a call (@path -> Operation)");
      GameObject* o = resolve(v.callPath);
      if (!o) return "no object '" + v.callPath + "'";
      out.kind = ValueKind::Call;
      out.object = o;
      out.s = v.text;
      Value arg;
      if (!v.items.empty()) {
        const ValueDesc& a = v.items[0];
        switch (a.type) {
          case T::Number:
            // An integer outside int's range is an error, not a fallback to float: 3000000000 is
            // refused although a float could hold it roughly.
            if (a.isInteger ? !isInt(a.number) : !isFloat(a.number))
              return a.isInteger ? intRange : bad(floatRange);
            arg = a.isInteger ? Value::ofInt(int(a.number)) : Value::ofFloat(float(a.number));
            break;
          case T::Bool: arg = Value::ofBool(a.boolean); break;
          case T::Text: arg = Value::ofText(a.text); break;
          case T::Ref: {
            GameObject* t = resolve(a.text);
            if (!t) return "no object '" + a.text + "'";
            arg = Value::ofObject(t);
            break;
          }
          default: return "a call argument is a number, true/false, text or @path";
        }
      }
      // The operation must exist on the target, with an argument it takes.
      bool found = v.text == "SetActive" && arg.kind == ValueKind::Bool;
      std::string why = v.text == "SetActive" ? "SetActive takes true or false" : "";
      // One component that takes the call is enough, even if another has an operation of that name
      // and refuses the argument. If none takes it, the last refusal is the one reported.
      for (auto& c : o->components())
        if (const OpInfo* op = c->type().findOp(v.text, arg)) {
          Value coerced;
          std::string e;
          if (coerceArgument(*op, arg, coerced, e)) found = true;
          else why = e;
        }
      if (!found) return why.empty() ? "no operation '" + v.text + "' on '" + v.callPath + "'" : why;
      // Stores the argument as written; `coerced` served only for the check. A 3 meant for a float
      // operation is still an Int here and has to be coerced when the call is made.
      out.argument = std::make_shared<Value>(arg);
      return "";
    }
    case ValueKind::None: break;
  }
  return "cannot be set from a scene file";
}
}  // namespace

// Works through the queue in order, so a later value for the same field replaces an earlier one: a
// prefab's 2 is stored first, then its instance's 5, and `written` is told both times.
bool SceneBuilder::assignFields() {
  for (auto& pp : pending_) {
    Pending& p = *pp;
    auto resolve = [&](const std::string& path) { return resolvePath(path, p.scope); };
    auto where = "field '" + p.component->type().name + "." + p.field->name + "': ";
    void* addr = p.field->addressIn(p.component);
    std::string err;
    if (p.field->isArray) {
      if (p.value->type != ValueDesc::Type::Array) return fail(p.file, p.line, p.object, where + "expects a list [a, b]");
      // Resizes to the new list's length, so a shorter list replaces a prefab's longer one instead
      // of overlaying its start.
      p.field->resize(addr, p.value->items.size());
      for (size_t i = 0; i < p.value->items.size(); ++i) {
        Value v;
        std::string why = convert(p.value->items[i], *p.field, v, world_, resolve);
        // Items are numbered from 1 in the message, and the line is the item's own, which helps in
        // lists that span several lines.
        if (!why.empty()) return fail(p.file, p.value->items[i].line, p.object, where + "item " + std::to_string(i + 1) + " " + why);
        if (!p.field->set(*p.field, p.field->element(addr, i), v, err))
          return fail(p.file, p.line, p.object, where + err);
      }
      // Told once, after the last element is stored, so the callback does not see a half-filled
      // array.
      if (p.field->written && !p.field->isStatic) p.field->written(*p.component);
      continue;
    }
    Value v;
    std::string why = convert(*p.value, *p.field, v, world_, resolve);
    if (!why.empty()) return fail(p.file, p.line, p.object, where + why);
    // A second check after convert: set still refuses what only the field can judge, such as an
    // enum name that is not in its list.
    if (!p.field->set(*p.field, addr, v, err)) return fail(p.file, p.line, p.object, where + err);
    if (p.field->written && !p.field->isStatic) p.field->written(*p.component);
  }
  // Drops the pointers into the descriptions, which may go away once this returns.
  pending_.clear();
  return true;
}

}  // namespace engine
