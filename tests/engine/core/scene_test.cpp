/*
 * Each test gets a temporary project folder holding a build order, two scenes, an included part
 * and a prefab, and a World rooted there. The tests load scenes by name, by index, from text or in
 * the background, then compare the resulting objects, field values and hook journal. Failed loads
 * are judged by the lines left in the shared Log. SetUp registers the component types and writes
 * the files before it calls loadBuildOrder().
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/test_support.h"

using namespace engine;
using coretest::Everything;
using coretest::journal;
using coretest::Recorder;

namespace {

class SceneTest : public testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTestTypes();
    journal().clear();
    std::filesystem::create_directories(dir.path() / "scenes");
    std::filesystem::create_directories(dir.path() / "prefabs");
    // The position in this list is the build index, counted from zero: First is 0 and Second is 1,
    // which the scene switching test relies on.
    write("build_order.txt", "First\nSecond\n");
    // @Hand is resolved inside the prefab, so every instance has to point at its own Hand and not
    // at one shared object.
    write("prefabs/Guard.prefab", R"(
object "Guard" tag="Enemy"
  component Everything
    count = 3
    target = @Hand
  end
  object "Hand"
    component Recorder
      label = "hand"
    end
  end
end
)");
    write("scenes/First.scene", R"(
# the first scene
object "Manager"
  component Recorder
    label = "manager"
  end
end
)");
    // Holder gives each field a value that differs from its default, so a field the loader skips
    // is noticed. The speeds list runs over two lines, the text holds escaped quotes, and "end =
    // 12" must be told apart from the word that closes a block. "Guard 1" overrides only its
    // position, its count and its hand's label; its tag and target have to come from the prefab.
    write("scenes/Second.scene", R"(
include "parts/props.scene"
object "Holder" tag="GameController"
  position 1 2 3
  rotation 0 90 0
  component Everything
    count = -4
    speed = 2.5
    flag = true
    text = "Find the \"key\""
    end = 12
    offset = 0 1.5 -3
    tint = #ff8000
    mood = Angry
    target = @"Holder/Inner"
    recorder = @Props
    speeds = [1, 2,
              3.5]
    targets = [@Props, none]
    onClick = [@Props -> Ping, @Props -> Add(2), @Holder -> SetActive(false)]
    spawn = "Guard"
    shared = 9
  end
  object "Inner" active=false
  end
end
object "Guard 1" prefab="Guard"
  position 5 0 0
  component Everything
    count = 10
  end
  child "Hand"
    component Recorder
      label = "left"
    end
  end
end
)");
    std::filesystem::create_directories(dir.path() / "scenes/parts");
    write("scenes/parts/props.scene", "object \"Props\"\n  component Recorder\n  end\nend\n");
    world.loadBuildOrder();
  }
  // Opening the stream creates no folders, and a failed open goes unnoticed here, so the folder
  // must exist before this is called.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir.path() / rel) << text; }

  // Must stay above world: members are initialised in declaration order and world's config reads
  // dir. World is also destroyed first, while dir still exists.
  testing_support::TempDir dir;
  World world{WorldConfig{dir.str(), 1}};
};

TEST_F(SceneTest, EveryFieldKindLoads) {
  ASSERT_TRUE(world.loadSceneNow("Second")) << world.lastLoadError();
  auto* e = world.find("Holder")->getComponent<Everything>();
  EXPECT_EQ(e->count, -4);
  EXPECT_FLOAT_EQ(e->speed, 2.5f);
  EXPECT_TRUE(e->flag);
  EXPECT_EQ(e->text, "Find the \"key\"");
  EXPECT_EQ(e->end, 12) << "a field may be called end";
  EXPECT_EQ(e->offset, Vec3(0, 1.5f, -3));
  // The green byte of #ff8000 is 0x80, which is 128, so the channel is 128 / 255, about 0.502.
  EXPECT_NEAR(e->tint.g, 128 / 255.f, 1e-6f);
  EXPECT_EQ(e->mood, coretest::Mood::Angry);
  ASSERT_TRUE(e->target);
  EXPECT_EQ(e->target->name(), "Inner");
  // The reference reaches Inner even though it was loaded inactive; a lookup with find() would
  // not.
  EXPECT_FALSE(e->target->activeSelf());
  ASSERT_TRUE(e->recorder);
  EXPECT_EQ(e->recorder->object().name(), "Props");
  EXPECT_EQ(e->speeds, (std::vector<float>{1, 2, 3.5f}));
  ASSERT_EQ(e->targets.size(), 2u);
  EXPECT_FALSE(e->targets[1]);
  ASSERT_EQ(e->onClick.size(), 3u);
  EXPECT_EQ(e->onClick[1].argument.i, 2);
  ASSERT_TRUE(e->spawn);
  EXPECT_EQ(Everything::shared, 9);
  // Forward is +z before turning, and 90 degrees about y carries +z to +x, so the x part is 1.
  EXPECT_NEAR(world.find("Holder")->transform().forward().x, 1.f, 1e-5f);

  world.callBinding(e->onClick[0], "test");
  world.callBinding(e->onClick[1], "test");
  // Both bindings act on the Recorder of Props: Ping adds 1 and Add(2) adds 2, which makes 3 from
  // 0.
  EXPECT_EQ(e->recorder->calls, 3);
  world.callBinding(e->onClick[2], "test");
  // The third binding made Holder inactive, and find() returns active objects only.
  EXPECT_EQ(world.find("Holder"), nullptr);
}

TEST_F(SceneTest, PrefabInstancesTakeOverridesAndKeepInnerReferences) {
  ASSERT_TRUE(world.loadSceneNow("Second")) << world.lastLoadError();
  GameObject* g = world.find("Guard 1");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tag(), "Enemy");
  auto* e = g->getComponent<Everything>();
  // The prefab says 3; the instance's own component block replaces that with 10 and leaves target
  // as the prefab set it.
  EXPECT_EQ(e->count, 10);
  ASSERT_TRUE(e->target);
  EXPECT_EQ(e->target.get(), g->findChild("Hand"));
  EXPECT_EQ(g->findChild("Hand")->getComponent<Recorder>()->label, "left");
  // A prefab field builds copies at run time.
  auto* holder = world.find("Holder")->getComponent<Everything>();
  GameObject* spawned = world.instantiate(*holder->spawn.get(), Vec3(0, 0, 9), quatIdentity());
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->name(), "Guard(Clone)");
  // The copy must refer to its own Hand, not to the one in the prefab it was built from.
  EXPECT_EQ(spawned->getComponent<Everything>()->target.get(), spawned->findChild("Hand"));
}

// Everything writes nothing to the journal, so the two Recorders account for all four entries. The
// guard's hand already shows "left" in its create hook, which proves that fields and overrides are
// filled in before any hook runs.
TEST_F(SceneTest, CreationRunsBeforeAnyEnableAcrossTheScene) {
  ASSERT_TRUE(world.loadSceneNow("Second"));
  // Props (included first), then the guard's hand: every create, then every enable.
  EXPECT_EQ(journal(), (std::vector<std::string>{"r.create", "left.create", "r.enable", "left.enable"}));
}

// The message is compared with the whole log line, so its wording, line number and object path all
// count.
struct BadFile {
  const char* name;
  const char* text;
  const char* message;
};

TEST_F(SceneTest, BadFilesFailWithOneMessageAndKeepThePreviousScene) {
  const BadFile cases[] = {
      {"syntax", "object \"A\"\n  component Recorder\n    label \"x\"\n  end\nend\n",
       "Bad.scene:3: component 'Recorder' field 'label': expected '='"},
      {"unclosed", "object \"A\"\n  component Recorder\n", "Bad.scene:2: component 'Recorder' is not closed with 'end'"},
      {"unknown component", "object \"A\"\n  component Nope\n  end\nend\n",
       "Bad.scene:2: object 'A' field 'component': unknown component 'Nope'"},
      {"unknown field", "object \"A\"\n  component Recorder\n    colour = 1\n  end\nend\n",
       "Bad.scene:3: object 'A' field 'Recorder.colour': no such field"},
      {"wrong type", "object \"A\"\n  object \"B\"\n    component Everything\n      count = 1.5\n    end\n  end\nend\n",
       "Bad.scene:4: object 'A/B' field 'Everything.count': expects a whole number"},
      {"dangling reference", "object \"A\"\n  component Everything\n    target = @Missing/Thing\n  end\nend\n",
       "Bad.scene:3: object 'A' field 'Everything.target': no object 'Missing/Thing'"},
      {"unknown operation", "object \"A\"\n  component Everything\n    onClick = [@A -> Pong]\n  end\nend\n",
       "Bad.scene:3: object 'A' field 'Everything.onClick': item 1 no operation 'Pong' on 'A'"},
      {"wrong argument", "object \"A\"\n  component Recorder\n  end\n  component Everything\n    onClick = [@A -> Add(\"x\")]\n  end\nend\n",
       "Bad.scene:5: object 'A' field 'Everything.onClick': item 1 'Add' takes int, got text"},
      {"wrong component", "object \"A\"\n  component Everything\n    recorder = @A\n  end\nend\n",
       "Bad.scene:3: object 'A' field 'Everything.recorder': object 'A' has no Recorder"},
      {"unknown prefab", "object \"A\" prefab=\"Ghost\"\nend\n", "Bad.scene:1: object 'A': no prefab named 'Ghost'"},
      {"unknown layer", "object \"A\" layer=\"Lava\"\nend\n", "Bad.scene:1: object 'A' field 'layer': unknown layer 'Lava'"},
      {"enum name", "object \"A\"\n  component Everything\n    mood = Sleepy\n  end\nend\n",
       "Bad.scene:3: object 'A' field 'Everything.mood': expects enum, got text 'Sleepy'"},
      {"missing include", "include \"nowhere.scene\"\n", "Bad.scene:1: cannot include 'nowhere.scene'"},
      {"include of a folder", "include \"\"\n", "Bad.scene:1: cannot include ''"},
      {"open text", "object \"A\n", "Bad.scene:1: text is not closed with '\"'"},
  };
  // Gives every failing load a scene that it must leave in place.
  ASSERT_TRUE(world.loadSceneNow("First"));
  for (auto& c : cases) {
    // The log is shared by all cases; clearing it lets a size of 1 prove that this case reported
    // once.
    Log::clear();
    EXPECT_FALSE(world.loadSceneFromText("Bad", c.text, "Bad.scene")) << c.name;
    ASSERT_EQ(Log::lines().size(), 1u) << c.name;
    EXPECT_EQ(Log::lines()[0], c.message) << c.name;
    EXPECT_EQ(world.activeSceneName(), "First") << c.name;
    EXPECT_NE(world.find("Manager"), nullptr) << c.name;
  }
}

TEST_F(SceneTest, SwitchingScenesDropsPendingWorkAndKeepsPersistentObjects) {
  ASSERT_TRUE(world.loadSceneNow("First"));
  auto* manager = world.find("Manager")->getComponent<Recorder>();
  // Ping is due after 0.5 s and Blink's first wait ends after 1 s, so both are still pending when
  // the scene changes.
  manager->invoke("Ping", 0.5f);
  manager->startSequence("Blink");
  GameObject* keeper = world.createObject("Keeper");
  auto* kept = keeper->addComponent<Recorder>();
  world.makePersistent(keeper);
  kept->invoke("Ping", 0.5f);
  world.loadScene(1);  // "Second", by build index, taken next frame
  world.frame(1.f / 60);
  EXPECT_EQ(world.activeSceneName(), "Second");
  EXPECT_EQ(world.activeSceneIndex(), 1);
  EXPECT_EQ(world.find("Manager"), nullptr);
  EXPECT_EQ(world.find("Keeper"), keeper);
  journal().clear();
  // 120 frames of 1/60 s make 2 s, past both delays, so work that was wrongly kept would have run
  // by now.
  for (int i = 0; i < 120; ++i) world.frame(1.f / 60);
  EXPECT_EQ(kept->calls, 1) << "a persistent object's call survives the switch";
  // Only the component from the old scene is labelled "manager"; the persistent one still has "r",
  // so their entries cannot be confused.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "manager.blink1"), 0);
}

TEST_F(SceneTest, BackgroundLoadReportsProgressAndSwitches) {
  ASSERT_TRUE(world.loadSceneNow("First"));
  auto load = world.loadSceneAsync("Second");
  // The file is read on another thread: give it real time.
  for (int i = 0; i < 2000 && !load->done; ++i) {
    // The load is followed by running frames. At most 2000 rounds are made, with a pause of 1 ms
    // in each, so a load that never finishes fails the check below instead of hanging the test.
    world.frame(1.f / 60);
    if (!load->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(load->done);
  EXPECT_FALSE(load->failed);
  EXPECT_FLOAT_EQ(load->progress, 1.f);
  EXPECT_EQ(world.activeSceneName(), "Second");
}

}  // namespace
