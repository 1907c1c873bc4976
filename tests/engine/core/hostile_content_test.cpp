// Content that is broken or built to hurt: every case fails with one message naming the
// file and line, and the scene that was running stays.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "engine/core/log.h"
#include "tests/engine/core/recorder.h"
#include "tests/support/test_support.h"

using namespace engine;

namespace {

// Each test loads scene text or small files written to a temporary content folder, and checks that
// bad content is refused with the exact message expected while the old scene stays. SetUp loads a
// scene holding one object, Manager, and expectRefused() looks for that object after the failed
// load. A successful load replaces the scene, so a test that loads something else must bring First
// back before it expects another refusal. The limits covered are nesting, number ranges, object
// count, include depth and the bounds of the content folder.
class HostileContentTest : public testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTestTypes();
    std::filesystem::create_directories(dir.path() / "scenes/parts");
    std::filesystem::create_directories(dir.path() / "prefabs");
    write("scenes/First.scene", "object \"Manager\"\nend\n");
    ASSERT_TRUE(world.loadSceneNow("First"));
  }
  // Replaces a file that already exists. The folder must be there beforehand, and the temporary
  // stream closes at the end of the statement, so a load right after sees the whole text.
  void write(const std::string& rel, const std::string& text) { std::ofstream(dir.path() / rel) << text; }
  // Fails with exactly `message` and keeps the running scene.
  void expectRefused(World& w, const std::string& text, const std::string& message, const char* what) {
    // Emptied first, so that the single line counted below comes from this load. The world passed
    // in must already hold Manager, or the last check fails for the wrong reason.
    Log::clear();
    EXPECT_FALSE(w.loadSceneFromText("Bad", text, "Bad.scene")) << what;
    ASSERT_EQ(Log::lines().size(), 1u) << what;
    EXPECT_EQ(Log::lines()[0], message) << what;
    EXPECT_NE(w.find("Manager"), nullptr) << what;
  }
  static std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  }

  // Declared before the world because the world's config takes its path, and so removed only after
  // the world is gone.
  testing_support::TempDir dir;
  World world{WorldConfig{dir.str(), 1}};
};

TEST_F(HostileContentTest, DeepNestingFailsWithAMessageInsteadOfTheStack) {
  // Each of these overflowed the stack at about 100 KB.
  const int n = 60000;
  std::string arrays = "object \"A\"\n  component Everything\n    speeds = " + repeat("[", n) + repeat("]", n) +
                       "\n  end\nend\n";
  expectRefused(world, arrays, "Bad.scene:3: objects, lists and calls nest more than 100 deep", "lists");
  std::string objects = repeat("object \"A\"\n", n) + repeat("end\n", n);
  expectRefused(world, objects, "Bad.scene:101: objects, lists and calls nest more than 100 deep", "objects");
  std::string calls = "object \"A\"\n  component Everything\n    onClick = [" + repeat("@A -> Add(", n) + "1" +
                      repeat(")", n) + "]\n  end\nend\n";
  expectRefused(world, calls, "Bad.scene:3: objects, lists and calls nest more than 100 deep", "calls");
  // Real content nests a handful deep.
  Log::clear();
  EXPECT_TRUE(world.loadSceneFromText("Nested", repeat("object \"A\"\n", 40) + repeat("end\n", 40), "Nested.scene"))
      << world.lastLoadError();
}

TEST_F(HostileContentTest, NumbersOutOfRangeOrNotFiniteAreRefusedByField) {
  auto scene = [](const std::string& field) {
    return "object \"A\"\n  object \"B\"\n    component Everything\n      " + field + "\n    end\n  end\nend\n";
  };
  const std::string intRange = "expects an integer between -2147483648 and 2147483647";
  const std::string floatRange = "expects a number between -3.4e38 and 3.4e38";
  // The values sit just past a limit or would fool a narrower check: 2147483648 is one above the
  // largest int, and 4294967296 is 2^32, which cut to 32 bits would read as 0. 1e400 does not even
  // fit a double and has its own message, while 1e39 fits a double but not a float. Items in lists
  // are counted from 1, and the refused word is quoted as it was written.
  const struct {
    std::string field, message;
  } cases[] = {
      {"count = 2147483648", "field 'Everything.count': " + intRange},
      {"count = -2147483649", "field 'Everything.count': " + intRange},
      {"count = 99999999999999999999", "field 'Everything.count': " + intRange},
      {"mood = 4294967296", "field 'Everything.mood': " + intRange},
      {"speed = 1e400", "field 'Everything.speed': '1e400' is out of range"},
      {"speed = -1e400", "field 'Everything.speed': '-1e400' is out of range"},
      {"speed = 1e39", "field 'Everything.speed': " + floatRange},
      {"speed = nan", "field 'Everything.speed': 'nan' is not a finite number"},
      {"speed = -inf", "field 'Everything.speed': '-inf' is not a finite number"},
      {"offset = 0 infinity 0", "field 'Everything.offset': 'infinity' is not a finite number"},
      {"offset = 0 1e39 0", "field 'Everything.offset': " + floatRange},
      {"tint = 1 1 1 NAN", "field 'Everything.tint': 'NAN' is not a finite number"},
      {"speeds = [1, inf]", "field 'Everything.speeds': 'inf' is not a finite number"},
      {"speeds = [1, 1e39]", "field 'Everything.speeds': item 2 " + floatRange},
      {"onClick = [@A -> SetActive(true), @A/B -> Add(3000000000)]", "field 'Everything.onClick': item 2 " + intRange},
  };
  for (auto& c : cases) expectRefused(world, scene(c.field), "Bad.scene:4: object 'A/B' " + c.message, c.field.c_str());

  const char* headers[] = {"position 0 nan 0", "rotation 1e39 0 0", "scale 1 1 -inf"};
  const char* messages[] = {"field 'position': 'nan' is not a finite number", "field 'rotation': '1e39' is out of range",
                            "field 'scale': '-inf' is not a finite number"};
  for (int i = 0; i < 3; ++i)
    expectRefused(world, std::string("object \"A\"\n  object \"B\"\n    ") + headers[i] + "\n  end\nend\n",
                  std::string("Bad.scene:3: object 'A/B' ") + messages[i], headers[i]);

  // The edges of the range still load.
  ASSERT_TRUE(world.loadSceneFromText("Edges", scene("count = -2147483648\n      speed = 3e38"), "Edges.scene"))
      << world.lastLoadError();
  auto* e = world.find("A/B")->getComponent<coretest::Everything>();
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int constant.
  EXPECT_EQ(e->count, -2147483647 - 1);
  EXPECT_FLOAT_EQ(e->speed, 3e38f);
}

