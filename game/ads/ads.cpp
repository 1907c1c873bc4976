/*
 * Adds the mediation and house ad types to the caller's type registry.
 */
#include "game/ads/ads.h"

#include "game/ads/ads_mediation.h"
#include "game/ads/house_ads.h"

namespace game::ads {

void registerTypes(engine::TypeRegistry& registry) {
  registry.add<AdsMediation>();
  registry.add<HouseAds>();
}

}  // namespace game::ads
