/*
 * Queues ad events and hands them to subscribers, and simulates an ad service with countdowns
 * instead of a network. A registered unit's request starts a countdown; advance(), run each frame,
 * ends it with a random fill or failure, and a later show uses up the loaded ad and starts the
 * on-screen countdown. Results go through post() into a mutex-guarded queue, and deliver(), the
 * last step of advance(), calls the handlers. Units must be registered before they are requested,
 * and one full-screen ad at most is on screen at a time.
 */
#include "engine/platform/ad_service.h"

#include <algorithm>
#include <cmath>

#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"

namespace engine {

// The result becomes part of the log's op text, as in "request:interstitial". The "?" is reached
// just by a value outside the enumerators.
const char* adFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::RewardedVideo: return "rewarded";
  }
  return "?";
}

// The order matches AdBannerPosition, so index 5 is "bottomCenter" as BottomCenter has value 5; a
// new position must go in the same place in both. The list is built on the first call and the
// reference stays valid until the program exits.
const std::vector<std::string>& adBannerPositionNames() {
  static const std::vector<std::string> names = {"topLeft",    "topCenter",    "topRight",   "centered",
                                                 "bottomLeft", "bottomCenter", "bottomRight"};
  return names;
}

// Kept in the order of AdBannerSize, for the same reason as the position names.
const std::vector<std::string>& adBannerSizeNames() {
  static const std::vector<std::string> names = {"standard320x50", "large320x100", "rectangle300x250",
                                                 "full468x60", "leaderboard728x90"};
  return names;
}

Vec2 adBannerPixels(AdBannerSize size) {
  switch (size) {
    case AdBannerSize::Standard320x50: return {320, 50};
    case AdBannerSize::Large320x100: return {320, 100};
    case AdBannerSize::Rectangle300x250: return {300, 250};
    case AdBannerSize::Full468x60: return {468, 60};
    case AdBannerSize::Leaderboard728x90: return {728, 90};
  }
  // A value outside the enum gets the standard banner's size, so callers never receive an empty
  // one.
  return {320, 50};
}

const char* adEventName(AdEventKind k) {
  switch (k) {
    case AdEventKind::InterstitialLoaded: return "InterstitialLoaded";
    case AdEventKind::InterstitialFailed: return "InterstitialFailed";
    case AdEventKind::InterstitialShown: return "InterstitialShown";
    case AdEventKind::InterstitialDismissed: return "InterstitialDismissed";
    case AdEventKind::InterstitialShowFailed: return "InterstitialShowFailed";
    case AdEventKind::RewardedLoaded: return "RewardedLoaded";
    case AdEventKind::RewardedFailed: return "RewardedFailed";
    case AdEventKind::RewardedShown: return "RewardedShown";
    case AdEventKind::RewardedCompleted: return "RewardedCompleted";
    case AdEventKind::RewardedDismissed: return "RewardedDismissed";
    case AdEventKind::BannerLoaded: return "BannerLoaded";
    case AdEventKind::BannerFailed: return "BannerFailed";
  }
  return "?";
}

// ---- AdService: events --------------------------------------------------------------

AdService::Subscription AdService::subscribe(AdEventKind kind, Handler handler) {
  // Id 0 marks a removed subscriber, so the counter steps over it when it wraps: after 4294967295
  // the next id is 1.
  Subscription id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  subscribers_.push_back({id, kind, std::move(handler)});
  return id;
}

void AdService::unsubscribe(Subscription id) {
  for (auto& s : subscribers_)
    if (s.id == id) {
      // During a delivery the list is being walked: mark now, compact afterwards.
      s.id = 0;
      removedDuringDelivery_ = true;
    }
  // Outside a delivery nothing is walking the list, so the entry goes at once. During one, erasing
  // would shift the later entries under deliver()'s index and one of them would be skipped.
  if (!inDelivery_) {
    std::erase_if(subscribers_, [](const Subscriber& s) { return s.id == 0; });
    removedDuringDelivery_ = false;
  }
}

// Entries marked as removed but not yet compacted are left out, so the count is right even when a
// handler asks for it.
size_t AdService::subscriberCount() const {
  return size_t(std::count_if(subscribers_.begin(), subscribers_.end(), [](auto& s) { return s.id != 0; }));
}

