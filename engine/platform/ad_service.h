#pragma once
// The advertising service: what a game's ad wrapper talks to. It loads ads for ad units
// (opaque identifiers issued per placement), shows them over the game and reports what
// happened as events.
//
// Requests and shows return at once; results arrive later as events. A service may post
// events from any thread (a phone SDK calls back on its own threads); they wait in a
// queue until deliver() hands them to the subscribers on the main thread, so handlers
// may touch the scene. Subscribers are called in the order they subscribed, events in
// the order they were posted.
//
// LocalAdService is the desktop build's service: house ads that load, fail and show the
// way a mediation service does, from settings, on the unscaled clock, so every path of a
// wrapper runs for real without a network. Its pictures are drawn by whoever reads
// showing() (the game's overlay); without one, an ad still closes by itself.
//
//   auto ads = std::make_unique<engine::LocalAdService>(world, LocalAdConfig::fromSettings(Settings::global()));
//   world.service<engine::AdService>()->requestInterstitial("unit", "", "");
//
// Every request, show and event goes to the event log as an "ad" event.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class Settings;

enum class AdFormat { Banner, Interstitial, RewardedVideo };
const char* adFormatName(AdFormat f);

// Where a banner sits on the screen.
enum class AdBannerPosition { TopLeft, TopCenter, TopRight, Centered, BottomLeft, BottomCenter, BottomRight };
// The largest banner the placement allows (width × height in density-independent pixels).
enum class AdBannerSize { Standard320x50, Large320x100, Rectangle300x250, Full468x60, Leaderboard728x90 };
// Names as scene files and settings write them ("bottomCenter", "standard320x50").
const std::vector<std::string>& adBannerPositionNames();
const std::vector<std::string>& adBannerSizeNames();
Vec2 adBannerPixels(AdBannerSize size);

enum class AdEventKind {
  InterstitialLoaded,
  InterstitialFailed,     // loading failed; `error` says why
  InterstitialShown,
  InterstitialDismissed,
  InterstitialShowFailed, // a show that did not happen; `error` says why ("capped")
  RewardedLoaded,
  RewardedFailed,         // loading failed; `error` says why
  RewardedShown,
  RewardedCompleted,      // watched to its end: the reward is earned (before dismissed)
  RewardedDismissed,
  BannerLoaded,
  BannerFailed,
};
const char* adEventName(AdEventKind k);

struct AdEvent {
  AdEventKind kind = AdEventKind::InterstitialLoaded;
  std::string adUnitId;
  std::string error;
};

// A rewarded-video request as the mediation layer takes it. Latitude and longitude of
// 99999 mean "no location".
struct RewardedRequest {
  std::string adUnitId;
  std::string mediationSettings;
  std::string keywords;
  std::string userDataKeywords;
  double latitude = 99999;
  double longitude = 99999;
  std::string customerId;
};

class AdService {
 public:
  using Handler = std::function<void(const AdEvent&)>;
  using Subscription = uint32_t;  // 0 is never handed out

  virtual ~AdService() = default;

  // ---- operations (main thread; each returns at once) ----
  // Makes units of a format known to the service; requests for unknown units fail.
  virtual void registerAdUnits(AdFormat format, const std::vector<std::string>& units) = 0;
  virtual void requestInterstitial(const std::string& unit, const std::string& keywords,
                                   const std::string& userDataKeywords) = 0;
  // Shows the loaded interstitial of the unit over the game; without one, nothing shows.
  virtual void showInterstitial(const std::string& unit) = 0;
  virtual void requestRewardedVideo(const RewardedRequest& request) = 0;
  virtual bool hasRewardedVideo(const std::string& unit) const = 0;
  virtual void showRewardedVideo(const std::string& unit, const std::string& customData) = 0;
  // Creates and loads the unit's banner (replacing an earlier one of that unit).
  virtual void requestBanner(const std::string& unit, AdBannerPosition position, AdBannerSize size) = 0;
  virtual void showBanner(const std::string& unit, bool shown) = 0;
  virtual void destroyBanner(const std::string& unit) = 0;
  // The app says whether the player has engaged with the game yet (ours: ended a first
  // mission). A service that holds interstitials back until then starts showing them.
  virtual void setUserEngaged(bool engaged) { (void)engaged; }

  // ---- events ----
  // Calls `handler` (main thread, from deliver()) for every event of `kind`.
  Subscription subscribe(AdEventKind kind, Handler handler);
  // Safe from inside a handler: an unsubscribed handler gets nothing more, not even the
  // rest of the events of the delivery under way.
  void unsubscribe(Subscription id);
  size_t subscriberCount() const;
  // Any thread: queues an event for the next deliver().
  void post(AdEvent event);
  // Main thread: hands every queued event to its subscribers. Events posted by handlers
  // wait for the next delivery.
  void deliver();
  size_t queuedEvents() const;

 protected:
  // One "ad" line in the event log: {"op":op,"unit":unit,...extra}.
  static void record(std::string_view op, std::string_view unit, std::string_view extra = {});

