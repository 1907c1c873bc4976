// The settings screen on the real scenes: each row applies at once to what it governs,
// is kept under a key of its own, and the start-up folding lets the command line win.
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/orbit_camera.h"
#include "game/shell/settings_screen.h"
#include "tests/game/frontend/front_fixture.h"

namespace fronttest {
namespace {

using engine::Prefs;
using engine::Settings;

// The rows and labels are reached by paths built on `card`, which starts empty. A test must set it
// to the path of the settings card before it calls `row` or `shown`; the tests that use neither
// leave it alone.
class SettingsScreenTest : public FrontScreens {
 protected:
  void row(const std::string& name, const char* button) { tap(card + "/" + name + "/" + button); }
  std::string shown(const std::string& name) { return obj(card + "/" + name + "/Value").getComponent<engine::ui::Text>()->text; }
  std::string kept(const char* key) { return Prefs::getString(game::savedSettingKey(key), "<none>"); }
  std::string card;
};

TEST_F(SettingsScreenTest, EachRowAppliesAtOnceInAPausedMissionAndIsKeptUnderItsOwnKey) {
  Prefs::setInt("PolicyAgreed", 1);
  // `CurrLevelIndex` is static and keeps its value between scenes and tests, so it is set before
  // the mission scene opens.
  game::GlobalScripts::CurrLevelIndex = 0;
  open("M_GamePlay");
  frames(2);
  tap("Canvas/PlayButton");
  tap("Canvas/HUD/PauseBtn");
  tap("Canvas/Panels/PausePanel/Card/Settings");
  card = "Canvas/Panels/Settings/Panel/Card";
  ASSERT_TRUE(active("Canvas/Panels/Settings/Panel"));
  // Counted only once the mission is paused and the settings are open, so that keys written on the
  // way here don't enter the difference checked below.
  size_t keysBefore = Prefs::store().size();

  auto& audio = *w().service<engine::Audio>();
  auto& camera = *w().findComponent<game::hero::ThirdPersonOrbitCam>();
  auto& hero = *w().findComponent<game::hero::BasicBehaviour>();
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.8f) << "the default file's";
  EXPECT_TRUE(hero.touch);

  row("Music", "Raise");
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.9f);
  EXPECT_EQ(shown("Music"), "90%");
  row("Effects", "Lower");
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.9f);
  row("Sensitivity", "Raise");
  EXPECT_FLOAT_EQ(camera.lookSensitivity, 1.25f);
  row("Invert", "Raise");
  EXPECT_TRUE(camera.invertLook);
  EXPECT_EQ(shown("Invert"), "On");
  row("Controls", "Raise");
  EXPECT_FALSE(hero.touch);
  EXPECT_FALSE(game::hero::BasicBehaviour::Touch_controlls) << "keyboard and mouse from now on";
  EXPECT_EQ(shown("Controls"), "Keyboard");
  auto* renderer = w().service<engine::Renderer>();
  // Quality gets a known starting value directly, so one step down must land on "medium" whatever
  // the defaults are.
  Settings::global().set("graphics.quality", "high");
  row("Quality", "Lower");
  EXPECT_EQ(Settings::global().getString("graphics.quality"), "medium");
  row("Resolution", "Lower");
  EXPECT_FLOAT_EQ(Settings::global().getFloat("graphics.resolution_scale"), 0.75f);
  row("FrameCap", "Raise");
  EXPECT_EQ(Settings::global().getString("graphics.frame_cap"), "30") << "two choices: either way turns";
  // The renderer service may be null, and then the settings values above are the whole check. With
  // one, the same presses must have reached its live quality too; no row sets the shadow map size,
  // it comes with the preset.
  if (renderer) {
    EXPECT_EQ(renderer->quality().preset, "medium");
    EXPECT_EQ(renderer->quality().shadowMapSize, 1024);
    EXPECT_FLOAT_EQ(renderer->quality().resolutionScale, 0.75f);
    EXPECT_EQ(renderer->quality().frameCap, 30);
  }

  // At the ends the values stop.
  for (int i = 0; i < 5; ++i) row("Music", "Raise");
  // From 0.9 the first of the five presses reaches 1 and the other four must leave it there.
  EXPECT_FLOAT_EQ(audio.musicVolume(), 1.f);
  EXPECT_EQ(shown("Music"), "100%");

  // The kept text is the plain setting value, not the label: music shows "100%" but is stored as
  // "1". Its six presses rewrote one key, so the eight rows used add exactly eight keys.
  EXPECT_EQ(kept("audio.music_volume"), "1");
  EXPECT_EQ(kept("audio.effects_volume"), "0.9");
  EXPECT_EQ(kept("controls.camera_sensitivity"), "1.25");
  EXPECT_EQ(kept("controls.invert_look"), "true");
  EXPECT_EQ(kept("controls.touch"), "false");
  EXPECT_EQ(kept("graphics.quality"), "medium");
  EXPECT_EQ(kept("graphics.resolution_scale"), "0.75");
  EXPECT_EQ(kept("graphics.frame_cap"), "30");
  EXPECT_EQ(Prefs::store().size(), keysBefore + 8) << "eight keys of their own, no progress key touched";

  // Back closes the settings first; the pause panel is still there, and the mission is
  // still paused.
  auto* input = w().service<engine::Input>();
  // Pressed for one frame and released for the next, so it counts as a single press. That one
  // press may close only the settings, not the pause panel beneath.
  input->setVirtualButton("Back", true);
  frames(1);
  input->setVirtualButton("Back", false);
  frames(1);
  EXPECT_FALSE(active("Canvas/Panels/Settings/Panel"));
  EXPECT_TRUE(active(dialogs().pausedPanel));
  EXPECT_EQ(w().time().timeScale(), 0);
}

