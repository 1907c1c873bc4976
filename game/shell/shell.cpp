#include "game/shell/shell.h"

#include "game/shell/back_route.h"

namespace game::shell {

void registerTypes(engine::TypeRegistry& registry) { registry.add<BackRoute>(); }

}  // namespace game::shell
