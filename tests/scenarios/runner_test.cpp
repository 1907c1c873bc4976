// The scenario language on a small fixture: a passing script and failing ones that
// must name the right line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "app/scenario.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

// Runs scenario scripts against a throwaway data folder and compares the outcome, including the
// exact error text, with what is expected. SetUp() registers the component types, writes a build
// order with two tiny scenes and creates a world on them; run() then feeds a script to a new
// runner on that world. Counter and Label give the scripts fields to read and operations to call.
// Tests that loop over script cases call SetUp() again for each one, because a script leaves its
// changes in the world.
class Counter : public Component {
  IH_COMPONENT(Counter)
 public:
  int count = 0;
  float rate = 0.5f;
  std::string title = "hello";
  Ref<GameObject> panel;
  // Static, so it is shared by all Counters and outlives a World; a new SetUp() does not reset it.
  static int level;
  void Bump() { ++count; }
  void Say(const std::string& s) { logLine("said ", s); }
  // Due after one second of game time, which lets a script check the count before and after the
  // wait.
  void Later() { invoke("Bump", 1.0f); }
  // Stops game time while frames go on, so only waits in real time or in frames can still finish.
  void Freeze() { world().time().setTimeScale(0); }
};
int Counter::level = 0;
// The strings are the names that scripts and scene text use; renaming one breaks the scripts below
// even if the member keeps its name.
void Counter::describe(TypeBuilder<Counter>& t) {
  t.field("count", &Counter::count)
      .field("rate", &Counter::rate)
      .field("title", &Counter::title)
      .field("panel", &Counter::panel)
      .field("level", &Counter::level)
      .op("Bump", &Counter::Bump)
      .op("Say", &Counter::Say)
      .op("Later", &Counter::Later)
      .op("Freeze", &Counter::Freeze);
}

class Label : public Component {
  IH_COMPONENT(Label)
 public:
  std::string text = "Ready";
};
void Label::describe(TypeBuilder<Label>& t) { t.field("text", &Label::text); }

class RunnerTest : public testing::Test {
 protected:
  // Also called from inside tests to get a fresh world, so it must stay repeatable: the files are
  // overwritten in the same folder and the old world is replaced.
  void SetUp() override {
    TypeRegistry::global().add<Counter>();
    TypeRegistry::global().add<Label>();
    std::filesystem::create_directories(dir.path() / "scenes");
    // Start is listed first, which makes it the scene the scripts begin in.
    std::ofstream(dir.path() / "build_order.txt") << "Start\nOther\n";
    std::ofstream(dir.path() / "scenes/Start.scene") << R"(
object "Game"
  component Counter
    panel = @Game/Panel
  end
  object "Panel" active=false
    component Label
    end
  end
end
)";
    std::ofstream(dir.path() / "scenes/Other.scene") << "object \"Empty\"\nend\n";
    // Created after the types are registered and the files are written, since loading Start needs
    // both.
    world = std::make_unique<World>(WorldConfig{dir.str(), 1});
    Prefs::open((dir.path() / "data").string());
  }
  void TearDown() override { Prefs::close(); }
  // The name test.scenario is what the expected errors begin with.
  bool run(const std::string& script, std::string& error) {
    app::ScenarioRunner runner(*world, 1.f / 60, {});
    return runner.runText(script, "test.scenario", error);
  }
  // Declared before the world so that the world is destroyed first, while its data folder object
  // still exists.
  testing_support::TempDir dir;
  std::unique_ptr<World> world;
};

TEST_F(RunnerTest, APassingScriptRunsEveryCommand) {
  std::string error;
  // The direct Bump makes the count 1, and the delayed one makes it 2 once both half-second waits
  // have passed. A matched expect log consumes the line, so the no-log check for the same text
  // passes. After Freeze, "wait 3" still ends because a bare number counts frames.
  bool ok = run(R"(# starts in the first scene of the build order
expect scene Start
expect Counter.count 0
call Counter.Bump
call Counter.Later
wait 0.5s
expect Counter.count 1
wait 0.5s
expect Counter.count 2
set Counter.rate 0.25
expect Counter.rate 0.25
set Counter.level 7
expect Counter.level 7
expect Counter.panel Panel
expect-active Counter.panel false
expect-text Counter.panel "Ready"
expect-active "Game/Panel" false
expect-text "Game/Panel" "Ready"
call Counter.Say "hi there"
expect log "said hi there"
expect no-log "said hi there"
pref set Tank1 3
pref expect Tank1 3
pref set GameId "abc"
pref expect GameId "abc"
call Counter.Freeze
expect timescale 0
wait-real 0.5s
wait 3
load Other
expect scene Other
)",
                error);
  EXPECT_TRUE(ok) << error;
}