 private:
  struct Subscriber {
    Subscription id;
    AdEventKind kind;
    Handler handler;
  };
  mutable std::mutex queueLock_;
  std::vector<AdEvent> queue_;
  std::vector<AdEvent> delivering_;
  std::vector<Subscriber> subscribers_;
  Subscription nextId_ = 1;
  bool inDelivery_ = false;
  bool removedDuringDelivery_ = false;
};

// Settings of the local service ("ads." keys; see content/settings.ini).
struct LocalAdConfig {
  float loadDelay = 1.5f;       // unscaled seconds from request to loaded or failed
  float fillRate = 0.9f;        // chance (0..1) that a load fills; drawn from the world's seeded random
  std::string failureText = "No fill";
  float showSeconds = 5;        // a house ad closes by itself after this long (unscaled)
  std::string headline = "Ironhold";
  std::string message;
  // The frequency cap, as mediation services apply it: no interstitial within this many
  // unscaled seconds of the last one shown, and none before the user has engaged. A
  // capped show answers InterstitialShowFailed "capped"; the loaded ad waits. Off
  // unless configured (the game's content/settings.ini turns both on).
  float interstitialInterval = 0;
  bool holdUntilEngaged = false;

  // "ads.load_delay", "ads.fill_rate", "ads.failure_text", "ads.house_ad_seconds",
  // "ads.house_ad_headline", "ads.house_ad_message", "ads.interstitial_interval",
  // "ads.no_interstitial_before_first_mission"; missing keys keep the defaults above.
  static LocalAdConfig fromSettings(const Settings& settings);
};

// The desktop service. A system of the world it is made for (and that world's
// AdService service) until destroyed; keep it no longer than the world.
class LocalAdService : public AdService, public System {
 public:
  // The ad on screen now.
  struct ShownAd {
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    float remaining = 0;  // unscaled seconds until it closes by itself
  };
  struct Banner {
    std::string unit;
    AdBannerPosition position = AdBannerPosition::BottomCenter;
    AdBannerSize size = AdBannerSize::Standard320x50;
    bool loaded = false;
    bool shown = false;
    float loading = 0;  // seconds still to load; meaningful while !loaded
    bool failed = false;
  };

  LocalAdService(World& world, LocalAdConfig config);
  ~LocalAdService() override;
  LocalAdService(const LocalAdService&) = delete;
  LocalAdService& operator=(const LocalAdService&) = delete;

  const LocalAdConfig& config() const { return config_; }
  void setConfig(const LocalAdConfig& c) { config_ = c; }

  void registerAdUnits(AdFormat format, const std::vector<std::string>& units) override;
  void requestInterstitial(const std::string& unit, const std::string& keywords,
                           const std::string& userDataKeywords) override;
  void showInterstitial(const std::string& unit) override;
  void requestRewardedVideo(const RewardedRequest& request) override;
  bool hasRewardedVideo(const std::string& unit) const override;
  void showRewardedVideo(const std::string& unit, const std::string& customData) override;
  void requestBanner(const std::string& unit, AdBannerPosition position, AdBannerSize size) override;
  void showBanner(const std::string& unit, bool shown) override;
  void destroyBanner(const std::string& unit) override;
  void setUserEngaged(bool engaged) override { engaged_ = engaged; }
  bool userEngaged() const { return engaged_; }

  // The full-screen ad on screen, or nullptr.
  const ShownAd* showing() const { return showing_ ? &shown_ : nullptr; }
  // Closes the ad on screen early (its close button): the dismissed event follows, and
  // a rewarded video closed so earns nothing.
  void close();
  const std::vector<Banner>& banners() const { return banners_; }
  // True while a request of the unit is loading, or one has loaded and not been shown.
  bool isLoading(AdFormat format, const std::string& unit) const;
  bool isLoaded(AdFormat format, const std::string& unit) const;

  // Moves loads and the shown ad on by `seconds`, then delivers the queued events. The
  // frame calls it with the unscaled frame time: ads load and close while the game is
  // paused at time scale 0.
  void advance(float seconds);
  void frameStart(World& world) override;

 private:
  struct Slot {
    bool loading = false;
    bool loaded = false;
    float remaining = 0;
  };
  using SlotKey = std::pair<AdFormat, std::string>;
  bool known(AdFormat format, const std::string& unit) const;
  void request(AdFormat format, const std::string& unit);
  void show(AdFormat format, const std::string& unit);
  bool fills();
  bool capped() const;

  World& world_;
  LocalAdConfig config_;
  std::map<SlotKey, Slot> slots_;
  std::vector<std::pair<AdFormat, std::string>> registered_;
  std::vector<Banner> banners_;
  ShownAd shown_;
  bool showing_ = false;
  bool engaged_ = false;
  double lastInterstitial_ = -1;  // unscaled time of the last interstitial shown; -1: none yet
};

}  // namespace engine