TEST_F(HostileContentTest, ContentThatMultipliesStopsAtTheObjectCap) {
  WorldConfig small{dir.str(), 1};
  // A low cap in a world of its own keeps the cases small and leaves the fixture's world with its
  // default limits.
  small.limits.maxObjects = 1000;
  World w(small);
  // This world did not go through SetUp, so it needs its own Manager for expectRefused() to find.
  w.loadSceneFromText("First", "object \"Manager\"\nend\n", "First.scene");
  expectRefused(w, repeat("object \"O\"\nend\n", 1001), "Bad.scene:2001: the load creates more than 1000 objects",
                "flat");
  // Prefabs inside prefabs: ten of ten of ten of ten is 11,111 objects from 4 small files.
  for (int level = 1; level <= 4; ++level) {
    std::string text = "object \"P" + std::to_string(level) + "\"\n";
    // P4 gets no children, which ends the chain; each level above it holds ten of the next.
    if (level < 4)
      for (int i = 0; i < 10; ++i) text += "  object \"c\" prefab=\"P" + std::to_string(level + 1) + "\"\n  end\n";
    write("prefabs/P" + std::to_string(level) + ".prefab", text + "end\n");
  }
  expectRefused(w, "object \"Top\" prefab=\"P1\"\nend\n", dir.str() + "/prefabs/P2.prefab:1: the load creates more than 1000 objects",
                "prefabs");
  // Loading the prefab works, as the cap applies to the objects made from it. Instantiating while
  // the scene runs meets the same cap and gives null.
  EXPECT_EQ(w.instantiate(*w.loadPrefab("P1"), Vec3(0), quatIdentity()), nullptr);

  // Eight files that include the next one eight times ask for 8^8 objects; with the
  // game's own cap this fails at once instead of growing to gigabytes.
  for (int level = 1; level <= 8; ++level) {
    std::string text = "object \"L\"\nend\n";
    // The last file has no include, so the files form a tree and not a cycle; it is the object
    // count that has to stop the load.
    if (level < 8) text += repeat("include \"parts/l" + std::to_string(level + 1) + ".scene\"\n", 8);
    write("scenes/parts/l" + std::to_string(level) + ".scene", text);
  }
  auto start = std::chrono::steady_clock::now();
  Log::clear();
  EXPECT_FALSE(world.loadSceneFromText("Bad", "include \"parts/l1.scene\"\n", "Bad.scene"));
  ASSERT_EQ(Log::lines().size(), 1u);
  // Only part of the message is compared, because this world uses the default cap and the test
  // does not fix its number.
  EXPECT_NE(Log::lines()[0].find("more than"), std::string::npos) << Log::lines()[0];
  // A wide bound: it is there to catch a load that keeps growing, not to measure speed.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
  EXPECT_NE(world.find("Manager"), nullptr);
}

TEST_F(HostileContentTest, UnloadingAHugeSceneTakesLinearTime) {
  // Removing roots one by one from the root list was quadratic: minutes at this size.
  const int n = 150000;
  std::string text;
  // One object is 15 characters, so 16 for each holds the whole text without growing the string.
  text.reserve(size_t(n) * 16);
  for (int i = 0; i < n; ++i) text += "object \"O\"\nend\n";
  ASSERT_TRUE(world.loadSceneFromText("Huge", text, "Huge.scene")) << world.lastLoadError();
  // Exactly n: the load has replaced the first scene, Manager included.
  EXPECT_EQ(world.objectCount(), size_t(n));
  auto start = std::chrono::steady_clock::now();
  // The timed step drops all 150000 roots and loads the one-object scene, so nearly all of the
  // time measured is unloading.
  ASSERT_TRUE(world.loadSceneNow("First"));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(world.objectCount(), 1u);
  EXPECT_LT(seconds, 5.0);
}

