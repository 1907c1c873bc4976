#pragma once
// A loosely typed value: what scene files, scenario scripts, buttons and animation
// events hand to fields and operations by name.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;
class Component;
struct Prefab;
class Asset;

enum class ValueKind : uint8_t {
  None,
  Int,
  Float,
  Bool,
  Text,
  Vec2,
  Vec3,
  Color,
  Enum,       // stored as int; names come from the field
  Object,     // Ref<GameObject>
  Component,  // Ref<SomeComponent>
  Prefab,     // PrefabRef
  Asset,      // AssetRef<T>
  Call,       // CallBinding: (object, operation name, argument)
};

const char* valueKindName(ValueKind k);

struct Value {
  ValueKind kind = ValueKind::None;
  int i = 0;
  float f = 0;
  bool b = false;
  std::string s;  // text, enum name, asset or prefab name
  Vec3 v{0};
  Color c;
  Ref<GameObject> object;
  Ref<Component> component;
  std::shared_ptr<const Prefab> prefab;
  std::shared_ptr<Asset> asset;
  std::shared_ptr<const Value> argument;  // Call: the bound argument (object and s hold target, op)

  static Value none() { return {}; }
  static Value ofInt(int x) { Value r; r.kind = ValueKind::Int; r.i = x; r.f = float(x); return r; }
  static Value ofFloat(float x) { Value r; r.kind = ValueKind::Float; r.f = x; r.i = saturatingInt(x); return r; }
  static Value ofBool(bool x) { Value r; r.kind = ValueKind::Bool; r.b = x; return r; }
  static Value ofText(std::string x) { Value r; r.kind = ValueKind::Text; r.s = std::move(x); return r; }
  static Value ofObject(GameObject* o);
  // Short human text for logs and expectations ("3", "0.5", "true", "Hero").
  std::string describe() const;
};

// A button click entry or animation event target: call `operation` on every component
// of `target` that has it, with `argument` (None for parameterless operations).
struct CallBinding {
  Ref<GameObject> target;
  std::string operation;
  Value argument;
};

}  // namespace engine
