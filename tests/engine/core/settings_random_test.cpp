/*
 * The settings tests write small INI files to a temporary folder, load them in layers and check
 * typed reads, fallbacks and the exact messages in the shared Log, which they clear just before
 * the calls under test. The Random test draws from two generators with one seed in lockstep, and
 * from a third with another seed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings.h"
#include "tests/support/test_support.h"

using namespace engine;

TEST(Settings, LaterLayersWinAndBadValuesAreReportedOnce) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "defaults.ini") << "# defaults\n[pages]\nrating = https://example.org/rate\n"
                                                "[window]\nwidth = 1280\nheight = tall\n";
  std::ofstream(dir.path() / "user.ini") << "[window]\nwidth = 1920\n";
  Settings s;
  ASSERT_TRUE(s.loadFile((dir.path() / "defaults.ini").string(), true));
  ASSERT_TRUE(s.loadFile((dir.path() / "user.ini").string(), false));
  s.setFromArgument("window.fullscreen=true");
  EXPECT_EQ(s.getString("pages.rating"), "https://example.org/rate");
  EXPECT_EQ(s.getInt("window.width"), 1920);
  EXPECT_TRUE(s.getBool("window.fullscreen"));
  EXPECT_EQ(s.getInt("window.missing", 7), 7);
  Log::clear();
  // The bad value is reported when it is read, not when the file is loaded. Both reads fall back
  // to 720, but only the first logs.
  EXPECT_EQ(s.getInt("window.height", 720), 720);
  EXPECT_EQ(s.getInt("window.height", 720), 720);
  ASSERT_EQ(Log::lines().size(), 1u);
  EXPECT_NE(Log::lines()[0].find("defaults.ini:6: 'window.height' expects a whole number, got 'tall'"), std::string::npos)
      << Log::lines()[0];
  EXPECT_FALSE(s.loadFile((dir.path() / "none.ini").string(), false));
}

TEST(Settings, OnlyRegularTextFilesUnderTheCapAreRead) {
  testing_support::TempDir dir;
  auto folder = dir.path() / "settings.ini";
  std::filesystem::create_directories(folder);
  auto fifo = dir.path() / "fifo.ini";
  // A plain open of a FIFO for reading blocks until a writer appears, so a loader that opened it
  // before checking its type would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto binary = dir.path() / "binary.ini";
  // The length is passed because the text holds a NUL: 9 bytes of section line and 9 of "width =
  // 1" put it at offset 18, the last of 19 bytes.
  std::ofstream(binary, std::ios::binary) << std::string("[window]\nwidth = 1\0", 19);
  auto huge = dir.path() / "huge.ini";
  std::ofstream(huge).close();
  std::filesystem::resize_file(huge, Settings::kFileLimit + 1);
  const struct {
    std::string path, line;
  } cases[] = {
      {folder.string(), "settings: " + folder.string() + ": not a regular file"},
      {"/dev/zero", "settings: /dev/zero: not a regular file"},
      {fifo.string(), "settings: " + fifo.string() + ": not a regular file"},
      {binary.string(), "settings: " + binary.string() + ": not a text file (a NUL byte at offset 18)"},
      {huge.string(), "settings: " + huge.string() + ": larger than 1048576 bytes"},
  };
  for (auto& c : cases) {
    Settings s;
    Log::clear();
    EXPECT_FALSE(s.loadFile(c.path, false)) << c.path;
    ASSERT_EQ(Log::lines().size(), 1u) << c.path;
    EXPECT_EQ(Log::lines()[0], c.line);
    // The binary file does contain a width, so getting the fallback shows that nothing from a
    // rejected file is kept.
    EXPECT_EQ(s.getInt("window.width", 5), 5);
  }
}

TEST(Random, SameSeedSameDrawsAndRangesHoldTheirBounds) {
  Random a(99), b(99), c(100);
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.range(1, 3);
    EXPECT_EQ(x, b.range(1, 3));
    EXPECT_TRUE(x == 1 || x == 2) << "upper bound is exclusive";
    differs |= c.range(1, 3) != x;
    float f = a.range(0.5f, 1.5f);
    // The result is dropped on purpose: b must make the same draws as a, or the next comparison
    // would be out of step.
    b.range(0.5f, 1.5f);
    EXPECT_GE(f, 0.5f);
    EXPECT_LE(f, 1.5f) << "upper bound is inclusive";
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(a.range(5, 5), 5) << "an empty range gives its minimum";
  int counts[2] = {0, 0};
  for (int i = 0; i < 10000; ++i) ++counts[a.range(1, 3) - 1];
  // Each value is expected 5000 times with a standard deviation of 50, so 300 leaves six
  // deviations of room.
  EXPECT_NEAR(counts[0], 5000, 300);
}