void AdService::post(AdEvent event) {
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.push_back(std::move(event));
}

// Events of the batch now being delivered are not counted, as deliver() has already swapped them
// out of the queue.
size_t AdService::queuedEvents() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

void AdService::deliver() {
  if (inDelivery_) return;  // a handler asked for a delivery: the outer one goes on
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (queue_.empty()) return;
    // The lock is held for the swap alone. Handlers can then call post() without deadlocking, and
    // what they post lands in the emptied queue_ while this batch is walked. delivering_ is empty
    // here because the previous delivery cleared it.
    delivering_.swap(queue_);
  }
  inDelivery_ = true;
  for (const AdEvent& e : delivering_) {
    std::string extra;
    if (!e.error.empty()) extra = "\"error\":" + EventLog::quote(e.error);
    record(std::string("event:") + adEventName(e.kind), e.adUnitId, extra);
    // Handlers that subscribe now are called from the next event on; the size is read
    // each step because a handler may subscribe.
    for (size_t i = 0; i < subscribers_.size(); ++i) {
      // The id is tested for every event, so a handler removed by an earlier handler of the same
      // event is passed over.
      if (subscribers_[i].id == 0 || subscribers_[i].kind != e.kind) continue;
      Handler h = subscribers_[i].handler;  // the vector may grow under the call
      h(e);
    }
  }
  delivering_.clear();
  inDelivery_ = false;
  if (removedDuringDelivery_) {
    std::erase_if(subscribers_, [](const Subscriber& s) { return s.id == 0; });
    removedDuringDelivery_ = false;
  }
}

// Builds the inside of a JSON object. `op` and `unit` are quoted here, but `extra` is appended as
// it is, so callers must pass finished "name":value text with its strings already quoted.
void AdService::record(std::string_view op, std::string_view unit, std::string_view extra) {
  auto& log = EventLog::global();
  if (!log.isOpen()) return;
  std::string fields = "\"op\":" + EventLog::quote(op) + ",\"unit\":" + EventLog::quote(unit);
  if (!extra.empty()) {
    fields += ',';
    fields += extra;
  }
  log.record("ad", fields);
}

// ---- LocalAdConfig ----------------------------------------------------------------

LocalAdConfig LocalAdConfig::fromSettings(const Settings& s) {
  LocalAdConfig c;
  c.loadDelay = std::max(0.f, s.getFloat("ads.load_delay", c.loadDelay));
  c.fillRate = std::clamp(s.getFloat("ads.fill_rate", c.fillRate), 0.f, 1.f);
  c.failureText = s.getString("ads.failure_text", c.failureText);
  c.showSeconds = std::max(0.f, s.getFloat("ads.house_ad_seconds", c.showSeconds));
  c.headline = s.getString("ads.house_ad_headline", c.headline);
  c.message = s.getString("ads.house_ad_message", c.message);
  c.interstitialInterval = std::max(0.f, s.getFloat("ads.interstitial_interval", c.interstitialInterval));
  c.holdUntilEngaged = s.getBool("ads.no_interstitial_before_first_mission", c.holdUntilEngaged);
  return c;
}

// ---- LocalAdService ---------------------------------------------------------------

LocalAdService::LocalAdService(World& world, LocalAdConfig config) : world_(world), config_(std::move(config)) {
  // Joining the world's systems is what gets frameStart() called, and with it all loading, closing
  // and delivery.
  world_.addSystem(this);
  world_.setService<AdService>(this);
  banners_.reserve(4);
}

LocalAdService::~LocalAdService() {
  world_.removeSystem(this);
  // The entry is cleared only if it still points here, so a service installed later in its place
  // stays.
  if (world_.service<AdService>() == this) world_.setService<AdService>(nullptr);
}

// Format and unit must both match: a unit registered for interstitials is still unknown for
// rewarded videos.
bool LocalAdService::known(AdFormat format, const std::string& unit) const {
  return std::find(registered_.begin(), registered_.end(), std::make_pair(format, unit)) != registered_.end();
}