TEST_F(RunnerTest, FailuresNameTheLineTheCommandAndWhatWasSeen) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"call Counter.Bump\nexpect Counter.count 5\n", "test.scenario:2: expect Counter.count 5: saw 1"},
      {"\n\nexpect-active Counter.panel true\n", "test.scenario:3: expect-active Counter.panel true: 'Game/Panel' is not active"},
      {"frobnicate\n", "test.scenario:1: frobnicate: unknown command 'frobnicate'"},
      {"call Nobody.Bump\n", "test.scenario:1: call Nobody.Bump: unknown component type 'Nobody'"},
      {"call Counter.Bump 3\n", "test.scenario:1: call Counter.Bump 3: 'Bump' takes no argument"},
      {"load Nowhere\n", "test.scenario:1: load Nowhere: scene 'Nowhere' is not in the build order"},
      {"call Counter.Freeze\nwait 1s\n",
       "test.scenario:2: wait 1s: game time stood still (time scale 0.000000); use wait-real for waits at time scale 0"},
      {"expect log \"never\"\n", "test.scenario:1: expect log \"never\": no such line since the last expect log"},
      {"expect-text Counter.panel \"Go\"\n", "test.scenario:1: expect-text Counter.panel \"Go\": 'Game/Panel' shows \"Ready\""},
      {"pref expect Missing 1\n", "test.scenario:1: pref expect Missing 1: saw 0 (key missing)"},
      {"set Counter.count many\n", "test.scenario:1: set Counter.count many: count expects int, got 'many'"},
      {"click Counter.panel\n", "test.scenario:1: click Counter.panel: this build has no screen UI to click through"},
      {"expect-active \"Game/Nope\" true\n", "test.scenario:1: expect-active \"Game/Nope\" true: no object 'Game/Nope' in scene 'Start'"},
      {"expect-active Counter.panel[0] true\n", "test.scenario:1: expect-active Counter.panel[0] true: Counter.panel is not an array"},
  };
  for (auto& c : cases) {
    // Without a new world, the count left by Bump or the time scale left by Freeze would leak into
    // the next case.
    SetUp();
    std::string error;
    EXPECT_FALSE(run(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(RunnerTest, NumbersAreFiniteAndInRange) {
  // Ends with an opening quote; the cases append the rejected text and the closing quote.
  const std::string wait = "expected a whole number of frames (up to 1000000) or seconds like 2.5s (up to 3600), got '";
  struct Case {
    // The cases cover values just over a limit (1000001 frames), far over it, and not finite:
    // "nans" reads as nan with the seconds suffix. 1e39 is a valid double but exceeds the largest
    // float, about 3.4e38. The escape character must appear in the error as visible text.
    std::string script, error;
  } cases[] = {
      {"wait 1e10\n", "test.scenario:1: wait 1e10: " + wait + "1e10'"},
      {"wait 1000001\n", "test.scenario:1: wait 1000001: " + wait + "1000001'"},
      {"wait-real 1e9s\n", "test.scenario:1: wait-real 1e9s: " + wait + "1e9s'"},
      {"wait nans\n", "test.scenario:1: wait nans: " + wait + "nans'"},
      {"wait infs\n", "test.scenario:1: wait infs: " + wait + "infs'"},
      {"wait 3000000000s\n", "test.scenario:1: wait 3000000000s: " + wait + "3000000000s'"},
      {"set Counter.rate nan\n", "test.scenario:1: set Counter.rate nan: rate expects float, got 'nan'"},
      {"set Counter.rate 1e39\n", "test.scenario:1: set Counter.rate 1e39: rate expects float, got '1e39'"},
      {"wait 2\x1b[2J\n", "test.scenario:1: wait 2\\x1b[2J: " + wait + "2\\x1b[2J'"},
  };
  for (auto& c : cases) {
    SetUp();
    std::string error;
    EXPECT_FALSE(run(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  // The largest wait allowed still runs, and to the frame.
  SetUp();
  std::string error;
  // One-second frames reach the 3600 s limit in about 3600 steps instead of 216000 at 1/60.
  app::ScenarioRunner runner(*world, 1.f, {});
  EXPECT_TRUE(runner.runText("wait 3600s\n", "test.scenario", error)) << error;
  EXPECT_NEAR(world->time().time(), 3600, 1.5);
}

TEST_F(RunnerTest, OnlyRegularTextFilesUnderTheCapAreRun) {
  auto folder = dir.path() / "a-folder";
  std::filesystem::create_directories(folder);
  auto fifo = dir.path() / "a-fifo";
  // Opening a pipe for reading can block until a writer appears, so the runner has to refuse it by
  // its file type.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto binary = dir.path() / "binary";
  // The length of 14 keeps the bytes after the first NUL. Seven bytes of "wait 1\n", then 0x7f, E,
  // L and F fill offsets 0 to 10, which puts the NUL at 11. The literal is split because E would
  // otherwise be read as another hex digit.
  std::ofstream(binary, std::ios::binary) << std::string("wait 1\n\x7f" "ELF\0\0\x01", 14);
  auto huge = dir.path() / "huge.scenario";
  std::ofstream(huge).close();
  // Extends the empty file to one byte over the limit without writing the content. The expected
  // message spells the limit out, so changing the constant means changing that text too.
  std::filesystem::resize_file(huge, app::ScenarioRunner::kFileLimit + 1);
  const struct {
    std::string path, error;
  } cases[] = {
      {folder.string(), folder.string() + ": cannot read the scenario (not a regular file)"},
      {"/dev/zero", "/dev/zero: cannot read the scenario (not a regular file)"},
      {fifo.string(), fifo.string() + ": cannot read the scenario (not a regular file)"},
      {binary.string(), binary.string() + ": not a text file (a NUL byte at offset 11)"},
      {huge.string(), huge.string() + ": cannot read the scenario (larger than 4194304 bytes)"},
      {(dir.path() / "missing").string(), (dir.path() / "missing").string() + ": cannot read the scenario (no such file)"},
  };
  // One world serves all the cases, since the files are refused before a command runs.
  for (auto& c : cases) {
    app::ScenarioRunner runner(*world, 1.f / 60, {});
    std::string error;
    EXPECT_FALSE(runner.runFile(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
