#pragma once
// The game's one door to advertising. Every request goes through AdsMediation::Instance;
// the wrapper holds the ad units, asks the advertising service (engine/platform/
// ad_service.h) for ads, shows them on request and writes the service's events to the
// log and to an on-screen label.
//
// Place it at the root of a scene (the AdsMediation prefab): on creation it becomes the
// Instance and persistent, so it outlives scene switches; a copy in the next scene takes
// over and the earlier one is switched off and removed, so there is always exactly one.
// When no service is installed yet, it brings up the desktop house-ad service (HouseAds)
// on a persistent object of its own.
//
// Ad unit identifiers, banner position and size are settings ("ads.interstitial_units",
// "ads.rewarded_units", "ads.banner_units": comma-separated; "ads.banner_position",
// "ads.banner_size"); when set, they replace what the scene wrote.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/ad_service.h"
#include "engine/ui/components.h"

namespace game {

class AdsMediation : public engine::Component {
  IH_COMPONENT(AdsMediation)

 public:
  static engine::Ref<AdsMediation> Instance;
  std::vector<std::string> _bannerAdUnits;
  engine::AdBannerPosition bannerPosition = engine::AdBannerPosition::BottomCenter;
  engine::AdBannerSize bannerSize = engine::AdBannerSize::Standard320x50;
  std::vector<std::string> _interstitialAdUnits;
  std::vector<std::string> _rewardedVideoAdUnits;
  engine::Ref<engine::ui::Text> LogText;  // the last event line

  // The live wrapper, or nullptr (callers skip advertising then).
  static AdsMediation* instance() { return Instance.get(); }

  // ---- hooks ----
  void onCreate() override;   // Instance, persistence, settings, the service
  void onEnable() override;   // subscribe the six handlers
  void onDisable() override;  // unsubscribe them
  void onStart() override;    // LoadPluginsForAdUnits

  // ---- operations ----
  // Registers each non-empty unit list with the service, then requests an interstitial
  // and a rewarded video.
  void LoadPluginsForAdUnits();
  void RequestInterstitial();
  // Shows whatever interstitial the service has loaded (nothing, if none) and at once
  // asks for the next.
  void ShowInterstitial();
  void RequestRewardedAd();
  // True when a rewarded video is loaded; otherwise asks for one and says false.
  bool IsRewardedVideoReady();
  void ShowRewardedAd();
  // The same, for a caller that grants something: `onDone(true)` once the video was
  // watched to its end, `onDone(false)` when none was ready or it was closed early.
  void ShowRewardedAd(std::function<void(bool earned)> onDone);
  void RequestBanner();
  void ShowBanner(bool status);
  void DestroyBanner(bool status);  // `status` is not used

  // ---- event handlers (main thread, from the service's delivery) ----
  void OnInterstitialLoadedEvent(const std::string& adUnitId);
  void OnInterstitialFailedEvent(const std::string& adUnitId, const std::string& error);
  void OnInterstitialDismissedEvent(const std::string& adUnitId);
  void OnRewardedVideoLoaded(const std::string& adUnitId);
  void OnRewardedVideoFailed(const std::string& adUnitId, const std::string& error);
  void OnRewardedVideoShown(const std::string& adUnitId);
  // A show the service refused ("capped"): logged as a show that did not happen.
  void OnInterstitialShowFailedEvent(const std::string& adUnitId, const std::string& error);
  void OnRewardedVideoCompleted(const std::string& adUnitId);
  void OnRewardedVideoDismissed(const std::string& adUnitId);

 private:
  engine::AdService* service() const;
  static const std::string& first(const std::vector<std::string>& units);
  void report(const std::string& logLine, const std::string& label);
  void applySettings();
  // False, with one log line per format the first time, when the format has no unit.
  bool configured(engine::AdFormat format);

  void tellEngagement();

  std::array<engine::AdService::Subscription, 9> subscriptions_{};
  std::function<void(bool)> rewardPending_;
  bool rewardEarned_ = false;
  engine::AdService* subscribedTo_ = nullptr;
  std::array<bool, 3> unitMissingSaid_{};
};

}  // namespace game
