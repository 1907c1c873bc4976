#pragma once
// Reflection: each component type declares, next to its class, the fields scene files
// may set and the operations buttons, animation events, delayed calls and scripts may
// call, by the names the game uses.
//
//   class Door : public engine::Component {
//     IH_COMPONENT(Door)
//    public:
//     float openAngle = 90;
//     engine::Ref<engine::GameObject> key;
//     void Open();
//   };
//   void Door::describe(engine::TypeBuilder<Door>& t) {
//     t.field("openAngle", &Door::openAngle).field("key", &Door::key).op("Open", &Door::Open);
//   }
//   A type that works something out from its fields names, before them, the function
//   told after each write by name: t.whenWritten(&Door::fieldWritten).field(...).
//   ... registry.add<Door>();   // once, from the module's registerTypes()
//
// Field types: int, float, bool, std::string, Vec2, Vec3, Color, enums (with names),
// Ref<GameObject>, Ref<AnyComponent>, PrefabRef, AssetRef<T>, CallBinding, and
// std::vector of any of these. Static fields are declared the same way (pass the
// address of the static). Operations take nothing or one int, float, bool, text or
// object; an operation returning Sequence starts that sequence when called. Several
// operations may share a name if their arguments differ; a call picks by its argument.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/value.h"
#include "engine/core/sequence.h"

namespace engine {

class Component;
class GameObject;
class Collider;
struct Contact;
struct TypeInfo;

// ---- Assets and prefabs -----------------------------------------------------------

// Base of anything loaded by name from content (clips, controllers, materials, ...).
class Asset {
 public:
  virtual ~Asset() = default;
  std::string name;
};

template <class T>
struct AssetRef {
  std::shared_ptr<T> ptr;
  T* get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  explicit operator bool() const { return bool(ptr); }
  const std::string& name() const {
    static const std::string none;
    return ptr ? ptr->name : none;
  }
};

struct PrefabRef {
  std::shared_ptr<const Prefab> ptr;
  explicit operator bool() const { return bool(ptr); }
  const Prefab* get() const { return ptr.get(); }
};

// ---- Fields -------------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  ValueKind kind = ValueKind::None;
  bool isArray = false;
  bool isStatic = false;
  std::string refTypeName;                 // component or asset type of references
  std::vector<std::string> enumNames;      // for Enum
  bool (*accepts)(const Component*) = nullptr;   // component refs: is it the right type?
  Component* (*findOn)(GameObject&) = nullptr;   // component refs: the one on an object

  std::function<void*(Component*)> address;  // instance fields
  void* staticAddress = nullptr;             // static fields

  // Scalar access at an element's address.
  Value (*get)(const FieldInfo&, const void*) = nullptr;
  bool (*set)(const FieldInfo&, void*, const Value&, std::string& error) = nullptr;
  // Whole field (scalar or array) copy, for cloning objects.
  void (*copy)(void* dst, const void* src) = nullptr;
  // Told after a write by name (scene data, clones, scenarios), for types that keep
  // something worked out from their fields (TypeBuilder::whenWritten).
  void (*written)(Component&) = nullptr;
  // Arrays.
  size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, size_t) = nullptr;
  void* (*element)(void*, size_t) = nullptr;

  void* addressIn(Component* c) const { return isStatic ? staticAddress : address(c); }
  // Reads a scalar field, or element `index` of an array field.
  Value read(Component* c, size_t index = 0) const;
  // Writes a scalar field; false with a reason when the value does not fit.
  // Tells `written`.
  bool write(Component* c, const Value& v, std::string& error) const;
  std::string typeName() const;  // "float", "int[]", "object", "AudioClip", ...
};

// ---- Operations ---------------------------------------------------------------------

struct OpInfo {
  std::string name;
  ValueKind argument = ValueKind::None;  // None, Int, Float, Bool, Text or Object
  bool startsSequence = false;
  std::function<void(Component&, const Value&)> call;
};

// Converts `v` to what the operation takes; false with a reason when it cannot. No
// argument reaches a text operation as the empty text, an object operation as none.
bool coerceArgument(const OpInfo& op, const Value& v, Value& out, std::string& error);

// ---- Types --------------------------------------------------------------------------

enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  kHookGui = 1u << 3,
  kHookContact = 1u << 4,
  kHookTrigger = 1u << 5,
};

struct TypeInfo {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;  // empty for static-only types
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  uint32_t hooks = 0;
  bool (*isInstance)(const Component*) = nullptr;

  const FieldInfo* findField(std::string_view n) const;
  // The first operation of that name (delayed calls and sequences take no argument).
  const OpInfo* findOp(std::string_view n) const;
  // Operations may share a name when they take different arguments (a hit by points
  // and a hit without): the first of that name that takes `argument`, else the first
  // of that name (whose argument check then reports the mismatch), else nullptr.
  const OpInfo* findOp(std::string_view n, const Value& argument) const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
 public:
  static TypeRegistry& global();

  template <class T>
  void add();
  // Types with static fields only (no instances): reachable as TYPE.FIELD.
  template <class T>
  void addStatics();

  const TypeInfo* find(std::string_view name) const;
  std::vector<const TypeInfo*> all() const;

 private:
  TypeInfo& make(std::string name);
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> types_;
};

// Called once per process by app and test mains: every module's registerTypes().
using TypeRegistrar = void (*)(TypeRegistry&);

}  // namespace engine

#include "engine/core/reflect_impl.h"
