/*
 * Keeps a table of the settings a player can change and carries each change into the running game.
 * A SettingRow names one key; its buttons work out the next value as text and hand it to
 * changeSetting, which writes the global settings and the preference store and then has
 * applySettingsToGame push the settings out. applySavedSettings is the way back, reading stored
 * values into a settings object. SettingsScreen opens and closes the panel and can withdraw
 * consent.
 */
#include "game/shell/settings_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/prefs.h"
#include "engine/render/renderer.h"
#include "game/frontend/front_common.h"
#include "game/hero/behaviour_manager.h"
#include "game/hero/orbit_camera.h"

namespace game {
using namespace engine;
using Kind = SettingDef::Kind;

// Number-like rows use the minimum, maximum and step; toggles and choices ignore them and use the
// two lists, which pair up by position and must have equal length.
const std::vector<SettingDef>& keptSettings() {
  // The defaults live in content/settings.ini; `shownWhenUnset` is only what the code
  // falls back to when no layer sets a key.
  static const std::vector<SettingDef> table{
      {"audio.music_volume", Kind::Fraction, "1", 0, 1, 0.1f, {}, {}},
      {"audio.effects_volume", Kind::Fraction, "1", 0, 1, 0.1f, {}, {}},
      {"controls.camera_sensitivity", Kind::Number, "1", 0.25f, 2, 0.25f, {}, {}},
      {"controls.invert_look", Kind::Toggle, "false", 0, 1, 1, {"false", "true"}, {"Off", "On"}},
      {"controls.touch", Kind::Toggle, "true", 0, 1, 1, {"true", "false"}, {"Touch", "Keyboard"}},
      {"graphics.quality", Kind::Choice, "high", 0, 1, 1, {"low", "medium", "high"}, {"Low", "Medium", "High"}},
      {"graphics.resolution_scale", Kind::Fraction, "1", 0.5f, 1, 0.25f, {}, {}},
      {"graphics.frame_cap", Kind::Choice, "60", 0, 1, 1, {"30", "60"}, {"30 fps", "60 fps"}},
  };
  return table;
}

// Returns nullptr for a key outside the table. The pointer leads into a static table, so it stays
// valid while the program runs.
const SettingDef* findKeptSetting(std::string_view key) {
  for (const SettingDef& d : keptSettings())
    if (key == d.key) return &d;
  return nullptr;
}

// For example "audio.music_volume" is stored as "settings.audio.music_volume". Changing the prefix
// would leave values already saved unread.
std::string savedSettingKey(std::string_view key) { return "settings." + std::string(key); }

void applySavedSettings(Settings& settings, const Settings& commandLine) {
  for (const SettingDef& d : keptSettings()) {
    std::string saved = savedSettingKey(d.key);
    // Only text entries count, the kind changeSetting writes. A key given on the command line
    // keeps that value over the saved one.
    if (Prefs::kindOf(saved) != PrefKind::Text || commandLine.has(d.key)) continue;
    settings.set(d.key, Prefs::getString(saved), "preference store " + saved);
  }
}

void applySettingsToGame(World& world) {
  const Settings& s = Settings::global();
  if (Audio* audio = world.service<Audio>()) audio->applySettings(s);
  if (auto* hero = world.findComponent<hero::BasicBehaviour>(true)) {
    // The current value is the fallback, so an unset key changes nothing; the static copy is then
    // kept equal to the instance.
    hero->touch = s.getBool("controls.touch", hero->touch);
    hero::BasicBehaviour::Touch_controlls = hero->touch;
  }
  if (auto* cam = world.findComponent<hero::ThirdPersonOrbitCam>(true)) cam->applySettings(s);
  if (Renderer* renderer = world.service<Renderer>()) renderer->applySettings(s);
}

namespace {
// The value in force: the settings' own, or for an unset graphics preset the one the
// renderer chose for this device.
std::string valueInForce(World& world, const SettingDef& def) {
  const Settings& s = Settings::global();
  if (s.has(def.key)) return s.getString(def.key);
  if (std::string_view(def.key) == "graphics.quality")
    if (const Renderer* renderer = world.service<Renderer>()) return renderer->quality().preset;
  return def.shownWhenUnset;
}
}  // namespace

void changeSetting(World& world, std::string_view key, const std::string& value) {
  // Must come before applySettingsToGame, which takes no value but reads the global settings
  // again.
  Settings::global().set(std::string(key), value, "settings screen");
  Prefs::setString(savedSettingKey(key), value);
  logLine("setting ", key, " = ", value);
  applySettingsToGame(world);
}

// ---- SettingRow ----

void SettingRow::describe(TypeBuilder<SettingRow>& t) {
  t.field("key", &SettingRow::key)
      .field("value", &SettingRow::value)
      .op("Lower", &SettingRow::Lower)
      .op("Raise", &SettingRow::Raise);
}

void SettingRow::onEnable() { refresh(); }
void SettingRow::Lower() { step(-1); }
void SettingRow::Raise() { step(+1); }

std::string SettingRow::shown(const SettingDef& def, const std::string& value) {
  char buf[32];
  switch (def.kind) {
    case Kind::Fraction:
      // Rounded, not cut off: a hand-written 0.256 reads "26%".
      std::snprintf(buf, sizeof buf, "%d%%", int(std::lround(std::strtof(value.c_str(), nullptr) * 100)));
      return buf;
    case Kind::Number:
      std::snprintf(buf, sizeof buf, "%.2fx", double(std::strtof(value.c_str(), nullptr)));
      return buf;
    case Kind::Toggle:
    case Kind::Choice:
      // "true" reads "On" for controls.invert_look but "Touch" for controls.touch. A value missing
      // from the list is shown as it is written.
      for (size_t i = 0; i < def.choices.size(); ++i)
        if (def.choices[i] == value) return def.labels[i];
      return value;
  }
  return value;
}

void SettingRow::refresh() {
  const SettingDef* def = findKeptSetting(key);
  ui::Text* label = value.get();
  // A row with an unknown key keeps the text it already has; the log line comes only when one of
  // its buttons is pressed.
  if (!def || !label) return;
  label->setText(shown(*def, valueInForce(world(), *def)));
}

void SettingRow::step(int direction) {
  const SettingDef* def = findKeptSetting(key);
  if (!def) {
    logLine("SettingRow on '", object().path(), "': '", key, "' is not a setting the screen keeps");
    return;
  }
  if (auto* screen = world().findComponent<SettingsScreen>()) frontend::playButtonSound(*screen, screen->buttonSound);
  std::string now = valueInForce(world(), *def);
  std::string next;
  if (def->kind == Kind::Fraction || def->kind == Kind::Number) {
    float v = Settings::global().getFloat(key, std::strtof(def->shownWhenUnset, nullptr));
    // Snap to the step grid, so a hand-written 0.73 moves to 0.8 or 0.7.
    float steps = std::round((v - def->min) / def->step) + float(direction);
    // Sensitivity 1 with minimum 0.25 and step 0.25 is step 3; Raise makes it 4, which gives 1.25.
    // At the maximum of 2 a further Raise computes 2.25 and is clamped back to 2.
    v = std::clamp(def->min + steps * def->step, def->min, def->max);
    char buf[32];
    // Rounding to hundredths and %g keep float noise out of the stored text: three steps of 0.1
    // are saved as "0.3".
    std::snprintf(buf, sizeof buf, "%g", double(std::round(v * 100) / 100));
    next = buf;
  } else {
    auto it = std::find(def->choices.begin(), def->choices.end(), now);
    int n = int(def->choices.size());
    // A value not in the list counts as the first choice, so the buttons still lead back to a
    // listed one.
    int i = it == def->choices.end() ? 0 : int(it - def->choices.begin());
    // Wraps at both ends; adding n keeps the left side of % from going negative. Lower on "low"
    // gives (0 + 3 - 1) % 3 = 2, "high". With two choices both buttons flip the value.
    next = def->choices[size_t((i + n + direction) % n)];
  }
  changeSetting(world(), key, next);
  refresh();
}

// ---- SettingsScreen ----

void SettingsScreen::describe(TypeBuilder<SettingsScreen>& t) {
  t.field("panel", &SettingsScreen::panel)
      .field("consentNote", &SettingsScreen::consentNote)
      .field("buttonSound", &SettingsScreen::buttonSound)
      .op("Open", &SettingsScreen::Open)
      .op("Close", &SettingsScreen::Close)
      .op("WithdrawConsent", &SettingsScreen::WithdrawConsent);
}

// The panel starts hidden however the scene was saved.
void SettingsScreen::onCreate() { frontend::setActive(panel, false); }

void SettingsScreen::Open() {
  frontend::playButtonSound(*this, buttonSound);
  // Clears the withdrawal message left from an earlier visit.
  if (ui::Text* note = consentNote.get()) note->setText("");
  frontend::setActive(panel, true);
}

// Nothing is saved here, because each press of a row's button has already stored and applied its
// value.
void SettingsScreen::Close() {
  frontend::playButtonSound(*this, buttonSound);
  frontend::setActive(panel, false);
}

void SettingsScreen::WithdrawConsent() {
  frontend::playButtonSound(*this, buttonSound);
  Prefs::setInt("PolicyAgreed", 0);
  logLine("consent withdrawn");
  if (ui::Text* note = consentNote.get()) note->setText("Withdrawn: the consent screen shows on the next start.");
}

}  // namespace game