void LocalAdService::registerAdUnits(AdFormat format, const std::vector<std::string>& units) {
  for (auto& u : units) {
    record(std::string("register:") + adFormatName(format), u);
    // Empty names and repeats are logged above but not stored. Units add up over several calls,
    // and nothing here removes one.
    if (!u.empty() && !known(format, u)) registered_.push_back({format, u});
  }
}

// Takes one draw from the world's random generator per call, so it is called just once for each
// load that finishes. An extra call would shift the values every later user of that generator
// gets.
bool LocalAdService::fills() { return world_.random().value() < config_.fillRate; }

// Shared by interstitials and rewarded videos; banners keep their state in banners_ instead. An
// unknown unit fails through the queue too, so the caller hears of it from deliver() and not
// inside this call.
void LocalAdService::request(AdFormat format, const std::string& unit) {
  record(std::string("request:") + adFormatName(format), unit);
  AdEventKind failed = format == AdFormat::Interstitial ? AdEventKind::InterstitialFailed : AdEventKind::RewardedFailed;
  if (!known(format, unit)) {
    post({failed, unit, "ad unit not registered"});
    return;
  }
  // Creates an idle slot on the first request. A failed load or a show also leaves both flags
  // false, so the unit can then be requested again.
  Slot& s = slots_[{format, unit}];
  // One ad per unit at a time: asking again while one loads or waits changes nothing.
  if (s.loading || s.loaded) return;
  s.loading = true;
  // Even a delay of 0 finishes no earlier than the next advance().
  s.remaining = config_.loadDelay;
}

// The two keyword strings are ignored: local ads are not targeted.
void LocalAdService::requestInterstitial(const std::string& unit, const std::string&, const std::string&) {
  request(AdFormat::Interstitial, unit);
}

void LocalAdService::requestRewardedVideo(const RewardedRequest& r) { request(AdFormat::RewardedVideo, r.adUnitId); }

bool LocalAdService::isLoading(AdFormat format, const std::string& unit) const {
  auto it = slots_.find({format, unit});
  return it != slots_.end() && it->second.loading;
}

bool LocalAdService::isLoaded(AdFormat format, const std::string& unit) const {
  auto it = slots_.find({format, unit});
  return it != slots_.end() && it->second.loaded;
}

bool LocalAdService::hasRewardedVideo(const std::string& unit) const { return isLoaded(AdFormat::RewardedVideo, unit); }

bool LocalAdService::capped() const {
  // Until the player has engaged, this holds whatever the interval says.
  if (config_.holdUntilEngaged && !engaged_) return true;
  // The negative start value means none was shown yet, so the first interstitial is not held by
  // the interval. With an interval of 60 and the last one shown at 100, a show at 130 is capped
  // (30 < 60) and one at 160 is not. An interval of 0 never caps.
  return lastInterstitial_ >= 0 && world_.time().unscaledTime() - lastInterstitial_ < config_.interstitialInterval;
}

void LocalAdService::show(AdFormat format, const std::string& unit) {
  // The cap is tested before the slot, so a capped unit answers "capped" even with nothing loaded.
  // The slot is left alone and a loaded ad stays ready for a later try.
  if (format == AdFormat::Interstitial && known(format, unit) && capped()) {
    record("show:interstitial", unit, "\"result\":\"capped\"");
    post({AdEventKind::InterstitialShowFailed, unit, "capped"});
    return;
  }
  auto it = slots_.find({format, unit});
  // These refusals are only logged; no event is posted, so a caller waiting for one would wait in
  // vain.
  if (it == slots_.end() || !it->second.loaded || showing_) {
    record(std::string("show:") + adFormatName(format), unit,
           showing_ ? "\"result\":\"another ad is on screen\"" : "\"result\":\"nothing loaded\"");
    return;
  }
  record(std::string("show:") + adFormatName(format), unit, "\"result\":\"shown\"");
  // The ad is used up as it appears, so the unit can be requested again while it is still on
  // screen.
  it->second.loaded = false;
  // The interval runs from the moment of showing, not from closing.
  if (format == AdFormat::Interstitial) lastInterstitial_ = world_.time().unscaledTime();
  showing_ = true;
  shown_.format = format;
  shown_.unit = unit;
  shown_.remaining = config_.showSeconds;
  post({format == AdFormat::Interstitial ? AdEventKind::InterstitialShown : AdEventKind::RewardedShown, unit, {}});
}

