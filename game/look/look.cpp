#include "game/look/look.h"

#include "game/look/cape.h"
#include "game/look/feedback.h"

namespace game::look {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<HitFlash>();
  registry.add<CameraShake>();
  registry.add<Footfalls>();
  registry.add<ScreenEffects>();
  registry.add<Cape>();
}

}  // namespace game::look
