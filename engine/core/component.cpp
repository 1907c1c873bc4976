/*
 * Implements the calls a component makes on itself: toggling, delayed operations and sequences.
 * Operation names are looked up in the component's type, a miss is logged and dropped, and timing
 * is left to the world.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

bool Component::isActiveAndEnabled() const { return live_; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  object_->world_->hierarchyChanged();
  // The flag is already stored, so a component whose object is outside the scene keeps the choice
  // without a hook running here.
  if (destroyed_ || !object_->inScene_) return;
  if (on && object_->activeInHierarchy_ && !live_) {
    object_->world_->componentBecameLive(*this);
  } else if (!on && live_) {
    // Cleared before the hook, so isActiveAndEnabled() already reads false inside onDisable().
    live_ = false;
    onDisable();
  }
}

void Component::invoke(std::string_view operation, float seconds) {
  const OpInfo* op = type_->findOp(operation);
  if (!op) {
    logLine("invoke: ", type_->name, " has no operation '", operation, "'");
    return;
  }
  world().invoke(*this, *op, seconds);
}

void Component::startSequence(std::string_view operation) {
  const OpInfo* op = type_->findOp(operation);
  if (!op || !op->startsSequence) {
    logLine("startSequence: ", type_->name, " has no sequence '", operation, "'");
    return;
  }
  op->call(*this, {});
}

void Component::startSequence(Sequence sequence) { world().startSequence(*this, std::move(sequence)); }

void startSequenceOn(Component& c, Sequence s) { c.startSequence(std::move(s)); }

void Component::stopAllSequences() { world().stopSequences(*this); }

}  // namespace engine