void LocalAdService::showInterstitial(const std::string& unit) { show(AdFormat::Interstitial, unit); }

void LocalAdService::showRewardedVideo(const std::string& unit, const std::string&) {
  show(AdFormat::RewardedVideo, unit);
}

void LocalAdService::close() {
  // Makes a second call harmless: each shown ad gets one dismissed event, whether its time ran out
  // or it was closed early.
  if (!showing_) return;
  showing_ = false;
  record(std::string("close:") + adFormatName(shown_.format), shown_.unit);
  post({shown_.format == AdFormat::Interstitial ? AdEventKind::InterstitialDismissed : AdEventKind::RewardedDismissed,
        shown_.unit, {}});
}

void LocalAdService::requestBanner(const std::string& unit, AdBannerPosition position, AdBannerSize size) {
  record("request:banner", unit);
  if (!known(AdFormat::Banner, unit)) {
    post({AdEventKind::BannerFailed, unit, "ad unit not registered"});
    return;
  }
  auto it = std::find_if(banners_.begin(), banners_.end(), [&](auto& b) { return b.unit == unit; });
  // An existing banner is overwritten in place and keeps its position in the list. Its flags start
  // over, so it is hidden until showBanner() is called again, even if the old one was visible.
  if (it == banners_.end()) it = banners_.insert(banners_.end(), Banner{});
  *it = Banner{unit, position, size, false, false, config_.loadDelay, false};
}

// Sets the flag whether or not the banner has loaded. A unit without a banner is only logged, so a
// call made before requestBanner() is not remembered.
void LocalAdService::showBanner(const std::string& unit, bool shown) {
  record(shown ? "show:banner" : "hide:banner", unit);
  for (auto& b : banners_)
    if (b.unit == unit) b.shown = shown;
}

// Posts no event. A load still running is dropped with the banner and reports neither success nor
// failure.
void LocalAdService::destroyBanner(const std::string& unit) {
  record("destroy:banner", unit);
  std::erase_if(banners_, [&](auto& b) { return b.unit == unit; });
}

// Handles full-screen loads, then banners, then the ad on screen, and delivers last so that the
// results of this step reach handlers in the same call. post() only queues, so no handler can
// change slots_ or banners_ while the loops walk them.
void LocalAdService::advance(float seconds) {
  for (auto& [key, s] : slots_) {
    if (!s.loading) continue;
    // With a delay of 1.5 and steps of 0.5 the load ends on the third step, when exactly 0 is
    // left.
    s.remaining -= seconds;
    if (s.remaining > 0) continue;
    s.loading = false;
    bool interstitial = key.first == AdFormat::Interstitial;
    if (fills()) {
      s.loaded = true;
      post({interstitial ? AdEventKind::InterstitialLoaded : AdEventKind::RewardedLoaded, key.second, {}});
    } else {
      post({interstitial ? AdEventKind::InterstitialFailed : AdEventKind::RewardedFailed, key.second,
            config_.failureText});
    }
  }
  for (auto& b : banners_) {
    // A failed banner is not tried again by itself; requestBanner() has to start it anew.
    if (b.loaded || b.failed) continue;
    b.loading -= seconds;
    if (b.loading > 0) continue;
    if (fills()) {
      b.loaded = true;
      post({AdEventKind::BannerLoaded, b.unit, {}});
    } else {
      b.failed = true;
      post({AdEventKind::BannerFailed, b.unit, config_.failureText});
    }
  }
  if (showing_) {
    shown_.remaining -= seconds;
    if (shown_.remaining <= 0) {
      // Ran to its end: a rewarded video has earned its reward.
      if (shown_.format == AdFormat::RewardedVideo) post({AdEventKind::RewardedCompleted, shown_.unit, {}});
      // Queues the dismissed event after the completed one above, so a handler can grant the
      // reward before it reacts to the closing.
      close();
    }
  }
  deliver();
}

void LocalAdService::frameStart(World& world) { advance(world.time().unscaledDeltaTime()); }

}  // namespace engine
