#include "game/mission/target_pod.h"

namespace game {
using namespace engine;

void TargetPod::describe(TypeBuilder<TargetPod>& t) {
  t.field("arrowTarget", &TargetPod::arrowTarget).op("setarowtarget", &TargetPod::setarowtarget);
}

void TargetPod::lateUpdate() {
  GameObject* target = arrowTarget.get();
  if (!target) return;
  Vec3 to = target->transform().position();
  // Standing on the target leaves no direction to look along.
  if (glm::length(to - transform().position()) < 1e-5f) return;
  transform().lookAt(to, Vec3(0, 1, 0));
}

}  // namespace game
