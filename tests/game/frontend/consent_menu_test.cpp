// The consent screen and the main menu on their real scenes.
#include "tests/game/frontend/front_fixture.h"

#include "engine/core/settings.h"
#include "game/mission/level_intro.h"

namespace fronttest {
namespace {

using engine::Prefs;

// The tap only asks for the next scene: the consent screen is still loaded after the frame tap()
// runs, and one more frame makes the switch. That gap lets the stored answer be read before the
// menu is up.
TEST_F(FrontScreens, TheConsentScreenStaysUntilAcceptedAndForwardsAtOnceOnEveryLaterStart) {
  open("M_Privacy");
  frames(30);
  EXPECT_EQ(w().activeSceneName(), "M_Privacy");
  // Asks for the key itself because pref() reads 0 for an absent one, which would look the same as
  // a stored 0.
  EXPECT_FALSE(Prefs::hasKey("PolicyAgreed"));

  tap("Consent/Panel/Continue");
  EXPECT_EQ(pref("PolicyAgreed"), 1) << "stored while the consent scene still lives";
  EXPECT_FALSE(active("Consent"));
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_MainMenu") << "the next scene by build index";

  // The next start: the screen hides on its first frame and the menu follows.
  open("M_Privacy");
  EXPECT_FALSE(active("Consent"));
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_MainMenu");
}

TEST_F(FrontScreens, QuittingFromTheConsentScreenLeavesTheAnswerAsItWas) {
  // -1 stands for a key never written. It has to come first, since nothing here removes the key
  // once the second pass has stored 0.
  for (int before : {-1, 0}) {
    if (before >= 0) Prefs::setInt("PolicyAgreed", before);
    open("M_Privacy");
    tap("Consent/Panel/Quit");
    EXPECT_TRUE(w().quitRequested());
    EXPECT_EQ(Prefs::hasKey("PolicyAgreed"), before >= 0);
    EXPECT_EQ(pref("PolicyAgreed"), before < 0 ? 0 : before);
    // The next open() then starts with a new world, so its quit request cannot be left over from
    // the first pass.
    modules.reset();
    world.reset();
  }
}

TEST_F(FrontScreens, ThePolicyLinkOpensTheAddressFromSettings) {
  // An address of the test's own, set before the scene opens, so a match cannot come from
  // content/settings.ini.
  engine::Settings::global().set("pages.privacy_policy", "https://policy.test/ironhold");
  open("M_Privacy");
  tap("Consent/Panel/PolicyLink");
  EXPECT_TRUE(logged("open page: https://policy.test/ironhold"));
  EXPECT_EQ(the<game::frontend::PrivacyPolicyController>().PrivacyPolicyLink, "https://policy.test/ironhold");

  // No setting: a clear line, nothing opened, the screen goes on.
  engine::Settings::global() = engine::Settings();
  engine::Log::clear();
  open("M_Privacy");
  tap("Consent/Panel/PolicyLink");
  EXPECT_TRUE(logged("PrivacyPolicyController: no privacy policy address (setting pages.privacy_policy)"));
  EXPECT_EQ(w().activeSceneName(), "M_Privacy");
}

TEST_F(FrontScreens, MenuButtonsClickOnceAndOpenTheirPagesFromSettings) {
  auto& s = engine::Settings::global();
  open("M_MainMenu");
  struct Case {
    const char* button;  // opened first when it sits in a dialog
    // Null for the store button: no single menu button leads to it, so the loop switches its
    // overlay on by hand.
    const char* opener;
    const char* setting;
  } cases[] = {
      {"Menu/MoreGamesDialog/Panel/Game1", "Menu/MoreGames", "pages.promo1"},
      {"Menu/MoreGamesDialog/Panel/Game2", "Menu/MoreGames", "pages.promo2"},
      {"Menu/MoreGamesDialog/Panel/AllGames", "Menu/MoreGames", "pages.publisher"},
      {"Menu/PrivacyText/Panel/FullPolicy", "Menu/Privacy", "pages.privacy_policy"},
      {"Menu/RateOverlay/Thankyou/Store", nullptr, "pages.rating"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (c.opener) tap(c.opener);
    else {
      // The state a submitted rating leaves behind: the stars hidden, the thanks shown.
      obj("Menu/RateOverlay").setActive(true);
      obj("Menu/RateOverlay/Rating").setActive(false);
      obj("Menu/RateOverlay/Thankyou").setActive(true);
      frames(1);
    }
    // Emptied after the opener's tap, so that a sound made by the opener is not counted with the
    // one of the page button.
    engine::Log::clear();
    drainEvents();
    tap(c.button);
    // With an empty setting the next check would look for a line that names no page.
    ASSERT_FALSE(s.getString(c.setting).empty());
    EXPECT_TRUE(logged("open page: " + s.getString(c.setting)));
    EXPECT_EQ(countEvents({"\"event\":\"sound\"", "\"clip\":\"click\"", "\"object\":\"Menu\""}), 1);
    // Run on every pass, whichever dialog is open, so the next opener is tapped on a bare menu.
    // The first three cases share one dialog and open it anew each time.
    the<game::frontend::MainMenu_ZI3>().ButtonNo();
    the<game::frontend::privacypolicy>().OnExitButtonClicked();
    obj("Menu/RateOverlay").setActive(false);
  }
}

TEST_F(FrontScreens, ExitHidesTheMoreGamesDialogAndNoClosesBoth) {
  open("M_MainMenu");
  auto& menu = the<game::frontend::MainMenu_ZI3>();
  tap("Menu/MoreGames");
  EXPECT_TRUE(active(menu.dialogmorega));
  menu.Exit();
  EXPECT_TRUE(active(menu.dialogexit));
  EXPECT_FALSE(active(menu.dialogmorega));
  // Asked for while the exit dialog is up, so that No has two dialogs to close.
  menu.moregamedailog();
  frames(1);
  tap("Menu/ExitDialog/Panel/No");
  EXPECT_FALSE(active(menu.dialogexit));
  EXPECT_FALSE(active(menu.dialogmorega));

  tap("Menu/Exit");
  tap("Menu/ExitDialog/Panel/Yes");
  EXPECT_TRUE(w().quitRequested());
}

TEST_F(FrontScreens, PlayGoesOneStepOnToTheHeroScreen) {
  open("M_MainMenu");
  tap("Menu/Play");
  frames(1);
  EXPECT_EQ(w().activeSceneName(), "M_PlayerSelection");
  // Pins the build order too: a scene put between these two fails here even if Play still reaches
  // the hero screen.
  EXPECT_EQ(w().buildIndexOf("M_PlayerSelection"), w().buildIndexOf("M_MainMenu") + 1);
}

TEST_F(FrontScreens, ThePrivacyPanelSwapsTheTextAndItsOpener) {
  open("M_MainMenu");
  auto& p = the<game::frontend::privacypolicy>();
  tap("Menu/Privacy");
  EXPECT_TRUE(active(p.scrollview));
  EXPECT_TRUE(active(p.crossbt));
  EXPECT_FALSE(active(p.privacyButton));
  tap("Menu/PrivacyClose");
  EXPECT_FALSE(active(p.scrollview));
  EXPECT_FALSE(active(p.crossbt));
  EXPECT_TRUE(active(p.privacyButton));
}

TEST_F(FrontScreens, StarsLightGreenUpToTheOnePressedAndSubmitThanks) {
  open("M_MainMenu");
  tap("Menu/Rate");
  auto& r = the<game::frontend::Ratingss>();
  EXPECT_FALSE(active(r.submit));
  const engine::Ref<engine::ui::Button>* stars[] = {&r.btn1, &r.btn2, &r.btn3, &r.btn4, &r.btn5};
  // One letter for each star from left to right; '?' marks a colour that is neither, so it cannot
  // pass for unlit.
  auto lit = [&] {
    std::string s;
    for (auto* b : stars) s += (*b)->target()->color == r.litColor ? 'G' : (*b)->target()->color == r.unlitColor ? 'w' : '?';
    return s;
  };
  // The order matters: going from 3 to 1 must put stars 2 and 3 out again, and from 5 to 2 the
  // last three.
  struct Case {
    int star;
    const char* shown;
  } cases[] = {{3, "GGGww"}, {1, "Gwwww"}, {5, "GGGGG"}, {2, "GGwww"}};
  for (const Case& c : cases) {
    tap("Menu/RateOverlay/Rating/Stars/Star" + std::to_string(c.star));
    EXPECT_EQ(lit(), c.shown) << "star " << c.star;
    EXPECT_TRUE(active(r.submit));
  }
  // lit() compares with the component's own colour and would accept any value there, so the green
  // is checked by itself.
  EXPECT_EQ(r.litColor, (engine::Color{0.2f, 0.85f, 0.3f, 1})) << "lit means green";
  tap("Menu/RateOverlay/Rating/Submit");
  EXPECT_FALSE(active(r.Rating));
  EXPECT_FALSE(active(r.submit));
  EXPECT_TRUE(active(r.Thankyou));
}

TEST_F(FrontScreens, TheMenuSceneryIsACopyOfItsTemplateAtTheSpotAndAMissingTemplateIsOnlyLogged) {
  open("M_MainMenu");
  engine::GameObject* copy = w().find("MenuScenery(Clone)");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().position(), obj("Scenery").transform().position());
  EXPECT_NE(copy->findChild("Hero"), nullptr);

  // A turned spot: the copy takes its rotation too.
  const char* bare = R"(
object "Spot"
  position 1 2 3
  component start
  end
end
object "Turned"
  position 4 0 -2
  rotation 0 90 0
  component start
    Env = "Front_MenuScenery"
  end
end
)";
  // Both objects share one scene, so the missing Env on Spot must not keep Turned from getting its
  // copy.
  ASSERT_TRUE(w().loadSceneFromText("Bare", bare, "bare.scene")) << w().lastLoadError();
  frames(1);
  EXPECT_TRUE(logged("start on 'Spot': no Env scenery to place"));
  // Looked up again, because the earlier pointer belongs to the menu scene.
  copy = w().find("MenuScenery(Clone)");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().position(), obj("Turned").transform().position());
  // The dot product of two unit vectors is 1 when they point the same way. A copy left unturned
  // would give about 0 against this 90 degree spot.
  EXPECT_NEAR(glm::dot(copy->transform().forward(), obj("Turned").transform().forward()), 1, 1e-5);
}

TEST_F(FrontScreens, AMissionIntroWithoutItsManagersSaysWhatIsMissing) {
  const char* bare = R"(
object "Intro"
  component LevelIntro
  end
end
)";
  ASSERT_TRUE(w().loadSceneFromText("Bare", bare, "bare.scene")) << w().lastLoadError();
  frames(1);
  // Both lines are expected from one start, so the first missing manager must not end the check
  // for the second.
  EXPECT_TRUE(logged("LevelIntro on 'Intro': no ObjectiveHandler_ZI3 in the scene"));
  EXPECT_TRUE(logged("LevelIntro on 'Intro': no GameManager_ZI3 in the scene"));
}

}  // namespace
}  // namespace fronttest
