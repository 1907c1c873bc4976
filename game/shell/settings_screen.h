#pragma once
// The settings screen: a panel the main menu and the pause panel open (the
// "SettingsPanel" prefab), one SettingRow per setting, and the table of the settings
// the player keeps.
//
// A change is applied at once (sound, camera, controls, graphics), written into the
// runtime's settings and kept in the preference store under "settings.<key>" as text,
// apart from the game's progress keys. At start-up applySavedSettings folds the kept
// values in above the defaults and the player's settings file but below the command
// line, so `--set key=value` still wins for that run.
//
// The table (key, what the row shows, the steps) is kSettings in settings_screen.cpp;
// docs/settings.md lists the same for players and testers.
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/components.h"

namespace engine {
class Settings;
class World;
}  // namespace engine

namespace game {

// One kept setting as the screen offers it.
struct SettingDef {
  enum class Kind { Fraction, Number, Toggle, Choice };
  const char* key;
  Kind kind;
  const char* shownWhenUnset;          // the value in force when no layer sets the key
  float min = 0, max = 1, step = 0.1f;  // Fraction and Number
  std::vector<std::string> choices;    // Choice (Toggle: "true", "false")
  std::vector<std::string> labels;     // what the row shows for each choice
};
const std::vector<SettingDef>& keptSettings();
const SettingDef* findKeptSetting(std::string_view key);

// Preference-store key of a kept setting.
std::string savedSettingKey(std::string_view key);
// Start-up: every kept setting saved in the preference store goes into `settings`
// unless `commandLine` sets it. The preference store must be open.
void applySavedSettings(engine::Settings& settings, const engine::Settings& commandLine);
// Writes `value` into Settings::global() and the preference store, then applies it to
// the running game (the modules of `world` and the mission's hero and camera).
void changeSetting(engine::World& world, std::string_view key, const std::string& value);
// Hands the current settings to everything that reads them at run time.
void applySettingsToGame(engine::World& world);

// One row: a label, a value and two buttons (lower, raise; a toggle or a choice turns
// either way). The value label follows the setting in force.
class SettingRow : public engine::Component {
  IH_COMPONENT(SettingRow)

 public:
  std::string key;                    // e.g. "audio.music_volume"
  engine::Ref<engine::ui::Text> value;

  void onEnable() override;  // shows the value in force
  void Lower();
  void Raise();
  // The value label as the setting stands now.
  void refresh();
  // What the row shows for a value ("80%", "1.25x", "On", "Keyboard").
  static std::string shown(const SettingDef& def, const std::string& value);

 private:
  void step(int direction);
};

// The panel: opened and closed by buttons and by back; withdraws consent on request.
class SettingsScreen : public engine::Component {
  IH_COMPONENT(SettingsScreen)

 public:
  engine::Ref<engine::GameObject> panel;       // shown while the screen is open
  engine::Ref<engine::ui::Text> consentNote;   // says what withdrawing did
  engine::AssetRef<engine::AudioClip> buttonSound;

  void onCreate() override;
  void Open();
  void Close();
  // "PolicyAgreed" = 0: the consent screen shows again on the next start.
  void WithdrawConsent();
};

}  // namespace game
