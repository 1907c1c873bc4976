/*
 * Adds the back key handler and the two settings components to the type registry.
 */
#include "game/shell/shell.h"

#include "game/shell/back_route.h"
#include "game/shell/settings_screen.h"

namespace game::shell {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<BackRoute>();
  registry.add<SettingRow>();
  registry.add<SettingsScreen>();
}

}  // namespace game::shell
