/*
 * Turns C++ member types into runtime field and operation descriptions. TypeRegistry::add creates
 * a TypeInfo, notes which hooks the class overrides, then lets the class's describe() fill in the
 * rest through a TypeBuilder. Each field() call picks a FieldTraits branch at compile time and
 * stores plain function pointers that work on untyped addresses; each op() call wraps a member
 * function so it can be called with a Value. The stored functions cast without checking, so an
 * address or component must belong to the type the description was made for.
 */
#pragma once
// Templates behind reflect.h: how each field type converts to and from Value.
#include <algorithm>

namespace engine {

// Compile-time tests that let FieldTraits and fillFieldInfo branch on a template's family; the
// matching specialisation also names the inner type.
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
  using Target = U;
};
template <class T>
struct IsAssetRef : std::false_type {};
template <class U>
struct IsAssetRef<AssetRef<U>> : std::true_type {
  using Target = U;
};
template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {
  using Element = U;
};

bool setNumber(const Value& v, float& out);
// Defined with the object and component code; keep these templates free of their layout.
Component* findComponentOn(GameObject& o, bool (*accepts)(const Component*));
void startSequenceOn(Component& c, Sequence s);
std::string describeMismatch(const FieldInfo& f, const Value& v);

// Sets the kind, the reference type name where there is one, and the get and set pair for a single
// value of T; arrays and copying are left to fillFieldInfo. The lambdas capture nothing, as they
// must to become plain function pointers, so per-field data such as enum names reaches them
// through the FieldInfo argument. A set that returns false leaves the field as it was and puts the
// reason in `e`.
template <class T>
struct FieldTraits {
  static void fill(FieldInfo& f) {
    if constexpr (std::is_same_v<T, int>) {
      f.kind = ValueKind::Int;
      f.get = [](const FieldInfo&, const void* p) { return Value::ofInt(*static_cast<const int*>(p)); };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        // Stricter than an int operation argument: a Float is refused here even when whole, while
        // an Enum value is stored by its number.
        if (v.kind == ValueKind::Int || v.kind == ValueKind::Enum) { *static_cast<int*>(p) = v.i; return true; }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (std::is_same_v<T, float>) {
      f.kind = ValueKind::Float;
      f.get = [](const FieldInfo&, const void* p) { return Value::ofFloat(*static_cast<const float*>(p)); };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        // Writes straight into the field, which is fine on failure because setNumber touches its
        // output only when it succeeds.
        if (setNumber(v, *static_cast<float*>(p))) return true;
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (std::is_same_v<T, bool>) {
      f.kind = ValueKind::Bool;
      f.get = [](const FieldInfo&, const void* p) { return Value::ofBool(*static_cast<const bool*>(p)); };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        if (v.kind == ValueKind::Bool) { *static_cast<bool*>(p) = v.b; return true; }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (std::is_same_v<T, std::string>) {
      f.kind = ValueKind::Text;
      f.get = [](const FieldInfo&, const void* p) { return Value::ofText(*static_cast<const std::string*>(p)); };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        if (v.kind == ValueKind::Text) { *static_cast<std::string*>(p) = v.s; return true; }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3>) {
      f.kind = std::is_same_v<T, Vec2> ? ValueKind::Vec2 : ValueKind::Vec3;
      f.get = [](const FieldInfo& fi, const void* p) {
        Value r;
        r.kind = fi.kind;
        // Value keeps both vector sizes in one Vec3, so a Vec2 travels with z = 0 and `kind` tells
        // the two apart.
        if constexpr (std::is_same_v<T, Vec2>) r.v = Vec3(*static_cast<const Vec2*>(p), 0);
        else r.v = *static_cast<const Vec3*>(p);
        return r;
      };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        // The kinds must match exactly: a Vec2 value does not widen into a Vec3 field, nor a Vec3
        // shrink into a Vec2.
        if (v.kind != fi.kind) { e = describeMismatch(fi, v); return false; }
        if constexpr (std::is_same_v<T, Vec2>) *static_cast<Vec2*>(p) = Vec2(v.v.x, v.v.y);
        else *static_cast<Vec3*>(p) = v.v;
        return true;
      };
    } else if constexpr (std::is_same_v<T, Color>) {
      f.kind = ValueKind::Color;
      f.get = [](const FieldInfo&, const void* p) { Value r; r.kind = ValueKind::Color; r.c = *static_cast<const Color*>(p); return r; };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        if (v.kind == ValueKind::Color) { *static_cast<Color*>(p) = v.c; return true; }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (std::is_enum_v<T>) {
      f.kind = ValueKind::Enum;
      f.get = [](const FieldInfo& fi, const void* p) {
        Value r;
        r.kind = ValueKind::Enum;
        r.i = static_cast<int>(*static_cast<const T*>(p));
        // A number outside the name list leaves `s` empty, and set then goes by the number instead
        // of a name.
        if (r.i >= 0 && size_t(r.i) < fi.enumNames.size()) r.s = fi.enumNames[size_t(r.i)];
        return r;
      };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        // -1 means nothing matched. With names {"Idle", "Run"}, the text "Run" gives 1 and the
        // number 1 is taken as it is, while "Walk" stays at -1 and the number 2 is past the list,
        // so both are refused.
        int n = -1;
        if (v.kind == ValueKind::Int || (v.kind == ValueKind::Enum && v.s.empty())) n = v.i;
        if (v.kind == ValueKind::Text || (v.kind == ValueKind::Enum && !v.s.empty())) {
          // The position in the list becomes the enum's value, so names must be declared in value
          // order, starting at 0 and without gaps.
          auto it = std::find(fi.enumNames.begin(), fi.enumNames.end(), v.s);
          if (it != fi.enumNames.end()) n = int(it - fi.enumNames.begin());
        }
        // With no names declared there is no upper limit, but negative numbers are still refused.
        if (n < 0 || (!fi.enumNames.empty() && size_t(n) >= fi.enumNames.size())) {
          e = describeMismatch(fi, v);
          return false;
        }
        *static_cast<T*>(p) = static_cast<T>(n);
        return true;
      };
    } else if constexpr (std::is_same_v<T, Ref<GameObject>>) {
      // Must be tested before the general IsRef branch, which would also match Ref<GameObject> and
      // treat the object as a component type.
      f.kind = ValueKind::Object;
      f.get = [](const FieldInfo&, const void* p) { Value r; r.kind = ValueKind::Object; r.object = *static_cast<const Ref<GameObject>*>(p); return r; };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        // None is accepted too, so a default Value clears the reference.
        if (v.kind == ValueKind::Object || v.kind == ValueKind::None) { *static_cast<Ref<GameObject>*>(p) = v.object; return true; }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (IsRef<T>::value) {
      using U = typename IsRef<T>::Target;
      f.kind = ValueKind::Component;
      f.refTypeName = U::kTypeName;
      f.accepts = [](const Component* c) { return dynamic_cast<const U*>(c) != nullptr; };
      f.findOn = [](GameObject& o) -> Component* {
        // The type test is written out again because findOn receives just the object, not the
        // FieldInfo holding `accepts`.
        return findComponentOn(o, [](const Component* c) { return dynamic_cast<const U*>(c) != nullptr; });
      };
      f.get = [](const FieldInfo&, const void* p) {
        Value r;
        r.kind = ValueKind::Component;
        r.component = Ref<Component>(static_cast<const T*>(p)->get());
        return r;
      };
      // Accepts a component or an object. An object stands for the component of type U found on
      // it, so a scene can point at the object alone. None or an empty object reference clears the
      // field, but a live object without such a component is refused.
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        auto& ref = *static_cast<T*>(p);
        if (v.kind == ValueKind::None) { ref = T(); return true; }
        Component* c = nullptr;
        if (v.kind == ValueKind::Component) c = v.component.get();
        else if (v.kind == ValueKind::Object && v.object) c = fi.findOn(*v.object);
        else if (v.kind == ValueKind::Object) { ref = T(); return true; }
        // A null `c` stays null through dynamic_cast, so a component that was not found and one of
        // the wrong type end in the same mismatch.
        U* u = dynamic_cast<U*>(c);
        if (!u) { e = describeMismatch(fi, v); return false; }
        ref = T(u);
        return true;
      };
    } else if constexpr (std::is_same_v<T, PrefabRef>) {
      f.kind = ValueKind::Prefab;
      f.refTypeName = "Prefab";
      f.get = [](const FieldInfo&, const void* p) { Value r; r.kind = ValueKind::Prefab; r.prefab = static_cast<const PrefabRef*>(p)->ptr; return r; };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        // The prefab is shared, not copied; None stores the value's pointer, which is null in a
        // default Value.
        if (v.kind == ValueKind::Prefab || v.kind == ValueKind::None) { static_cast<PrefabRef*>(p)->ptr = v.prefab; return true; }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (IsAssetRef<T>::value) {
      using U = typename IsAssetRef<T>::Target;
      f.kind = ValueKind::Asset;
      f.refTypeName = U::kAssetType;
      f.get = [](const FieldInfo&, const void* p) { Value r; r.kind = ValueKind::Asset; r.asset = static_cast<const T*>(p)->ptr; if (r.asset) r.s = r.asset->name; return r; };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        auto& ref = *static_cast<T*>(p);
        if (v.kind == ValueKind::None) { ref.ptr.reset(); return true; }
        if (v.kind == ValueKind::Asset) {
          auto typed = std::dynamic_pointer_cast<U>(v.asset);
          // A null `typed` can mean the wrong asset type or no asset at all. Testing v.asset
          // separates them: no asset clears the field, a wrong type falls through to the mismatch.
          if (typed || !v.asset) { ref.ptr = typed; return true; }
        }
        e = describeMismatch(fi, v);
        return false;
      };
    } else if constexpr (std::is_same_v<T, CallBinding>) {
      f.kind = ValueKind::Call;
      f.get = [](const FieldInfo&, const void* p) {
        auto& cb = *static_cast<const CallBinding*>(p);
        Value r;
        r.kind = ValueKind::Call;
        r.object = cb.target;
        r.s = cb.operation;
        // The argument is a Value inside a Value, so it is held by pointer. It is a fresh copy,
        // and changing it does not reach back into the binding.
        r.argument = std::make_shared<Value>(cb.argument);
        return r;
      };
      f.set = [](const FieldInfo& fi, void* p, const Value& v, std::string& e) {
        if (v.kind != ValueKind::Call) { e = describeMismatch(fi, v); return false; }
        auto& cb = *static_cast<CallBinding*>(p);
        cb.target = v.object;
        cb.operation = v.s;
        // A call without an argument stores an empty Value, so an argument from an earlier write
        // does not linger.
        cb.argument = v.argument ? *v.argument : Value{};
        return true;
      };
    } else {
      // The condition depends on T so that it fails only when this branch is instantiated; a plain
      // false could stop the build for supported types as well.
      static_assert(sizeof(T) == 0, "this field type is not supported by reflection");
    }
  }
};

// For a vector, kind, get and set describe one element while size, resize, element and copy work
// on the whole vector. Callers must therefore go through element() before get or set; passing the
// vector's own address would read it as an element.
template <class T>
void fillFieldInfo(FieldInfo& f) {
  if constexpr (IsVector<T>::value) {
    using E = typename IsVector<T>::Element;
    FieldTraits<E>::fill(f);
    f.isArray = true;
    f.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    f.resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
    // The index is not checked, and the returned address lasts only until the vector is next
    // resized.
    f.element = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else {
    FieldTraits<T>::fill(f);
  }
  // M is the declared type, so an array is copied whole, length included. Both addresses must be
  // of the field itself, not of an element.
  f.copy = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
}

// Appends to the TypeInfo it was given and holds it by reference, so that must outlive the
// builder. Calls return the builder for chaining.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // Instance field (also a field declared in a base class of T).
  template <class C, class M>
    requires std::is_base_of_v<C, T>
  TypeBuilder& field(const char* name, M C::*member, std::vector<std::string> enumNames = {}) {
    FieldInfo& f = add<M>(name, std::move(enumNames));
    // Casts to T without a check: the component must really be a T, or the address is meaningless.
    // Going through T lets members of a base class C work too.
    f.address = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
    return *this;
  }
  // Static field: pass its address.
  template <class M>
  TypeBuilder& field(const char* name, M* staticField, std::vector<std::string> enumNames = {}) {
    FieldInfo& f = add<M>(name, std::move(enumNames));
    f.isStatic = true;
    f.staticAddress = staticField;
    return *this;
  }

  // The overloads below select the argument kind from the member function's signature. Each
  // wrapper reads just the Value member for its kind, so callers run coerceArgument first: an Int
  // 3 passed raw to a float operation would have its `f` read, not its `i`.
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)()) {
    return addOp(name, ValueKind::None, false, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)(int)) {
    return addOp(name, ValueKind::Int, false, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.i); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)(float)) {
    return addOp(name, ValueKind::Float, false, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.f); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)(bool)) {
    return addOp(name, ValueKind::Bool, false, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.b); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)(const std::string&)) {
    return addOp(name, ValueKind::Text, false, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.s); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, void (C::*fn)(GameObject*)) {
    // The operation can receive nullptr, since coerceArgument lets a call without an object
    // through.
    return addOp(name, ValueKind::Object, false, [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(v.object.get()); });
  }
  // Sequences: calling the operation starts the sequence on the component.
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, Sequence (C::*fn)()) {
    // Calling the member function only produces the Sequence; startSequenceOn is what hands it to
    // the component to run.
    return addOp(name, ValueKind::None, true, [fn](Component& c, const Value&) { startSequenceOn(c, (static_cast<T&>(c).*fn)()); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, Sequence (C::*fn)(float)) {
    return addOp(name, ValueKind::Float, true, [fn](Component& c, const Value& v) { startSequenceOn(c, (static_cast<T&>(c).*fn)(v.f)); });
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  TypeBuilder& op(const char* name, Sequence (C::*fn)(int)) {
    return addOp(name, ValueKind::Int, true, [fn](Component& c, const Value& v) { startSequenceOn(c, (static_cast<T&>(c).*fn)(v.i)); });
  }

  // Fields declared after this tell `fn` after each write by name.
  TypeBuilder& whenWritten(void (*fn)(Component&)) {
    written_ = fn;
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  template <class M>
  FieldInfo& add(const char* name, std::vector<std::string> enumNames) {
    info_.fields.emplace_back();
    // This reference holds only until the next field is added, as the vector may move its
    // elements. field() finishes with it before returning.
    FieldInfo& f = info_.fields.back();
    f.name = name;
    f.enumNames = std::move(enumNames);
    f.written = written_;
    fillFieldInfo<M>(f);
    return f;
  }
  TypeBuilder& addOp(const char* name, ValueKind arg, bool seq, std::function<void(Component&, const Value&)> fn) {
    info_.ops.push_back({name, arg, seq, std::move(fn)});
    return *this;
  }
  TypeInfo& info_;
  void (*written_)(Component&) = nullptr;
};

// Is `&T::hook` still the one Component declares? Then T does not override it.
#define IH_OVERRIDES(T, hook, Sig) (!std::is_same_v<decltype(&T::hook), Sig>)

template <class T>
void TypeRegistry::add() {
  if (find(T::kTypeName)) return;  // registered already (another module or fixture)
  TypeInfo& info = make(T::kTypeName);
  info.create = [] { return std::unique_ptr<Component>(new T()); };
  info.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
  uint32_t h = 0;
  // The type of &T::update names the class that declares it: void (Component::*)() when nothing
  // overrides it, void (T::*)() when T does. An override inherited from a class between the two
  // also differs, so it sets the bit as well.
  if (IH_OVERRIDES(T, update, void (Component::*)())) h |= kHookUpdate;
  if (IH_OVERRIDES(T, lateUpdate, void (Component::*)())) h |= kHookLateUpdate;
  if (IH_OVERRIDES(T, fixedUpdate, void (Component::*)())) h |= kHookFixedUpdate;
  if (IH_OVERRIDES(T, onGui, void (Component::*)())) h |= kHookGui;
  // Enter and exit share one bit, so overriding either is enough; the three trigger hooks below
  // work the same way.
  if (IH_OVERRIDES(T, onContactEnter, void (Component::*)(const Contact&)) ||
      IH_OVERRIDES(T, onContactExit, void (Component::*)(const Contact&)))
    h |= kHookContact;
  if (IH_OVERRIDES(T, onTriggerEnter, void (Component::*)(Collider&)) ||
      IH_OVERRIDES(T, onTriggerStay, void (Component::*)(Collider&)) ||
      IH_OVERRIDES(T, onTriggerExit, void (Component::*)(Collider&)))
    h |= kHookTrigger;
  info.hooks = h;
  TypeBuilder<T> b(info);
  T::describe(b);
}

// Leaves `create`, `isInstance` and `hooks` at their defaults. The empty `create` is how the scene
// builder knows to refuse such a type as a component on an object.
template <class T>
void TypeRegistry::addStatics() {
  if (find(T::kTypeName)) return;
  TypeInfo& info = make(T::kTypeName);
  TypeBuilder<T> b(info);
  T::describe(b);
}

}  // namespace engine
