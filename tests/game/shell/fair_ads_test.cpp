// Fair ads on the real scenes: the frequency cap of the local service (90 s between
// interstitials, none until a first mission has ended) and the rewarded "+30 s" offer on
// a failure panel of a mission lost to the countdown.
#include "game/mission/extra_time_offer.h"
#include "game/mission/time_controller.h"
#include "tests/game/shell/shell_fixture.h"

namespace fronttest {
namespace {

class FairAds : public Shell {
 protected:
  void SetUp() override {
    Shell::SetUp();
    engine::Settings::global().set("ads.fill_rate", "1");
  }
  int shown() { return countEvents({"\"op\":\"show:interstitial\"", "\"result\":\"shown\""}); }
  int capped() { return countEvents({"\"op\":\"show:interstitial\"", "\"result\":\"capped\""}); }
  // Until the ad on screen closes by itself, then past the tap guard.
  void waitOutTheAd() {
    for (int i = 0; i < 400 && ads().showing(); ++i) frames(1);
    frames(20);
  }
};

TEST_F(FairAds, TwoPausesTenSecondsApartShowOneAd) {
  engine::Prefs::setInt("MissionsPlayed", 1);
  playMission(1);
  seconds(2);  // an interstitial has loaded
  drainEvents();
  tap("Canvas/HUD/PauseBtn");
  EXPECT_EQ(shown(), 1);
  waitOutTheAd();
  tap("Canvas/Panels/PausePanel/Card/Resume");
  seconds(10);
  tap("Canvas/HUD/PauseBtn");
  EXPECT_EQ(shown(), 1) << "within 90 s of the last one";
  EXPECT_GE(capped(), 1);
  EXPECT_EQ(ads().showing(), nullptr);
  EXPECT_TRUE(logged("OnInterstitialShowFailedEvent capped ih-interstitial-desktop"));
  EXPECT_TRUE(active(dialogs().pausedPanel)) << "the pause goes on without the ad";
}

TEST_F(FairAds, ANewPlayersFirstMissionShowsNoneUntilItEnds) {
  open("M_LevelSelection");
  seconds(2);
  drainEvents();
  tap("Missions/Grid/Mission1");
  EXPECT_EQ(capped(), 1) << "the first mission's start";
  EXPECT_EQ(shown(), 0);
  seconds(11);  // the loading wait
  ASSERT_EQ(w().activeSceneName(), "M_GamePlay");
  frames(2);
  tap("Canvas/PlayButton");
  tap("Canvas/HUD/PauseBtn");
  tap("Canvas/Panels/PausePanel/Card/Resume");
  gm().OnFail();
  frames(1);
  EXPECT_EQ(shown(), 0) << "nothing during the first mission, its failure panel included";
  EXPECT_EQ(pref("MissionsPlayed"), 1);
  tap("Canvas/Panels/FailedPanel/Card/Main");
  EXPECT_EQ(shown(), 1) << "once a mission has been played, the next request shows";
}

TEST_F(FairAds, TheHouseAdPromotesThePublishersGamesInTurnWithAButtonToTheirPage) {
  engine::Prefs::setInt("MissionsPlayed", 1);
  engine::Settings::global().set("ads.interstitial_interval", "0");
  open("M_MainMenu");
  seconds(2);
  auto& overlay = *game::HouseAds::bringUp(w());
  game::AdsMediation::instance()->ShowInterstitial();
  frames(1);
  ASSERT_NE(ads().showing(), nullptr);
  EXPECT_EQ(text(overlay.headline), "Rooftop Run");
  std::string why;
  ASSERT_TRUE(engine::ui::click(w(), *overlay.getButton, why)) << why;
  frames(1);
  EXPECT_TRUE(logged("open page: market://details?id=com.ironhold.rooftoprun")) << "through the page opener";
  EXPECT_EQ(ads().showing(), nullptr) << "the ad closes once the page is open";

  seconds(2);  // the next one has loaded
  game::AdsMediation::instance()->ShowInterstitial();
  frames(1);
  ASSERT_NE(ads().showing(), nullptr);
  EXPECT_EQ(text(overlay.headline), "Harbour Brawl") << "the next game in turn";
}

class ExtraTime : public FairAds {
 protected:
  // Mission 5 shows its countdown; the time runs out.
  void timeOut() {
    playMission(4);
    seconds(2);  // the rewarded video has loaded (when it fills)
    timer().timeToCompleteLevel = 0.05f;
    frames(6);
    ASSERT_TRUE(active(dialogs().failedPanel));
    ASSERT_TRUE(game::TimeController_ZI3::isTimeOver);
  }
  engine::GameObject& offer() { return obj("Canvas/Panels/FailedPanel/Card/ExtraTime"); }
};

TEST_F(ExtraTime, AWatchedVideoResumesTheMissionWithThirtySecondsOnceAnAttempt) {
  timeOut();
  ASSERT_TRUE(offer().activeInHierarchy());
  tap("Canvas/Panels/FailedPanel/Card/ExtraTime");
  ASSERT_NE(ads().showing(), nullptr);
  EXPECT_EQ(ads().showing()->format, engine::AdFormat::RewardedVideo);
  waitOutTheAd();  // watched to its end
  frames(1);
  EXPECT_FALSE(active(dialogs().failedPanel));
  EXPECT_EQ(w().time().timeScale(), 1);
  EXPECT_TRUE(active(dialogs().PauseBtn));
  EXPECT_NEAR(timer().timeToCompleteLevel, 30, 0.5) << "raised from zero by 30 s, then playing on";
  EXPECT_FALSE(game::TimeController_ZI3::isTimeOver);

  // The second time-out of this attempt: the panel again, without the offer.
  timer().timeToCompleteLevel = 0.05f;
  frames(6);
  EXPECT_TRUE(active(dialogs().failedPanel)) << "the panels' guard opened again";
  EXPECT_FALSE(offer().activeInHierarchy()) << "once per attempt";
}

TEST_F(ExtraTime, AFailedOrSkippedVideoChangesNothing) {
  engine::Settings::global().set("ads.fill_rate", "0");
  timeOut();
  float left = timer().timeToCompleteLevel;
  tap("Canvas/Panels/FailedPanel/Card/ExtraTime");
  EXPECT_EQ(ads().showing(), nullptr);
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_EQ(w().time().timeScale(), 0);
  EXPECT_EQ(timer().timeToCompleteLevel, left);
  EXPECT_NE(text(obj("Canvas/Panels/FailedPanel/Card/Message").getComponent<engine::ui::Text>()).find("No video"),
            std::string::npos);
  EXPECT_TRUE(offer().activeInHierarchy()) << "it may be tried again";

  // Skipped: closed before its end.
  engine::Settings::global().set("ads.fill_rate", "1");
  ads().setConfig(engine::LocalAdConfig::fromSettings(engine::Settings::global()));
  game::AdsMediation::instance()->RequestRewardedAd();
  seconds(0);
  for (int i = 0; i < 120; ++i) frames(1);  // loads on the real clock over the panel
  tap("Canvas/Panels/FailedPanel/Card/ExtraTime");
  ASSERT_NE(ads().showing(), nullptr);
  ads().close();
  frames(2);
  EXPECT_TRUE(active(dialogs().failedPanel));
  EXPECT_EQ(timer().timeToCompleteLevel, left);
  EXPECT_FALSE(w().findComponent<game::ExtraTimeOffer>(true)->used());
}

}  // namespace
}  // namespace fronttest
