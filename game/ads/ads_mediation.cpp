/*
 * Sits between the game and the AdService the world holds, turning show and request calls into
 * service calls on the first ad unit of a format. Creation replaces an earlier instance, lays
 * settings over the scene's values and brings up house ads when there is no service. Enabling
 * subscribes to the service's events; start registers the units and asks for the first
 * interstitial and rewarded ad. Events return through handlers that log them, and two rewarded
 * ones also settle the callback ShowRewardedAd keeps. A format without units asks the service for
 * nothing.
 */
#include "game/ads/ads_mediation.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "game/ads/house_ads.h"

namespace game {
using namespace engine;

Ref<AdsMediation> AdsMediation::Instance;

// The enum fields use the same name lists as applySettings, so both accept the same spellings.
void AdsMediation::describe(TypeBuilder<AdsMediation>& t) {
  t.field("Instance", &AdsMediation::Instance)
      .field("_bannerAdUnits", &AdsMediation::_bannerAdUnits)
      .field("bannerPosition", &AdsMediation::bannerPosition, adBannerPositionNames())
      .field("bannerSize", &AdsMediation::bannerSize, adBannerSizeNames())
      .field("_interstitialAdUnits", &AdsMediation::_interstitialAdUnits)
      .field("_rewardedVideoAdUnits", &AdsMediation::_rewardedVideoAdUnits)
      .field("LogText", &AdsMediation::LogText)
      .op("LoadPluginsForAdUnits", &AdsMediation::LoadPluginsForAdUnits)
      .op("RequestInterstitial", &AdsMediation::RequestInterstitial)
      .op("ShowInterstitial", &AdsMediation::ShowInterstitial)
      .op("RequestRewardedAd", &AdsMediation::RequestRewardedAd)
      .op("ShowRewardedAd", &AdsMediation::ShowRewardedAd)
      .op("RequestBanner", &AdsMediation::RequestBanner)
      .op("ShowBanner", &AdsMediation::ShowBanner)
      .op("DestroyBanner", &AdsMediation::DestroyBanner);
}

namespace {

// Splits at commas, trims spaces and tabs and drops empty items: "a, b,,c" gives "a", "b", "c".
std::vector<std::string> splitUnits(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // With a trailing comma start equals the size; that is still a valid substr position and yields
  // an empty item, which is dropped.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The position of the matched name becomes the enum value, so names must follow the enumerators'
// order from zero without gaps. The match is exact, including case; an absent key or unknown name
// leaves out unchanged.
template <class E>
void enumSetting(const char* key, const std::vector<std::string>& names, E& out) {
  auto& s = Settings::global();
  if (!s.has(key)) return;
  std::string v = s.getString(key);
  auto it = std::find(names.begin(), names.end(), v);
  if (it == names.end()) {
    logLine("settings: ", key, " = '", v, "' is not one of its names; keeping the scene's value");
    return;
  }
  out = static_cast<E>(it - names.begin());
}

}  // namespace

// A key that is present replaces the scene's whole list rather than adding to it, so a value of
// only commas and blanks leaves that format without units.
void AdsMediation::applySettings() {
  auto& s = Settings::global();
  if (s.has("ads.banner_units")) _bannerAdUnits = splitUnits(s.getString("ads.banner_units"));
  if (s.has("ads.interstitial_units")) _interstitialAdUnits = splitUnits(s.getString("ads.interstitial_units"));
  if (s.has("ads.rewarded_units")) _rewardedVideoAdUnits = splitUnits(s.getString("ads.rewarded_units"));
  enumSetting("ads.banner_position", adBannerPositionNames(), bannerPosition);
  enumSetting("ads.banner_size", adBannerSizeNames(), bannerSize);
}

void AdsMediation::onCreate() {
  if (AdsMediation* earlier = Instance.get(); earlier && earlier != this) {
    // Off at once so its handlers stop before this one subscribes; gone at frame end.
    earlier->setEnabled(false);
    world().destroy(&earlier->object());
  }
  Instance = this;
  world().makePersistent(&object());
  applySettings();
  // Settings are in place and a service exists before onEnable looks for one to subscribe to.
  if (!world().service<AdService>()) HouseAds::bringUp(world());
}

AdService* AdsMediation::service() const { return world().service<AdService>(); }

// The handlers capture this, so they must be removed in onDisable before the component goes away.
// Without a service nothing is subscribed, and only another enable tries again.
void AdsMediation::onEnable() {
  AdService* s = service();
  if (!s) return;
  subscribedTo_ = s;
  subscriptions_ = {
      s->subscribe(AdEventKind::InterstitialLoaded, [this](const AdEvent& e) { OnInterstitialLoadedEvent(e.adUnitId); }),
      s->subscribe(AdEventKind::InterstitialFailed,
                   [this](const AdEvent& e) { OnInterstitialFailedEvent(e.adUnitId, e.error); }),
      s->subscribe(AdEventKind::InterstitialDismissed,
                   [this](const AdEvent& e) { OnInterstitialDismissedEvent(e.adUnitId); }),
      s->subscribe(AdEventKind::RewardedLoaded, [this](const AdEvent& e) { OnRewardedVideoLoaded(e.adUnitId); }),
      s->subscribe(AdEventKind::RewardedFailed, [this](const AdEvent& e) { OnRewardedVideoFailed(e.adUnitId, e.error); }),
      s->subscribe(AdEventKind::RewardedShown, [this](const AdEvent& e) { OnRewardedVideoShown(e.adUnitId); }),
      s->subscribe(AdEventKind::InterstitialShowFailed,
                   [this](const AdEvent& e) { OnInterstitialShowFailedEvent(e.adUnitId, e.error); }),
      s->subscribe(AdEventKind::RewardedCompleted, [this](const AdEvent& e) { OnRewardedVideoCompleted(e.adUnitId); }),
      s->subscribe(AdEventKind::RewardedDismissed, [this](const AdEvent& e) { OnRewardedVideoDismissed(e.adUnitId); }),
  };
}

void AdsMediation::onDisable() {
  // A service replaced or gone since onEnable holds none of our handlers.
  if (subscribedTo_ && subscribedTo_ == service())
    for (auto id : subscriptions_) subscribedTo_->unsubscribe(id);
  // Cleared so that a repeated disable finds nothing to unsubscribe.
  subscribedTo_ = nullptr;
  subscriptions_ = {};
}

void AdsMediation::onStart() { LoadPluginsForAdUnits(); }

// Returns a reference, hence the static empty string for an empty list; otherwise it is valid only
// while the list is unchanged.
const std::string& AdsMediation::first(const std::vector<std::string>& units) {
  static const std::string none;
  return units.empty() ? none : units.front();
}

// Units are registered before the first requests use them. Banners are only registered here; they
// wait for RequestBanner.
void AdsMediation::LoadPluginsForAdUnits() {
  AdService* s = service();
  if (!s) return;
  if (!_bannerAdUnits.empty()) s->registerAdUnits(AdFormat::Banner, _bannerAdUnits);
  if (!_interstitialAdUnits.empty()) s->registerAdUnits(AdFormat::Interstitial, _interstitialAdUnits);
  if (!_rewardedVideoAdUnits.empty()) s->registerAdUnits(AdFormat::RewardedVideo, _rewardedVideoAdUnits);
  RequestInterstitial();
  RequestRewardedAd();
}

// Any format other than the first two tested falls to the banner list. The missing-unit message is
// logged once per format for each instance, so repeated calls do not fill the log.
bool AdsMediation::configured(AdFormat format) {
  const std::vector<std::string>* units = format == AdFormat::Interstitial    ? &_interstitialAdUnits
                                          : format == AdFormat::RewardedVideo ? &_rewardedVideoAdUnits
                                                                              : &_bannerAdUnits;
  if (!units->empty()) return true;
  // A build without a unit for a format asks the service nothing for it.
  bool& said = unitMissingSaid_[size_t(format)];
  if (!said) {
    logLine("AdsMediation: no ", adFormatName(format), " unit configured; its requests do nothing");
    said = true;
  }
  return false;
}

void AdsMediation::RequestInterstitial() {
  if (!configured(AdFormat::Interstitial)) return;
  if (AdService* s = service()) s->requestInterstitial(first(_interstitialAdUnits), "", "");
}

// Must run before showInterstitial so the service decides on the current count: 0 missions gives
// false, 1 gives true.
void AdsMediation::tellEngagement() {
  // A player who has ended a mission has engaged; until then the service holds back.
  if (AdService* s = service()) s->setUserEngaged(Prefs::getInt("MissionsPlayed") > 0);
}

void AdsMediation::ShowInterstitial() {
  if (!configured(AdFormat::Interstitial)) return;
  tellEngagement();
  if (AdService* s = service()) s->showInterstitial(first(_interstitialAdUnits));
  // The next interstitial is asked for straight away, whether or not this call showed one.
  RequestInterstitial();
}

void AdsMediation::RequestRewardedAd() {
  if (!configured(AdFormat::RewardedVideo)) return;
  AdService* s = service();
  if (!s) return;
  RewardedRequest r;
  r.adUnitId = first(_rewardedVideoAdUnits);
  s->requestRewardedVideo(r);
}

// More than a query: each call that finds no ad ready also sends a request, so polling it repeats
// the request.
bool AdsMediation::IsRewardedVideoReady() {
  if (!configured(AdFormat::RewardedVideo)) return false;
  if (AdService* s = service(); s && s->hasRewardedVideo(first(_rewardedVideoAdUnits))) return true;
  RequestRewardedAd();
  return false;
}

// The argument selects the other overload, with an empty callback, so nobody is told the outcome.
void AdsMediation::ShowRewardedAd() { ShowRewardedAd(nullptr); }

// onDone is called with false at once when no ad is ready; otherwise it is kept until the ad is
// dismissed or a later show replaces it. The not-ready path leaves a callback that is already
// waiting in place.
void AdsMediation::ShowRewardedAd(std::function<void(bool earned)> onDone) {
  if (IsRewardedVideoReady()) {
    // An earlier caller still waiting is told nothing was earned for it.
    if (auto earlier = std::exchange(rewardPending_, std::move(onDone))) earlier(false);
    // Reset before the show so a completion left from an earlier ad cannot count for this one.
    rewardEarned_ = false;
    service()->showRewardedVideo(first(_rewardedVideoAdUnits), "");
    return;
  }
  if (ui::Text* t = LogText.get()) t->setText("Failed to show rewarded not ready");
  if (onDone) onDone(false);
}

void AdsMediation::RequestBanner() {
  if (!configured(AdFormat::Banner)) return;
  if (AdService* s = service()) s->requestBanner(first(_bannerAdUnits), bannerPosition, bannerSize);
}

void AdsMediation::ShowBanner(bool status) {
  if (!configured(AdFormat::Banner)) return;
  if (AdService* s = service()) s->showBanner(first(_bannerAdUnits), status);
}

void AdsMediation::DestroyBanner(bool) {
  if (!configured(AdFormat::Banner)) return;
  if (AdService* s = service()) s->destroyBanner(first(_bannerAdUnits));
}

// line goes to the log and label to the on-screen text, if there is one, so the two may differ.
void AdsMediation::report(const std::string& line, const std::string& label) {
  // Unit names and error texts come from the service: shown with their controls escaped.
  Log::write(escapeControls(line));
  if (ui::Text* t = LogText.get()) t->setText(escapeControls(label));
}

void AdsMediation::OnInterstitialLoadedEvent(const std::string& unit) {
  std::string line = "OnInterstitialLoadedEvent " + unit;
  report(line, line);
}

void AdsMediation::OnInterstitialFailedEvent(const std::string& unit, const std::string& error) {
  std::string line = "OnInterstitialFailedEvent " + error + " " + unit;
  report(line, line);
}

// Needs no new request, since ShowInterstitial has already made it.
void AdsMediation::OnInterstitialDismissedEvent(const std::string& unit) {
  std::string line = "OnInterstitialDismissedEvent " + unit;
  report(line, line);
}

void AdsMediation::OnRewardedVideoLoaded(const std::string& unit) {
  std::string line = "OnRewardedVideoLoaded " + unit;
  report(line, line);
}

// The error appears only in the on-screen label; the log line has just the unit.
void AdsMediation::OnRewardedVideoFailed(const std::string& unit, const std::string& error) {
  std::string line = "OnRewardedVideoFailed " + unit;
  report(line, line + " " + error);
}

void AdsMediation::OnRewardedVideoShown(const std::string& unit) {
  std::string line = "OnRewardedVideoShown " + unit;
  report(line, line);
}

void AdsMediation::OnInterstitialShowFailedEvent(const std::string& unit, const std::string& error) {
  std::string line = "OnInterstitialShowFailedEvent " + error + " " + unit;
  report(line, line);
}

// Only records the reward; the waiting callback hears of it on dismissal. Completed then dismissed
// gives true, dismissed alone gives false.
void AdsMediation::OnRewardedVideoCompleted(const std::string& unit) {
  rewardEarned_ = true;
  std::string line = "OnRewardedVideoCompleted " + unit;
  report(line, line);
}

void AdsMediation::OnRewardedVideoDismissed(const std::string& unit) {
  std::string line = "OnRewardedVideoDismissed " + unit;
  report(line, line);
  // Both members are cleared before the callback runs, so it can call ShowRewardedAd itself
  // without its new callback or flag being overwritten afterwards.
  if (auto done = std::exchange(rewardPending_, nullptr)) done(std::exchange(rewardEarned_, false));
}

}  // namespace game
