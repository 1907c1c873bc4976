/*
 * Registers the front-end component types with the engine's type registry, which learns of them
 * here through one call per type.
 */
#include "game/frontend/frontend.h"

#include "game/frontend/hero_selection.h"
#include "game/frontend/loading_bars.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/mission_rewards.h"
#include "game/frontend/mission_selection.h"
#include "game/frontend/shop_models.h"
#include "game/frontend/success_reward.h"

namespace game::frontend {

// A new front-end component needs its own add line here and its header included above, since the
// template argument must be a declared type. Several of these classes share a header, so the
// includes are fewer than the calls.
void registerTypes(engine::TypeRegistry& registry) {
  registry.add<PrivacyPolicyController>();
  registry.add<MainMenu_ZI3>();
  registry.add<SuccessReward>();
  registry.add<ShopModels>();
  registry.add<LockedMissionHint>();
  registry.add<privacypolicy>();
  registry.add<Ratingss>();
  registry.add<start>();
  registry.add<HorseSelection_ZI3>();
  registry.add<Player_Selection>();
  registry.add<PlayerUnlockSelection>();
  registry.add<MissionOneSelection_ZI3>();
  registry.add<LevelSelection>();
  registry.add<QuickPlay>();
  registry.add<RadialProgressBar>();
  registry.add<DemoSlider>();
  registry.add<MissionRewards>();
}

}  // namespace game::frontend
