#pragma once
// The desktop build's advertising: the local house-ad service (engine::LocalAdService)
// and the full-screen overlay that shows its ads.
//
// HouseAds lives on a persistent object of its own (from the "HouseAd" prefab: a canvas
// above everything with the ad's picture, headline, message, a countdown and a close
// button, plus a banner strip). On creation it installs a LocalAdService configured from
// settings when the world has no advertising service yet, and owns it until destroyed.
// Every frame it mirrors what the service has on screen: the overlay shows while an ad
// is up, the countdown reads "Closes in N" (unscaled seconds, so it runs over a paused
// game), and the close button (Close) dismisses the ad early.
//
// The house ads cross-promote the publisher's other games, in turn: settings
// "ads.house_ad_N_headline", "ads.house_ad_N_message" and "ads.house_ad_N_page" (N from
// 1; the page is a [pages] key). The ad's GET IT button (OpenPromo) opens that page
// through the safe page opener and closes the ad. Without such settings the ad shows
// the local service's own headline and message, and no button.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/ad_service.h"
#include "engine/ui/components.h"

namespace game {

class HouseAds : public engine::Component {
  IH_COMPONENT(HouseAds)

 public:
  engine::Ref<engine::GameObject> screen;       // the full-screen layer
  engine::Ref<engine::ui::Text> headline;
  engine::Ref<engine::ui::Text> message;
  engine::Ref<engine::ui::Text> countdown;
  engine::Ref<engine::GameObject> closeButton;
  engine::Ref<engine::GameObject> getButton;    // opens the promoted game's page
  engine::Ref<engine::GameObject> banner;       // strip where a shown banner sits
  engine::Ref<engine::ui::Text> bannerText;
  // Unscaled seconds after an ad closes in which new taps are ignored, so a second tap
  // on the close button cannot land on what the ad covered.
  float tapGuardSeconds = 0.3f;

  // Makes the persistent "HouseAd" object (the prefab, or a bare one when the prefab
  // cannot be built) unless one lives already; returns its component.
  static HouseAds* bringUp(engine::World& world);

  void onCreate() override;
  void onDestroy() override;
  void update() override;

  // The close button.
  void Close();
  // The GET IT button: the promoted game's store page, then the ad closes.
  void OpenPromo();

  // The service this overlay shows: the installed one if it is local, else none.
  engine::LocalAdService* local() const;

 private:
  void showBanner(const engine::LocalAdService::Banner* b);

  struct Promo {
    std::string headline, message, pageKey;
  };
  std::vector<Promo> promos_;
  size_t shownPromos_ = 0;
  std::string pageKey_;  // of the ad on screen
  std::unique_ptr<engine::LocalAdService> own_;
  int shownSeconds_ = -1;
  bool wasShowing_ = false;
};

}  // namespace game
