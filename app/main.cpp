// ironhold: the game. In a window by default; `--headless` runs the same game offscreen
// on a virtual clock, `--scenario FILE` drives such a run from a script.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/autoplay.h"
#include "app/modules.h"
#include "app/scenario.h"
#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/core/world.h"
#include "engine/platform/open_page.h"
#include "engine/platform/window.h"
#include "engine/platform/prefs.h"
#include "game/shell/settings_screen.h"

namespace {

// The values here are what a run without arguments gets; parse overwrites those named on the
// command line.
struct Options {
  bool headless = false;
  std::string scenario;
  std::string events;
  std::string dataDir;
  std::string contentDir = IRONHOLD_SOURCE_CONTENT;
  std::string scene;
  uint64_t seed = 1;
  float frameTime = 1.f / 60;
  long frames = -1;  // headless: how many frames to run (-1: until the game quits)
  bool autoplay = false;
  int level = 0;  // --level N: the one mission autoplay plays
  bool lose = false;
  bool verbose = false;
  std::string shots;
  int retries = 2;
  int until = 0;
  bool watch = false;  // autoplay in a window
};

// Goes to standard output for --help. The text is separate from parse, so a new option has to be
// added in both.
void usage() {
  std::puts(
      "ironhold [options]\n"
      "  --headless            run offscreen on a virtual clock (no window, no sleeping)\n"
      "  --scenario FILE       run a scenario script headless; exit 0 when it passes\n"
      "  --autoplay            a bot plays missions 1 to 15 (headless); exit 0 when it won them all\n"
      "  --level N             autoplay: play mission N (1 to 15) only\n"
      "  --lose                autoplay: play to lose (exit 0 when the missions were lost)\n"
      "  --verbose             autoplay: say where the bot heads\n"
      "  --shots DIR           autoplay: pictures of each mission at its start and in its first fight\n"
      "  --watch               autoplay in a window (to watch it, and to count draw calls with --stats)\n"
      "  --until N             autoplay, whole game: end after winning mission N\n"
      "  --retries N           autoplay, whole game: tries again after a loss up to N times a mission (default 2)\n"
      "  --events FILE         write the event log (JSON lines)\n"
      "  --seed N              random seed (default 1)\n"
      "  --frame-time S        virtual frame time in seconds (default 1/60)\n"
      "  --frames N            stop after N frames\n"
      "  --scene NAME          start in this scene instead of the first of the build order\n"
      "  --data-dir DIR        where progress and user settings live\n"
      "  --content DIR         where the content files are\n"
      "  --set KEY=VALUE       override a setting\n"
      "  --stats               frame statistics: a panel in the window, \"frame-stats\" records in the event log");
}

// A number option must be a number, whole and in range: anything else ends the run with
// one line and exit code 2 rather than running for ever or with a silent zero.
[[noreturn]] void badNumber(const std::string& option, const char* text, const char* expected) {
  // Code 2 marks a start that was refused, such as a bad command line; a run that started and
  // failed ends with 1, so a script can tell the two apart.
  std::fprintf(stderr, "ironhold: %s expects %s, got '%s'\n", option.c_str(), expected, text);
  std::exit(2);
}
// The whole text must be consumed, so "12x" is refused as well as an empty string. from_chars
// reports a value too large for T as an error instead of wrapping it, and takes no minus sign for
// an unsigned type, so "-1" is no valid seed.
template <class T>
T wholeNumber(const std::string& option, const char* text, T lo, T hi, const char* expected) {
  T v{};
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc() || r.ptr != end || v < lo || v > hi) badNumber(option, text, expected);
  return v;
}
float seconds(const std::string& option, const char* text) {
  float v = 0;
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, v);
  // Written as a negated range so that "nan", which from_chars accepts, is refused too: every
  // comparison with it is false. Zero is refused because frame counts are worked out by dividing
  // by this value, and virtual time would stand still.
  if (r.ec != std::errc() || r.ptr != end || !(v > 0 && v <= 1)) badNumber(option, text, "seconds in (0, 1]");
  return v;
}

