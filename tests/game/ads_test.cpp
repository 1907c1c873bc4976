// The local advertising service on its own, and the AdsMediation wrapper over it with
// the house-ad overlay, as the executable sets them up.
#include "tests/game/game_fixture.h"

#include <thread>

#include "engine/platform/ad_service.h"
#include "game/ads/house_ads.h"

namespace gametest {
namespace {

using engine::AdEvent;
using engine::AdEventKind;
using engine::AdFormat;
using engine::LocalAdConfig;
using engine::LocalAdService;

// Fill rate 1 makes every request load and 0 makes every one fail with "No fill". showSeconds is
// what the self-closing test below counts against, so changing 5 breaks its 4.9 s and 5.1 s
// checks.
LocalAdConfig config(float fill, float delay = 1.5f) {
  LocalAdConfig c;
  c.fillRate = fill;
  c.loadDelay = delay;
  c.failureText = "No fill";
  c.showSeconds = 5;
  return c;
}

// Keeps delivered events as text in order, such as "InterstitialLoaded unit", with " / " and the
// error added only when there is one. The handlers capture this, so a Recorder has to stay where
// it is while the service can still deliver to it.
struct Recorder {
  std::vector<std::string> seen;
  void listen(engine::AdService& s, std::initializer_list<AdEventKind> kinds) {
    for (AdEventKind k : kinds)
      s.subscribe(k, [this](const AdEvent& e) { seen.push_back(std::string(adEventName(e.kind)) + " " + e.adUnitId + (e.error.empty() ? "" : " / " + e.error)); });
  }
};

TEST(LocalAds, LoadsAfterTheDelayAndReportsOnlyWhenDelivered) {
  engine::World world;
  LocalAdService ads(world, config(1));
  Recorder r;
  r.listen(ads, {AdEventKind::InterstitialLoaded, AdEventKind::InterstitialFailed});
  ads.requestInterstitial("unit", "", "");
  // Zero time is enough here: the failure for an unregistered unit does not wait for the 1.5 s
  // load delay.
  ads.advance(0);
  EXPECT_EQ(r.seen, std::vector<std::string>{"InterstitialFailed unit / ad unit not registered"})
      << "an unknown unit fails, and not from inside the request";
  r.seen.clear();
  ads.registerAdUnits(AdFormat::Interstitial, {"unit"});
  ads.requestInterstitial("unit", "", "");
  // 1.4 s falls just short of the 1.5 s delay, so the unit is still loading with no event sent;
  // the 0.2 s below brings the total to 1.6 s.
  ads.advance(1.4f);
  EXPECT_TRUE(r.seen.empty());
  EXPECT_TRUE(ads.isLoading(AdFormat::Interstitial, "unit"));
  ads.advance(0.2f);
  EXPECT_EQ(r.seen, std::vector<std::string>{"InterstitialLoaded unit"});
  EXPECT_TRUE(ads.isLoaded(AdFormat::Interstitial, "unit"));
}

// Each call builds a new world from the seed, so the draws start over and the two strings for seed
// 7 can be compared letter by letter. At a fill rate of 0.5, forty rounds are plenty for both L
// and F to turn up.
TEST(LocalAds, TheFillRateDrawsFromTheWorldsSeedSoRunsRepeat) {
  auto outcomes = [](uint64_t seed) {
    engine::World world(engine::WorldConfig{IRONHOLD_SOURCE_CONTENT, seed});
    LocalAdService ads(world, config(0.5f, 0));
    Recorder r;
    r.listen(ads, {AdEventKind::RewardedLoaded, AdEventKind::RewardedFailed});
    ads.registerAdUnits(AdFormat::RewardedVideo, {"r"});
    std::string s;
    for (int i = 0; i < 40; ++i) {
      // With no load delay, a request is settled by the very next advance(0), so each round
      // records exactly one outcome.
      ads.requestRewardedVideo({"r"});
      ads.advance(0);
      s += ads.hasRewardedVideo("r") ? 'L' : 'F';
      // Showing and closing uses up a loaded ad, so the next round's letter comes from a new
      // request and not from an ad left over. After an F there is nothing to show.
      ads.showRewardedVideo("r", "");
      ads.close();
      ads.advance(0);
    }
    return s;
  };
  std::string a = outcomes(7);
  EXPECT_EQ(a, outcomes(7));
  EXPECT_NE(a.find('L'), std::string::npos);
  EXPECT_NE(a.find('F'), std::string::npos);
}

TEST(LocalAds, AShownAdClosesByItsButtonOrByItself) {
  engine::World world;
  LocalAdService ads(world, config(1, 0));
  Recorder r;
  r.listen(ads, {AdEventKind::InterstitialShown, AdEventKind::InterstitialDismissed});
  ads.registerAdUnits(AdFormat::Interstitial, {"i"});
  ads.showInterstitial("i");
  ads.advance(0);
  EXPECT_EQ(ads.showing(), nullptr) << "nothing loaded, nothing shown";
  EXPECT_TRUE(r.seen.empty());

  ads.requestInterstitial("i", "", "");
  ads.advance(0);
  ads.showInterstitial("i");
  ASSERT_NE(ads.showing(), nullptr);
  ads.advance(0);
  ads.close();
  ads.advance(0);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"InterstitialShown i", "InterstitialDismissed i"}));
  EXPECT_EQ(ads.showing(), nullptr);

  r.seen.clear();
  ads.requestInterstitial("i", "", "");
  ads.advance(0);
  ads.showInterstitial("i");
  // Nobody calls close() this time. The ad is still up at 4.9 s and gone at 5.1 s, either side of
  // the 5 s in config().
  ads.advance(4.9f);
  EXPECT_NE(ads.showing(), nullptr);
  ads.advance(0.2f);
  EXPECT_EQ(ads.showing(), nullptr);
  EXPECT_EQ(r.seen.back(), "InterstitialDismissed i");
}

