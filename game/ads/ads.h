#pragma once
// Advertising: the AdsMediation wrapper the game calls, and the desktop house ads.
#include "engine/core/reflect.h"

namespace game::ads {

// AdsMediation, HouseAds.
void registerTypes(engine::TypeRegistry& registry);

}  // namespace game::ads