// Opening the consent scene directly stands in for the next start. Agreement is set to 1 first, so
// the 0 read later can only come from the withdraw button.
TEST_F(SettingsScreenTest, WithdrawingConsentBringsTheConsentScreenBackOnTheNextStart) {
  Prefs::setInt("PolicyAgreed", 1);
  open("M_MainMenu");
  tap("Menu/Settings");
  tap("Menu/SettingsScreen/Panel/Card/Consent/Withdraw");
  EXPECT_EQ(pref("PolicyAgreed"), 0);
  EXPECT_NE(obj("Menu/SettingsScreen/Panel/Card/Consent/Note").getComponent<engine::ui::Text>()->text, "");
  open("M_Privacy");
  frames(5);
  EXPECT_EQ(w().activeSceneName(), "M_Privacy") << "the consent screen stays until accepted again";
}

// Three layers meet here. Music has a default of 0.8 and a kept 0.4, so 0.4 wins; invert look is
// kept as true but false on the command line, so false wins; the frame cap's kept value has the
// wrong type, so its default of 60 stays.
TEST_F(SettingsScreenTest, KeptValuesFoldInBelowTheCommandLine) {
  Prefs::setString(game::savedSettingKey("audio.music_volume"), "0.4");
  Prefs::setString(game::savedSettingKey("controls.invert_look"), "true");
  Prefs::setInt(game::savedSettingKey("graphics.frame_cap"), 30);  // not text: not ours, skipped
  Settings settings;
  settings.set("audio.music_volume", "0.8", "defaults");
  settings.set("graphics.frame_cap", "60", "defaults");
  Settings commandLine;
  commandLine.set("controls.invert_look", "false", "command line");
  // The kept values go over the defaults first and the command line is merged last, so an option
  // given there has the final word.
  game::applySavedSettings(settings, commandLine);
  settings.merge(commandLine);
  EXPECT_FLOAT_EQ(settings.getFloat("audio.music_volume"), 0.4f);
  // The fallback is the opposite of the expected value, so a missing setting would fail the check.
  EXPECT_FALSE(settings.getBool("controls.invert_look", true));
  EXPECT_EQ(settings.getInt("graphics.frame_cap"), 60);
}

}  // namespace
}  // namespace fronttest