TEST_F(HostileContentTest, PathsStayInTheContentFolderAndOnlyRealCyclesAreRefused) {
  expectRefused(world, "include \"../../etc/hostname\"\n",
                "Bad.scene:1: include '../../etc/hostname' leaves the content folder", "relative");
  expectRefused(world, "include \"/etc/hostname\"\n", "Bad.scene:1: include '/etc/hostname' leaves the content folder",
                "absolute");
  expectRefused(world, "object \"A\" prefab=\"../../../etc/hostname\"\nend\n",
                "Bad.scene:1: object 'A': prefab '../../../etc/hostname' leaves the content folder", "prefab");
  // Static, so the loader needs no capture: it stays registered in the global library after this
  // test returns, when a reference to a local would dangle.
  static int asked = 0;
  AssetLibrary::global().addLoader("HostileProbe", [](const std::string&, std::string&) -> std::shared_ptr<Asset> {
    ++asked;
    return nullptr;
  });
  std::string error;
  EXPECT_EQ(AssetLibrary::global().load("HostileProbe", "../../etc/hostname", error), nullptr);
  EXPECT_EQ(error, "asset name '../../etc/hostname' leaves the content folder");
  // The name is refused before a loader is chosen to open it, so the probe is never called.
  EXPECT_EQ(asked, 0);
  // Within the content folder an include may go through other folders.
  write("scenes/parts/side.scene", "object \"Side\"\nend\n");
  // The path is judged by where it ends up: it leaves scenes and comes back, but stays within the
  // content folder.
  EXPECT_TRUE(world.loadSceneFromText("Ok", "include \"../scenes/parts/./side.scene\"\n", "Ok.scene"))
      << world.lastLoadError();

  // A nine-deep chain that repeats no file loads.
  for (int i = 1; i <= 9; ++i)
    write("scenes/parts/c" + std::to_string(i) + ".scene",
          "object \"C" + std::to_string(i) + "\"\nend\n" +
              (i < 9 ? "include \"parts/c" + std::to_string(i + 1) + ".scene\"\n" : std::string()));
  ASSERT_TRUE(world.loadSceneFromText("Chain", "include \"parts/c1.scene\"\n", "Chain.scene")) << world.lastLoadError();
  EXPECT_NE(world.find("C9"), nullptr);
  // The chain has replaced the scene, so First is loaded again to put Manager back for the
  // refusals below.
  ASSERT_TRUE(world.loadSceneNow("First"));

  // A file seen again on the chain is a cycle, named as such.
  write("scenes/parts/a.scene", "include \"parts/b.scene\"\n");
  write("scenes/parts/b.scene", "object \"B\"\nend\ninclude \"parts/a.scene\"\n");
  write("scenes/Loop.scene", "include \"Loop.scene\"\n");
  expectRefused(world, "include \"parts/a.scene\"\n",
                dir.str() + "/scenes/parts/b.scene:3: includes go round in a cycle: parts/a.scene -> parts/b.scene -> parts/a.scene",
                "two files");
  Log::clear();
  // Loaded by name here, so the scene file itself is the first link of the chain and including
  // itself is already a cycle.
  EXPECT_FALSE(world.loadSceneNow("Loop"));
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_EQ(Log::lines()[0], dir.str() + "/scenes/Loop.scene:1: includes go round in a cycle: Loop.scene -> Loop.scene");

  // A chain that long is refused by its depth, though it is no cycle.
  for (int i = 1; i <= 40; ++i)
    write("scenes/parts/d" + std::to_string(i) + ".scene",
          i < 40 ? "include \"parts/d" + std::to_string(i + 1) + ".scene\"\n" : std::string());
  // d32 is the 32nd file down, and its include of d33 would be the 33rd level, so the error names
  // d32. No file repeats, so the cycle check has nothing to report.
  expectRefused(world, "include \"parts/d1.scene\"\n",
                dir.str() + "/scenes/parts/d32.scene:1: includes nest more than 32 deep", "deep chain");
}

TEST_F(HostileContentTest, ControlBytesAreShownByPositionNotPrinted) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal turned into a string would end
  // there. Two spaces and four letters come first, which puts the NUL at column 7.
  expectRefused(world, "object \"A\"\n  comp\0onent Recorder\n  end\nend\n"s,
                "Bad.scene:2: unexpected character '\\x00' at column 7", "NUL in a word");
  expectRefused(world, "object \"A\x01\"\nend\n"s, "Bad.scene:1: unexpected character '\\x01' at column 10",
                "control byte in text");
  // A character that can be printed is shown as itself, not as a hex code.
  expectRefused(world, "object \"A\"\nend\n$\n", "Bad.scene:3: unexpected character '$' at column 1", "printable");
}

}  // namespace
