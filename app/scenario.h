#pragma once
// Scenario scripts: a plain-text list of commands that drives a headless run, one
// command a line, `#` for comments. A failed expectation or a bad line stops the run
// with the file's line number, the command and what was seen.
//
//   load SCENE [level=N]          switch scene (level= sets GlobalScripts.CurrLevelIndex
//                                 first); returns once the scene ran its first frame
//   call TYPE.OPERATION [ARG]     call an operation by name (int, float, bool or "text")
//   set TYPE.FIELD VALUE          write a field
//   expect TYPE.FIELD VALUE       compare a field (floats within 1e-4; objects by name)
//   expect-active TYPE.FIELD BOOL the object a field refers to is (not) active
//   expect-text TYPE.FIELD "TEXT" the label a field refers to shows TEXT
//   click TYPE.FIELD              click the button a field refers to, through the UI
//   axis NAME VALUE               hold a virtual axis until changed
//   button NAME down|up           press or release a virtual button
//   wait N | wait Ns              N frames, or N seconds of game time (at most a million
//                                 frames or 3600 s)
//   wait-real Ns                  N seconds of unscaled time (at most 3600 s)
//   pref set KEY VALUE            preference store (int, or "text")
//   pref expect KEY VALUE
//   expect scene NAME
//   expect timescale VALUE
//   expect log "LINE"             the line appeared since the last `expect log`
//   expect no-log "LINE"          it did not
//   screenshot FILE.png           (a relative path is from the working directory)
//
// TYPE is a component type: the first component of it in the active scene or among
// the persistent objects (an active one if there is one). TYPE.FIELD also reaches a
// type's static fields. Where a command takes an object (expect-active, expect-text,
// click), TYPE.FIELD[i] names an element of an array field and "Path/To/Object" names
// an object by its path from the scene's roots, inactive ones included.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace app {

// What the scenario needs from modules that live above the core.
struct ScenarioHooks {
  std::function<bool(engine::World&, engine::GameObject&, std::string& why)> click;
  std::function<void(engine::World&, const std::string& axis, float value)> axis;
  std::function<void(engine::World&, const std::string& button, bool down)> button;
  std::function<bool(engine::World&, const std::string& path, std::string& why)> screenshot;
};

class ScenarioRunner {
 public:
  ScenarioRunner(engine::World& world, float frameTime, ScenarioHooks hooks);
  // Runs the file; on failure `error` holds "FILE:LINE: COMMAND: what was seen". Only a
  // regular text file up to kFileLimit bytes is run.
  static constexpr size_t kFileLimit = size_t(4) << 20;
  bool runFile(const std::string& path, std::string& error);
  bool runText(const std::string& text, const std::string& name, std::string& error);
  // One line for a passing run.
  const std::string& summary() const { return summary_; }

 private:
  bool command(const std::vector<std::string>& words, std::string& why);
  void step(int frames);
  bool waitUntil(const std::function<bool()>& done, int maxFrames);
  bool objectArgument(const std::string& arg, engine::GameObject*& out, std::string& why);

  engine::World& world_;
  float frameTime_;
  ScenarioHooks hooks_;
  size_t logCursor_ = 0;
  std::string summary_;
};

// Splits a line into words; quoted text stays one word (quotes kept so callers can
// tell "text" from a bare word). A `#` outside quotes starts a comment.
std::vector<std::string> splitScenarioLine(const std::string& line, bool& ok);

// The object at "Root/Child/..." from the scene's (or the persistent) roots, inactive
// ones included; nullptr if there is none.
engine::GameObject* findObjectByPath(engine::World& world, const std::string& path);

}  // namespace app