// post() only queues; the handler runs inside deliver(), on the thread that calls it. Joining the
// poster first makes the queue count certain. A default std::thread::id stands for no thread, so
// comparing with it shows that the handler has not run yet.
TEST(LocalAds, EventsPostedOnAnotherThreadReachHandlersOnTheDeliveringThread) {
  engine::World world;
  LocalAdService ads(world, config(1));
  std::thread::id handled;
  ads.subscribe(AdEventKind::BannerLoaded, [&](const AdEvent&) { handled = std::this_thread::get_id(); });
  std::thread poster([&] { ads.post({AdEventKind::BannerLoaded, "b", {}}); });
  poster.join();
  EXPECT_EQ(ads.queuedEvents(), 1u);
  EXPECT_EQ(handled, std::thread::id());
  ads.deliver();
  EXPECT_EQ(handled, std::this_thread::get_id());
}

// Both events are queued before deliver(), so the second is already waiting when the first call
// unsubscribes. The handler captures id by reference because subscribe() returns the value only
// after the lambda has been made.
TEST(LocalAds, AHandlerThatUnsubscribesGetsNothingMoreEvenFromTheSameDelivery) {
  engine::World world;
  LocalAdService ads(world, config(1));
  int calls = 0;
  engine::AdService::Subscription id = 0;
  id = ads.subscribe(AdEventKind::BannerLoaded, [&](const AdEvent&) {
    ++calls;
    ads.unsubscribe(id);
  });
  ads.post({AdEventKind::BannerLoaded, "b", {}});
  ads.post({AdEventKind::BannerLoaded, "b", {}});
  ads.deliver();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ads.subscriberCount(), 0u);
}

// ---- the wrapper --------------------------------------------------------------------

class Wrapper : public GameWorld {
 protected:
  // A scene with just the wrapper, the way every scene carries it.
  // The frequency cap is off here: these are the wrapper's own paths (the cap has tests
  // of its own).
  void bringUp(float fill) {
    // The settings go in before the scene loads, because the wrapper's first frame already
    // registers units and makes requests. The ASSERT_ macros here need a function that returns
    // void.
    engine::Settings::global().set("ads.fill_rate", std::to_string(fill));
    engine::Settings::global().set("ads.interstitial_interval", "0");
    engine::Settings::global().set("ads.no_interstitial_before_first_mission", "false");
    ASSERT_TRUE(w().loadSceneFromText("AdsTest", "object \"AdsMediation\" prefab=\"AdsMediation\"\nend\n", "ads_test.scene"))
        << w().lastLoadError();
    frames(1);
    ASSERT_NE(ads(), nullptr);
  }
  game::AdsMediation* ads() { return game::AdsMediation::instance(); }
  // Call this only after bringUp(): the cast result is dereferenced unchecked, so the world's
  // AdService has to exist and be a LocalAdService.
  LocalAdService& service() { return *dynamic_cast<LocalAdService*>(w().service<engine::AdService>()); }
  game::HouseAds& overlay() { return *w().findComponent<game::HouseAds>(true); }
  std::string label() { return ads()->LogText ? ads()->LogText->text : "<none>"; }
};

