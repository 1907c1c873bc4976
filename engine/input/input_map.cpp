// Reading content/input.txt into the input map. The format is documented at the top of
// that file.
#include <SDL.h>

#include <cstdlib>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/module_support.h"
#include "engine/input/input.h"

namespace engine {
namespace {

// The whole string must be a number: "1.5x" fails because parsing stops at the x, and an empty
// string fails too. out is overwritten even on failure.
bool number(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

}  // namespace

bool Input::loadMap(const std::string& path) {
  std::string text;
  if (!readTextFile(path, text)) {
    logLine("Input: cannot read ", path, "; no axes or buttons are defined");
    // Axes and buttons from an earlier load go too, so a failed reload leaves an empty map rather
    // than the old one.
    axes_.clear();
    buttons_.clear();
    return false;
  }
  return loadMapText(text, path);
}

// Builds the new map in local lists and installs it only at the end. Lines that parse are kept
// even when others fail, so false means something was skipped, not that nothing was loaded.
bool Input::loadMapText(std::string_view text, const std::string& file) {
  std::vector<AxisDef> axes;
  std::vector<ButtonDef> buttons;
  bool clean = true;
  int lineNo = 0;
  std::string line;
  std::vector<std::string> tok;
  std::istringstream in{std::string(text)};

  // Logs and marks the load as not clean, but does not leave the line; each caller must skip the
  // rest itself.
  auto fail = [&](const std::string& what) {
    logLine(file, ":", lineNo, ": ", what);
    clean = false;
  };
  // The pointer is good only until the next axis is added, so it is used within a single line of
  // the map.
  auto axisNamed = [&](const std::string& name) -> AxisDef* {
    for (AxisDef& a : axes)
      if (a.name == name) return &a;
    return nullptr;
  };
  // A key by its SDL name ("Left", "Space", "Left Shift"), mouse:left|middle|right|x1|x2,
  // or pad:BUTTON with SDL's controller button names (a, b, x, y, start, dpleft, ...).
  auto source = [&](const std::string& word, const std::string& owner, ButtonSource& out) {
    if (word.rfind("mouse:", 0) == 0) {
      static const char* names[] = {"left", "middle", "right", "x1", "x2"};
      for (int i = 0; i < 5; ++i)
        if (word.substr(6) == names[i]) {
          // SDL numbers these buttons in the order of names, starting with left at 1: "right" is i
          // = 2 and becomes 3.
          out = {Source::Mouse, SDL_BUTTON_LEFT + i};
          return true;
        }
      fail("\"" + owner + "\": unknown mouse button \"" + word + "\"");
      return false;
    }
    if (word.rfind("pad:", 0) == 0) {
      const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(word.substr(4).c_str());
      if (b == SDL_CONTROLLER_BUTTON_INVALID) {
        fail("\"" + owner + "\": unknown controller button \"" + word + "\"");
        return false;
      }
      out = {Source::Pad, int(b)};
      return true;
    }
    const SDL_Scancode sc = SDL_GetScancodeFromName(word.c_str());
    if (sc == SDL_SCANCODE_UNKNOWN) {
      fail("\"" + owner + "\": unknown key \"" + word + "\"");
      return false;
    }
    out = {Source::Key, int(sc)};
    return true;
  };

  while (std::getline(in, line)) {
    ++lineNo;
    if (!splitWords(line, tok)) {
      fail("unclosed quote");
      continue;
    }
    if (tok.empty()) continue;
    const std::string& kind = tok[0];
    if (tok.size() < 2) {
      fail("\"" + kind + "\" needs a name");
      continue;
    }
    const std::string& name = tok[1];

    if (kind == "axis") {
      // The first declaration stands; the second is dropped with its options.
      if (axisNamed(name)) {
        fail("axis \"" + name + "\" is declared twice");
        continue;
      }
      AxisDef a;
      a.name = name;
      bool ok = true;
      // Options come as name and value pairs after the axis name, and the first bad one ends the
      // loop.
      for (size_t i = 2; ok && i < tok.size(); i += 2) {
        const std::string& option = tok[i];
        if (i + 1 >= tok.size()) {
          fail("axis \"" + name + "\": \"" + option + "\" needs a value");
          ok = false;
          break;
        }
        const std::string& value = tok[i + 1];
        float v = 0;
        if (option == "snap") {
          if (value != "yes" && value != "no") {
            fail("axis \"" + name + "\": snap is yes or no, not \"" + value + "\"");
            ok = false;
          }
          a.snap = value == "yes";
        } else if (option == "sensitivity" || option == "gravity" || option == "dead") {
          // dead must stay below 1 because beginFrame divides by 1 - dead.
          if (!number(value, v) || v < 0 || (option == "dead" && v >= 1)) {
            fail("axis \"" + name + "\": bad " + option + " \"" + value + "\"");
            ok = false;
          } else {
            (option == "sensitivity" ? a.sensitivity : option == "gravity" ? a.gravity : a.dead) = v;
          }
        } else {
          fail("axis \"" + name + "\": unknown option \"" + option + "\"");
          ok = false;
        }
      }
      // One bad option drops the whole axis, so later keys, stick or mouse lines for it are
      // reported as well.
      if (ok) axes.push_back(std::move(a));
    } else if (kind == "keys" || kind == "stick" || kind == "mouse") {
      // Sources attach to an axis already read, so its axis line has to come first.
      AxisDef* a = axisNamed(name);
      if (!a) {
        fail(kind + " for \"" + name + "\": no axis of that name is declared above");
        continue;
      }
      if (kind == "keys") {
        KeyPair pair;
        // The second key is looked up only if the first was found, so a line logs at most one
        // error and a half-filled pair is never stored.
        if (tok.size() != 4) fail("keys \"" + name + "\": give a negative and a positive key");
        else if (source(tok[2], name, pair.negative) && source(tok[3], name, pair.positive)) a->keys.push_back(pair);
      } else if (kind == "stick") {
        float scale = 1;
        // Looked up before the word count is tested, hence the size guard; a line that is too
        // short gets the count message, not the unknown axis one.
        const SDL_GameControllerAxis axis =
            tok.size() >= 3 ? SDL_GameControllerGetAxisFromString(tok[2].c_str()) : SDL_CONTROLLER_AXIS_INVALID;
        if (tok.size() < 3 || tok.size() > 4) fail("stick \"" + name + "\": give a stick axis and an optional scale");
        else if (axis == SDL_CONTROLLER_AXIS_INVALID) fail("stick \"" + name + "\": unknown stick axis \"" + tok[2] + "\"");
        else if (tok.size() == 4 && !number(tok[3], scale)) fail("stick \"" + name + "\": bad scale \"" + tok[3] + "\"");
        else a->sticks.push_back({int(axis), scale});
      } else {
        // Any other word falls back to X for now; the checks below reject it before the source is
        // stored.
        const MouseAxis axis = tok.size() >= 3 && tok[2] == "y" ? MouseAxis::Y : tok.size() >= 3 && tok[2] == "wheel" ? MouseAxis::Wheel : MouseAxis::X;
        MouseSource m{axis, 0};
        bool ok = true;
        // Words from index 4 on follow the scale and may come in either order: in mouse "Look" x
        // 0.1 rate held, tok[3] is 0.1 and both flags are set.
        for (size_t i = 4; ok && i < tok.size(); ++i) {
          if (tok[i] == "rate") m.rate = true;
          else if (tok[i] == "held") m.held = true;
          else ok = false, fail("mouse \"" + name + "\": unknown option \"" + tok[i] + "\" (rate or held)");
        }
        if (!ok) continue;
        if (tok.size() < 4) fail("mouse \"" + name + "\": give x, y or wheel and a scale");
        else if (tok[2] != "x" && tok[2] != "y" && tok[2] != "wheel") fail("mouse \"" + name + "\": unknown mouse axis \"" + tok[2] + "\"");
        else if (!number(tok[3], m.scale)) fail("mouse \"" + name + "\": bad scale \"" + tok[3] + "\"");
        else a->mice.push_back(m);
      }
    } else if (kind == "button") {
      // Unlike an axis, a button may appear on several lines; each adds its sources to the same
      // entry.
      ButtonDef* b = nullptr;
      for (ButtonDef& existing : buttons)
        if (existing.name == name) b = &existing;
      if (!b) {
        buttons.push_back({name});
        b = &buttons.back();
      }
      // The button is still defined without sources, so its name is known and it reads as not
      // pressed without a warning.
      if (tok.size() < 3) fail("button \"" + name + "\": give at least one key or button");
      for (size_t i = 2; i < tok.size(); ++i) {
        ButtonSource s;
        // A bad source is skipped on its own; the others on the line still count.
        if (source(tok[i], name, s)) b->sources.push_back(s);
      }
    } else {
      fail("unknown entry \"" + kind + "\" (axis, keys, stick, mouse or button)");
    }
  }
  // Replacing the lists also resets eased axis values and held flags; virtual controls are not
  // touched.
  axes_ = std::move(axes);
  buttons_ = std::move(buttons);
  return clean;
}

}  // namespace engine
