#pragma once
// What a phone expects around the game's own screens: the back key answered on every
// screen, a pause when the app loses focus, and the settings screen with the settings
// the player keeps.
//
// Who calls what:
//   - BackRoute components sit in the scenes and prefabs (content/), one per thing that
//     answers back; they read the "Back" button of the input map themselves.
//   - The app (app/modules.cpp) calls BackRoute::loseFocus when the window or the app
//     goes to the background.
//   - SettingsScreen is a panel the main menu and the pause panel open.
//   - main() folds the saved settings into the runtime's settings at start-up
//     (applySavedSettings, game/shell/settings_screen.h).
#include "engine/core/reflect.h"

namespace game::shell {

// BackRoute, SettingsScreen.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::shell