TEST_F(Wrapper, WritesEachServiceEventToTheLogAndTheLabel) {
  struct Case {
    float fill;
    std::vector<std::string> lines;
    std::string label;
  } cases[] = {
      {1,
       {"OnInterstitialLoadedEvent ih-interstitial-desktop", "OnRewardedVideoLoaded ih-rewarded-desktop"},
       "OnRewardedVideoLoaded ih-rewarded-desktop"},
      {0,
       {"OnInterstitialFailedEvent No fill ih-interstitial-desktop", "OnRewardedVideoFailed ih-rewarded-desktop"},
       "OnRewardedVideoFailed ih-rewarded-desktop No fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    // The second case needs a world of its own, and an empty log so that lines from the first case
    // cannot satisfy its checks.
    modules.reset();
    world.reset();
    engine::Log::clear();
    bringUp(c.fill);
    seconds(1.6);  // the first frame registered the units and asked for both formats
    for (auto& line : c.lines) EXPECT_TRUE(engine::Log::contains(line)) << line;
    // The label holds just the latest event. The rewarded result arrives after the interstitial
    // one, so it is the one left showing.
    EXPECT_EQ(label(), c.label);
  }
}

// With a fill rate of 0 both first requests have failed by 1.6 s and nothing is loading. A unit
// that is loading after a Show call must therefore have been requested by that call.
TEST_F(Wrapper, ShowingWithNothingLoadedReturnsAndAsksAgain) {
  bringUp(0);
  seconds(1.6);
  ads()->ShowInterstitial();
  EXPECT_EQ(service().showing(), nullptr);
  EXPECT_TRUE(service().isLoading(AdFormat::Interstitial, "ih-interstitial-desktop"));

  ads()->ShowRewardedAd();
  EXPECT_EQ(label(), "Failed to show rewarded not ready");
  EXPECT_TRUE(service().isLoading(AdFormat::RewardedVideo, "ih-rewarded-desktop"));
}

TEST_F(Wrapper, TheHouseAdCoversTheScreenCountsDownAndClosesOnItsButton) {
  bringUp(1);
  seconds(1.6);
  // Drops the events of the first frame's requests, so the count of 1 below covers only the
  // request made by ShowInterstitial().
  drainEvents();
  ads()->ShowInterstitial();
  frames(1);
  EXPECT_TRUE(active(overlay().screen));
  EXPECT_EQ(text(overlay().countdown), "Closes in 5");
  EXPECT_EQ(text(overlay().headline), "Rooftop Run") << "the first of the promoted games";
  EXPECT_EQ(countEvents({"\"op\":\"request:interstitial\""}), 1) << "the next one is asked for at once";

  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *overlay().closeButton, why)) << why;
  frames(2);
  EXPECT_FALSE(active(overlay().screen));
  EXPECT_TRUE(engine::Log::contains("OnInterstitialDismissedEvent ih-interstitial-desktop"));
}

// With the time scale at 0 only unscaled time moves. At 60 frames a second, 2 + 240 frames are
// about 4.03 s, leaving 0.97 s, shown as 1; 60 more make about 5.03 s, past the 5 s limit.
TEST_F(Wrapper, AHouseAdOverAStoppedGameClosesOnTheRealClock) {
  bringUp(1);
  seconds(1.6);
  w().time().setTimeScale(0);
  ads()->ShowInterstitial();
  frames(2);
  ASSERT_TRUE(active(overlay().screen));
  frames(4 * 60);
  EXPECT_EQ(text(overlay().countdown), "Closes in 1");
  frames(60);
  EXPECT_FALSE(active(overlay().screen));
}

