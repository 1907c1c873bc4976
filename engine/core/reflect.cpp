/*
 * Reads and writes described fields, fits call arguments to operations, and keeps the table of
 * types. A caller finds a TypeInfo in the registry by name, then a field or operation inside it;
 * FieldInfo turns a component into an address and hands that to the type's own get or set. Lookups
 * return pointers into the registry, or nullptr when the name is unknown.
 */
#include "engine/core/reflect.h"

#include "engine/core/object.h"

namespace engine {

// Leaves `out` alone on failure. Large ints round on the way to float: 16777217 becomes 16777216.
bool setNumber(const Value& v, float& out) {
  if (v.kind == ValueKind::Float) { out = v.f; return true; }
  if (v.kind == ValueKind::Int) { out = float(v.i); return true; }
  return false;
}

std::string describeMismatch(const FieldInfo& f, const Value& v) {
  return "expects " + f.typeName() + ", got " + valueKindName(v.kind) +
         (v.kind == ValueKind::None ? "" : " '" + v.describe() + "'");
}

std::string FieldInfo::typeName() const {
  std::string base;
  switch (kind) {
    case ValueKind::Component:
    case ValueKind::Asset: base = refTypeName; break;
    default: base = valueKindName(kind);
  }
  return isArray ? base + "[]" : base;
}

Value FieldInfo::read(Component* c, size_t index) const {
  void* p = addressIn(c);
  if (isArray) {
    // An index past the end reads as an empty Value; a scalar field ignores the index.
    if (index >= size(p)) return {};
    p = element(p, index);
  }
  return get(*this, p);
}

bool FieldInfo::write(Component* c, const Value& v, std::string& error) const {
  if (isArray) {
    error = "is an array; set its elements in a scene file";
    return false;
  }
  if (!set(*this, addressIn(c), v, error)) return false;
  // Comes after the value is stored, so the callback sees the new one. Static fields have no
  // owning component to tell.
  if (written && c && !isStatic) written(*c);
  return true;
}

bool coerceArgument(const OpInfo& op, const Value& v, Value& out, std::string& error) {
  out = v;
  switch (op.argument) {
    case ValueKind::None:
      out = {};
      if (v.kind != ValueKind::None) {
        error = "'" + op.name + "' takes no argument";
        return false;
      }
      return true;
    case ValueKind::Int:
      if (v.kind == ValueKind::Int) return true;
      // The range test comes first because casting an out-of-range float to int is undefined; NaN
      // fails it too. After that 3.0 passes as 3 and 2.5 is refused.
      if (v.kind == ValueKind::Float && v.f >= -2147483648.f && v.f < 2147483648.f && float(int(v.f)) == v.f) { out = Value::ofInt(int(v.f)); return true; }
      break;
    case ValueKind::Float:
      if (v.kind == ValueKind::Float) return true;
      if (v.kind == ValueKind::Int) { out = Value::ofFloat(float(v.i)); return true; }
      break;
    case ValueKind::Bool:
      if (v.kind == ValueKind::Bool) return true;
      break;
    case ValueKind::Text:
      if (v.kind == ValueKind::Text) return true;
      // No text given is the empty text (a hint button that clears the banner).
      if (v.kind == ValueKind::None) { out = Value::ofText(""); return true; }
      break;
    case ValueKind::Object:
      if (v.kind == ValueKind::Object || v.kind == ValueKind::None) { out.kind = ValueKind::Object; return true; }
      break;
    default: break;
  }
  error = "'" + op.name + "' takes " + valueKindName(op.argument) + ", got " + valueKindName(v.kind);
  return false;
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view n) const {
  for (auto& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// Declaration order decides: with a float version declared before an int one, the argument 3 picks
// the float version, since an Int coerces to Float.
const OpInfo* TypeInfo::findOp(std::string_view n, const Value& argument) const {
  const OpInfo* first = nullptr;
  for (auto& o : ops) {
    if (o.name != n) continue;
    if (!first) first = &o;
    Value coerced;
    std::string error;
    if (coerceArgument(o, argument, coerced, error)) return &o;
  }
  return first;
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry r;
  return r;
}

TypeInfo& TypeRegistry::make(std::string name) {
  // Replaces an entry of the same name, which ends pointers to the old TypeInfo; add() and
  // addStatics() check with find() first.
  auto& slot = types_[name];
  slot = std::make_unique<TypeInfo>();
  slot->name = std::move(name);
  return *slot;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = types_.find(std::string(name));
  return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : types_) out.push_back(t.get());
  return out;
}

}  // namespace engine
