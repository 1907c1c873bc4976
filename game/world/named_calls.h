#pragma once
// An operation of another subsystem's component, reached by the type's and the
// operation's names through reflection, so world code calls the combat and guard
// components without their headers (and builds before they exist).
//
//   static const NamedOperation ondamage("HitBoxEnemy", "ondamage");
//   ondamage.callOn(colliderObject);            // false: no such component there
//
// Names are looked up at the first call, once the types are registered; a type that is
// not registered (yet) is looked up again at the next call.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/value.h"

namespace game::world {

class NamedOperation {
 public:
  constexpr NamedOperation(const char* type, const char* operation) : typeName_(type), opName_(operation) {}
  // Calls the operation on the first component of the type on `object` (not its
  // parents or children). True if there was one.
  bool callOn(engine::GameObject& object, const engine::Value& argument = {}) const;

 private:
  bool resolve() const;
  const char* typeName_;
  const char* opName_;
  mutable const engine::TypeInfo* type_ = nullptr;
  mutable const engine::OpInfo* op_ = nullptr;
  mutable bool said_ = false;  // each operation's absence is said once
};

// The damage an explosion does to what it reaches, by the combat components' names:
// the weapon pack's receiver takes `receiverPoints`, a hit box dies at once, a shooting
// guard takes one hit. Returns how many of the three the object carried.
int blastDamage(engine::GameObject& object, float receiverPoints);

// The mask of the named layers (scene data lists layers by name); `none` when the list
// is empty. Unknown names are skipped.
uint32_t layerMaskOf(const std::vector<std::string>& names, uint32_t none);

}  // namespace game::world
