// The scenario language on a small fixture: a passing script and failing ones that
// must name the right line.
#include <gtest/gtest.h>

#include <fstream>

#include "app/scenario.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

class Counter : public Component {
  IH_COMPONENT(Counter)
 public:
  int count = 0;
  float rate = 0.5f;
  std::string title = "hello";
  Ref<GameObject> panel;
  static int level;
  void Bump() { ++count; }
  void Say(const std::string& s) { logLine("said ", s); }
  void Later() { invoke("Bump", 1.0f); }
  void Freeze() { world().time().setTimeScale(0); }
};
int Counter::level = 0;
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
  void SetUp() override {
    TypeRegistry::global().add<Counter>();
    TypeRegistry::global().add<Label>();
    std::filesystem::create_directories(dir.path() / "scenes");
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
    world = std::make_unique<World>(WorldConfig{dir.str(), 1});
    Prefs::open((dir.path() / "data").string());
  }
  void TearDown() override { Prefs::close(); }
  bool run(const std::string& script, std::string& error) {
    app::ScenarioRunner runner(*world, 1.f / 60, {});
    return runner.runText(script, "test.scenario", error);
  }
  testing_support::TempDir dir;
  std::unique_ptr<World> world;
};

TEST_F(RunnerTest, APassingScriptRunsEveryCommand) {
  std::string error;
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
    SetUp();
    std::string error;
    EXPECT_FALSE(run(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