TEST_F(Wrapper, DisablingStopsTheEventLinesAndEnablingResumesThem) {
  bringUp(1);
  // The first frame's requests are already under way, so the interstitial finishes loading while
  // the wrapper has no handlers. The service keeps the ad, which is why it can be shown once the
  // wrapper is enabled again.
  ads()->setEnabled(false);
  seconds(1.6);
  EXPECT_FALSE(engine::Log::contains("OnInterstitialLoadedEvent ih-interstitial-desktop"));
  EXPECT_EQ(service().subscriberCount(), 0u);
  ads()->setEnabled(true);
  ads()->ShowInterstitial();  // shows the loaded one, asks for the next
  seconds(1.6);
  EXPECT_TRUE(engine::Log::contains("OnInterstitialLoadedEvent ih-interstitial-desktop"));
  // Either result proves the ad was shown: it has been dismissed already, or it is still up after
  // 1.6 s.
  EXPECT_TRUE(engine::Log::contains("OnInterstitialDismissedEvent ih-interstitial-desktop") ||
              service().showing() != nullptr);
}

TEST_F(Wrapper, OneWrapperLivesAcrossSceneSwitchesAndTheNewestTakesOver) {
  bringUp(1);
  game::AdsMediation* first = ads();
  w().loadScene("Demo");
  frames(2);
  EXPECT_EQ(ads(), first) << "persistent: it outlives the switch";
  EXPECT_TRUE(first->object().persistent());

  w().loadScene("M_GamePlay");
  frames(2);
  ASSERT_NE(ads(), nullptr);
  // From here on, first is only compared, not dereferenced: the count below shows that a single
  // wrapper remains, and it is the new one.
  EXPECT_NE(ads(), first);
  std::vector<game::AdsMediation*> all;
  for (auto* r : w().persistentRoots()) r->getComponentsInChildren(all, true);
  EXPECT_EQ(all.size(), 1u);
  // If the replaced wrapper left its handlers subscribed, this would be 18 and each event would be
  // handled twice.
  EXPECT_EQ(service().subscriberCount(), 9u) << "only the new wrapper's nine handlers";
  std::vector<game::HouseAds*> overlays;
  for (auto* r : w().persistentRoots()) r->getComponentsInChildren(overlays, true);
  EXPECT_EQ(overlays.size(), 1u) << "the service and its overlay are made once";
}

TEST_F(Wrapper, AFormatWithNoUnitAsksTheServiceNothingAndSaysSoOnce) {
  // Has to come before bringUp(), since units are registered in the first frame.
  engine::Settings::global().set("ads.interstitial_units", "");
  bringUp(1);
  drainEvents();
  for (int i = 0; i < 3; ++i) {
    ads()->ShowInterstitial();
    ads()->RequestInterstitial();
  }
  seconds(1.6);
  EXPECT_EQ(countEvents({"interstitial"}), 0);
  int said = 0;
  // Compares whole lines and adds 1 for each match, so a repeat of the notice during the six calls
  // above would raise the count past 1.
  for (auto& l : engine::Log::lines()) said += l == "AdsMediation: no interstitial unit configured; its requests do nothing";
  EXPECT_EQ(said, 1);
  EXPECT_TRUE(engine::Log::contains("OnRewardedVideoLoaded ih-rewarded-desktop")) << "the other formats go on";
}

TEST_F(Wrapper, ServiceTextsAreShownWithTheirControlCharactersEscaped) {
  bringUp(1);
  // Calls the handler directly, with the unit first and the error second; the line puts the error
  // first. Only the control characters change: the escape byte becomes the four characters \x1b,
  // while the "[2J" after it stays as it is.
  ads()->OnInterstitialFailedEvent("unit\x1b[2J", "No\tfill\r\nnow\x7f");
  const std::string want = "OnInterstitialFailedEvent No\\tfill\\r\\nnow\\x7f unit\\x1b[2J";
  EXPECT_TRUE(engine::Log::contains(want)) << engine::Log::lines().back();
  EXPECT_EQ(label(), want);
}

// The scene has a GameManager_ZI3 but no wrapper, so instance() is null. Nothing is checked after
// the two taps: the test passes if they and the following frame run through.
TEST_F(Wrapper, CallersWithoutAWrapperSkipAdvertising) {
  ASSERT_TRUE(w().loadSceneFromText("Bare", "object \"GameManager\"\n  component GameManager_ZI3\n  end\nend\n", "bare.scene"));
  frames(1);
  EXPECT_EQ(ads(), nullptr);
  game::GameManager_ZI3::get()->OnTapPause();
  game::GameManager_ZI3::get()->OnTapMain();
  frames(1);
}

}  // namespace
}  // namespace gametest
