/*
 * Gives names to value kinds and turns a Value into short text for logs. Its kind decides which
 * member is read, and references that point at nothing come out as "none" rather than being
 * followed.
 */
#include "engine/core/value.h"

#include <cstdio>

#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene_file.h"

namespace engine {

const char* valueKindName(ValueKind k) {
  switch (k) {
    case ValueKind::None: return "nothing";
    case ValueKind::Int: return "int";
    case ValueKind::Float: return "float";
    case ValueKind::Bool: return "bool";
    case ValueKind::Text: return "text";
    case ValueKind::Vec2: return "vector2";
    case ValueKind::Vec3: return "vector3";
    case ValueKind::Color: return "colour";
    case ValueKind::Enum: return "enum";
    case ValueKind::Object: return "object";
    case ValueKind::Component: return "component";
    case ValueKind::Prefab: return "prefab";
    case ValueKind::Asset: return "asset";
    case ValueKind::Call: return "call";
  }
  // Reached only when k holds a number outside the enum; the switch has no default.
  return "?";
}

Value Value::ofObject(GameObject* o) {
  Value r;
  r.kind = ValueKind::Object;
  r.object = o;
  return r;
}

static std::string num(float f) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 3.0f gives "3", 0.5f gives "0.5" and
  // 1234567.0f gives "1.23457e+06".
  std::snprintf(buf, sizeof buf, "%g", double(f));
  return buf;
}

std::string Value::describe() const {
  switch (kind) {
    case ValueKind::None: return "none";
    case ValueKind::Int: return std::to_string(i);
    case ValueKind::Float: return num(f);
    case ValueKind::Bool: return b ? "true" : "false";
    case ValueKind::Text: return s;
    case ValueKind::Vec2: return num(v.x) + " " + num(v.y);
    case ValueKind::Vec3: return num(v.x) + " " + num(v.y) + " " + num(v.z);
    case ValueKind::Color: return num(c.r) + " " + num(c.g) + " " + num(c.b) + " " + num(c.a);
    // An enum value may carry only its number, which is then shown instead of the name.
    case ValueKind::Enum: return s.empty() ? std::to_string(i) : s;
    case ValueKind::Object: return object ? object->name() : "none";
    case ValueKind::Component: return component ? component->object().name() : "none";
    case ValueKind::Prefab: return prefab ? prefab->name : "none";
    case ValueKind::Asset: return asset ? asset->name : "none";
    // For a click on Panel this reads "Panel -> Open"; the bound argument is left out.
    case ValueKind::Call: return (object ? object->name() : std::string("none")) + " -> " + s;
  }
  return "?";
}

}  // namespace engine