// Fills the options from left to right, so a repeated option keeps its last value. An unknown
// option returns false, while a missing or bad value ends the process here. --set and --stats
// bypass the options and go straight into the global settings, which main has to save before it
// loads the files.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ironhold: %s needs %s\n", a.c_str(), what);
        std::exit(2);
      }
      // Moving i on consumes the value, so the loop doesn't read it as an option. Whatever follows
      // is taken, even with leading dashes: "--scene --stats" names a scene "--stats".
      return argv[++i];
    };
    if (a == "--headless") o.headless = true;
    else if (a == "--scenario") { o.scenario = next("a file"); o.headless = true; }
    else if (a == "--autoplay") { o.autoplay = true; o.headless = true; }
    else if (a == "--level") o.level = wholeNumber<int>(a, next("a number"), 1, 15, "a mission number from 1 to 15");
    else if (a == "--lose") o.lose = true;
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--shots") o.shots = next("a folder");
    else if (a == "--watch") o.watch = true;
    else if (a == "--until") o.until = wholeNumber<int>(a, next("a number"), 1, 15, "a mission number from 1 to 15");
    else if (a == "--retries") o.retries = wholeNumber<int>(a, next("a number"), 0, 100, "a whole number from 0 to 100");
    else if (a == "--events") o.events = next("a file");
    else if (a == "--seed")
      o.seed = wholeNumber<uint64_t>(a, next("a number"), 0, UINT64_MAX, "a whole number from 0 to 18446744073709551615");
    else if (a == "--frame-time") o.frameTime = seconds(a, next("seconds"));
    else if (a == "--frames") o.frames = wholeNumber<long>(a, next("a number"), 0, LONG_MAX, "a whole number of frames, 0 or more");
    else if (a == "--scene") o.scene = next("a scene name");
    else if (a == "--data-dir") o.dataDir = next("a folder");
    else if (a == "--content") o.contentDir = next("a folder");
    else if (a == "--set") engine::Settings::global().setFromArgument(next("KEY=VALUE"));
    else if (a == "--stats") engine::Settings::global().set("debug.stats", "true", "command line");
    else if (a == "--help" || a == "-h") { usage(); std::exit(0); }
    else {
      std::fprintf(stderr, "ironhold: unknown option '%s' (see --help)\n", a.c_str());
      return false;
    }
  }
  return true;
}

// A variable that is set but empty counts as unset, which avoids a path at the root of the disk.
// With only HOME=/home/player the result is /home/player/.local/share/ironhold; with neither
// variable it is a folder relative to the working directory.
std::string defaultDataDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/ironhold";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/ironhold";
  return "ironhold-data";
}

}  // namespace

