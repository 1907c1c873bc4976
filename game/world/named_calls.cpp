/*
 * Calls component operations by type and operation name, and turns layer names into a bit mask.
 * callOn resolves and caches the reflection entries, finds the component, converts the argument to
 * what the operation takes and then calls it. blastDamage sends one blast through three such
 * operations in turn and counts those that found their component.
 */
#include "game/world/named_calls.h"

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace game::world {

bool NamedOperation::resolve() const {
  if (op_) return true;
  type_ = engine::TypeRegistry::global().find(typeName_);
  if (!type_) return false;
  op_ = type_->findOp(opName_);
  if (!op_) {
    // A renamed operation is a build-time mistake on the other side: say it once.
    if (!said_) engine::logLine("world: ", typeName_, " has no operation '", opName_, "'");
    said_ = true;
    // Only a found operation counts as resolved, so the type is dropped too and the next call
    // looks up both again.
    type_ = nullptr;
  }
  return op_ != nullptr;
}

bool NamedOperation::callOn(engine::GameObject& object, const engine::Value& argument) const {
  if (!resolve()) return false;
  engine::Component* c = object.getComponent(*type_);
  if (!c) return false;
  engine::Value arg;
  std::string error;
  if (!engine::coerceArgument(*op_, argument, arg, error)) {
    engine::logLine("world: ", typeName_, ".", opName_, ": ", error);
    // True means that the component exists, not that the call ran: blastDamage counts a failed
    // conversion as well.
    return true;
  }
  op_->call(*c, arg);
  return true;
}

int blastDamage(engine::GameObject& object, float receiverPoints) {
  static const NamedOperation takeDamage("DamageReceiver", "TakeDamage");
  static const NamedOperation ondamage("HitBoxEnemy", "ondamage");
  static const NamedOperation enemyHealth("ShooterHealth", "EnemyHealth");
  // Each call may end the character (and switch the object off); the handle tells.
  engine::Ref<engine::GameObject> keep(&object);
  int n = takeDamage.callOn(object, engine::Value::ofFloat(receiverPoints)) ? 1 : 0;
  if (keep && ondamage.callOn(object)) ++n;
  if (keep && enemyHealth.callOn(object)) ++n;
  return n;
}

uint32_t layerMaskOf(const std::vector<std::string>& names, uint32_t none) {
  if (names.empty()) return none;
  // Indexes 0 and 3 give the mask 9. A list of unknown names alone gives 0, not `none`.
  uint32_t mask = 0;
  for (const std::string& name : names)
    if (int i = engine::Layers::global().indexOf(name); i >= 0) mask |= 1u << i;
  return mask;
}

}  // namespace game::world