// Set-up runs in a fixed order: options, settings, event log, preferences, types, world, modules.
// Then exactly one mode runs: autoplay, a scenario, plain headless, pictures without a display, or
// the window loop. The exit code is 2 when the options or the event log are refused, 1 when a run
// fails and 0 otherwise.
int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) return 2;
  // Decided after parsing, because --autoplay switches headless on and the two options may come in
  // either order. Without --autoplay, --watch changes nothing.
  if (opt.autoplay && opt.watch) opt.headless = false;
  if (opt.dataDir.empty()) opt.dataDir = defaultDataDir();
  std::error_code ec;
  // This overload reports through ec instead of throwing, so a folder that cannot be made does not
  // end the program at this point.
  std::filesystem::create_directories(opt.dataDir, ec);

  auto& settings = engine::Settings::global();
  // Defaults, then the player's file, then the command line (already in `settings`).
  engine::Settings commandLine = settings;
  // parse has already written into this global object, so it is emptied and rebuilt from the
  // lowest layer up. With a width of 1280 in the content file, 1600 in the player's file and 800
  // from --set, the merge of the saved copy at the end leaves 800.
  settings = engine::Settings();
  settings.loadFile(opt.contentDir + "/settings.ini", true);
  settings.loadFile(opt.dataDir + "/settings.ini", false);
  settings.merge(commandLine);

  if (!opt.events.empty() && !engine::EventLog::global().open(opt.events)) {
    std::fprintf(stderr, "ironhold: cannot write the event log %s\n", opt.events.c_str());
    return 2;
  }
  // Copies each log line into the event log as a quoted JSON string. It is installed after the
  // event log has been opened, and taken off again before that log is closed.
  engine::Log::setListener([](std::string_view line) {
    engine::EventLog::global().record("log", "\"line\":" + engine::EventLog::quote(line));
  });
  engine::PageOpener::setHeadless(opt.headless);
  engine::Prefs::open(opt.dataDir);
  // What the player chose on the settings screen, above the files, below the command line.
  game::applySavedSettings(settings, commandLine);

  app::registerAllTypes();
  engine::WorldConfig wc{opt.contentDir, opt.seed};
  wc.deterministicLoads = opt.headless;
  // The lower bound is applied before the conversion: a negative setting turned into size_t would
  // become an enormous limit instead of a small one.
  wc.limits.maxObjects = size_t(std::max(1, settings.getInt("content.max_objects_per_load", 200000)));
  // Declared before the world and the modules so it runs after their surfaces are gone.
  struct DisplayRelease {
    // Locals are destroyed in reverse order of declaration: the modules, then the world, then this
    // object. A plain call at the end of main would run before the other two destructors.
    ~DisplayRelease() { engine::OffscreenSurface::releaseDisplay(); }
  } releaseDisplayAtEnd;
  engine::World world(wc);
  app::ModuleOptions mo;
  mo.headless = opt.headless;
  mo.dataDir = opt.dataDir;
  mo.width = settings.getInt("window.width", 1280);
  mo.height = settings.getInt("window.height", 720);
  mo.stats = settings.getBool("debug.stats", false);
  app::Modules modules(world, mo);

  int status = 0;
  // The first match wins, so --autoplay takes precedence over --scenario. Neither of these two
  // modes reads --frames; the modes after them do.
  if (opt.autoplay) {
    app::AutoplayOptions ao;
    ao.level = opt.level;
    ao.lose = opt.lose;
    ao.frameTime = opt.frameTime;
    ao.verbose = opt.verbose;
    ao.retries = opt.retries;
    ao.until = opt.until;
    ao.shotsDir = opt.shots;
    // Set only for a watched run; otherwise the callback stays empty. It captures by reference,
    // which holds because the modules and the world outlive the bot.
    if (opt.watch)
      ao.afterFrame = [&] {
        // When the event pump returns false the world is asked to quit, and nothing is presented
        // any more.
        if (!modules.pumpEvents()) world.quit();
        else modules.present();
      };
    if (!ao.shotsDir.empty()) std::filesystem::create_directories(ao.shotsDir, ec);
    app::Autoplayer bot(world, ao, modules.scenarioHooks());
    status = bot.run();
  } else if (!opt.scenario.empty()) {
    // Only loaded when named: without --scene the script starts with no scene loaded from here.
    if (!opt.scene.empty()) world.loadSceneNow(opt.scene);
    app::ScenarioRunner runner(world, opt.frameTime, modules.scenarioHooks());
    std::string error;
    if (runner.runFile(opt.scenario, error)) {
      std::printf("%s\n", runner.summary().c_str());
    } else {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = 1;
    }
  } else {
    // A scene named on the command line comes first, then the first of the build order. With
    // neither the name is empty, which the next test catches before anything is loaded.
    std::string first = !opt.scene.empty() ? opt.scene : world.buildOrder().empty() ? "" : world.buildOrder()[0];
    if (first.empty() || !world.loadSceneNow(first)) {
      std::fprintf(stderr, "ironhold: no scene to start (%s)\n",
                   first.empty() ? "content/build_order.txt is empty" : world.lastLoadError().c_str());
      status = 1;
    } else if (opt.headless) {
      long frames = opt.frames;
      // Runs without sleeping, each frame moving the clock by the same amount. A negative count
      // goes on until the world asks to quit, and --frames 0 runs none.
      for (long f = 0; (frames < 0 || f < frames) && !world.quitRequested(); ++f) world.frame(opt.frameTime);
      std::printf("ironhold: ran %llu frames, %.2f s of game time, scene '%s'\n",
                  static_cast<unsigned long long>(world.time().frameCount()), world.time().time(),
                  world.activeSceneName().c_str());
    } else if (!modules.hasWindow()) {
      // No display: an attract run offscreen that leaves pictures to look at.
      std::string shots = opt.dataDir + "/attract";
      std::filesystem::create_directories(shots, ec);
      // By default 20 seconds of game time, whatever the frame time: at 0.5 s a frame that is 40
      // frames, with a picture every 4, so ten pictures.
      long frames = opt.frames >= 0 ? opt.frames : long(20.f / opt.frameTime);
      std::printf("ironhold: no display here, so the game runs offscreen for %.0f s and writes a picture every 2 s "
                  "to %s/ (open them with an image viewer; run under a display, e.g. xvfb-run or a desktop, to play)\n",
                  double(frames) * opt.frameTime, shots.c_str());
      auto hooks = modules.scenarioHooks();
      // Never below one, as the loop divides by it.
      long every = std::max(1L, long(2.f / opt.frameTime));
      int shot = 0;
      // Counts from 1, so the first picture comes after a full interval and the last frame can
      // still give one.
      for (long f = 1; f <= frames && !world.quitRequested(); ++f) {
        world.frame(opt.frameTime);
        // The hook can be empty, and calling an empty function object would throw.
        if (f % every == 0 && hooks.screenshot) {
          char name[64];
          std::snprintf(name, sizeof name, "/attract-%02d.png", ++shot);
          std::string why;
          if (!hooks.screenshot(world, shots + name, why)) std::fprintf(stderr, "ironhold: %s\n", why.c_str());
        }
      }
      std::printf("ironhold: wrote %d pictures to %s/\n", shot, shots.c_str());
    } else {
      using clock = std::chrono::steady_clock;
      // The setting can slow the game but not speed it up: at 0.5, a real frame of 16 ms moves the
      // game by 8 ms. The lower bound keeps a zero or negative value from stopping or reversing
      // time.
      const float gameSpeed = std::clamp(settings.getFloat("debug.game_speed", 1), 0.05f, 1.f);
      auto last = clock::now();
      for (long f = 0; !world.quitRequested() && (opt.frames < 0 || f < opt.frames); ++f) {
        // A false result ends the loop without the world having been asked to quit; that is made
        // up for after the modes.
        if (!modules.pumpEvents()) break;
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        if (modules.paused()) {
          // In the background: no frame runs and no game time passes.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          // Read again after the sleep; otherwise the first frame after the pause would get the
          // sleeping time as game time.
          last = clock::now();
          continue;
        }
        world.frame(dt * gameSpeed);
        // The frame cap ([graphics] frame_cap) on top of the display's own pacing. With
        // time to spare the frame is shown before the wait; without, it is shown as the
        // next one starts, and the two overlap.
        auto due = now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / modules.frameCap()));
        // The deadline counts from the start of the frame, so the work is part of the period: with
        // a cap of 60 and 10 ms of work, about 6.7 ms are slept. A frame that is already late
        // skips both the early present and the sleep.
        if (clock::now() < due) {
          modules.present();
          std::this_thread::sleep_until(due);
        }
      }
    }
  }
  // Covers runs that ended for another reason, such as their frame count or a closed window. It
  // comes before the closing calls, while the event log and the preferences are still open.
  if (!world.quitRequested()) world.quit();
  // The world and the modules are destroyed only after main returns, so the listener has to go
  // first: lines logged by their destructors must not reach the closed event log.
  engine::Log::setListener(nullptr);
  engine::EventLog::global().close();
  engine::Prefs::close();
  return status;
}
