// Frame statistics in a headless game: one "frame-stats" record per second of the
// virtual clock, whatever the frame time, with the figures of the frames in it.
#include <gtest/gtest.h>

#include <functional>

#include "app/modules.h"
#include "engine/core/log.h"
#include "tests/support/event_log_capture.h"
#include "tests/support/test_support.h"

namespace {

struct Pace {
  const char* name;
  float frameTime;
  int frames;
  int framesPerRecord;
};

void PrintTo(const Pace& p, std::ostream* out) { *out << p.name; }

class FrameStatsTest : public testing::TestWithParam<Pace> {};

// Runs a headless game of `frames` frames; `check` sees the stats before they go.
void play(const std::string& dataDir, bool stats, int frames, float frameTime,
          const std::function<void(const app::Modules&)>& check) {
  engine::World world;
  app::ModuleOptions options;
  options.dataDir = dataDir;
  options.stats = stats;
  app::Modules modules(world, options);
  for (int f = 0; f < frames; ++f) world.frame(frameTime);
  check(modules);
}

TEST_P(FrameStatsTest, OneRecordPerSecondOfTheClock) {
  const Pace& p = GetParam();
  testing_support::TempDir dir;
  testing_support::EventLogCapture events;
  events.open(dir.str() + "/events.jsonl");
  // Ten seconds, and the frame that starts the eleventh closes the tenth.
  play(dir.str(), true, p.frames + 1, p.frameTime, [](const app::Modules& modules) {
    ASSERT_NE(modules.frameStats(), nullptr);
    EXPECT_EQ(modules.frameStats()->recordsWritten(), 10);
#if !defined(__SANITIZE_ADDRESS__)  // a sanitizer build owns malloc: the counter says -1
    EXPECT_GE(modules.frameStats()->last().allocations, 0) << "the counting allocator is linked";
#endif
  });
  EXPECT_EQ(events.count({"\"event\":\"frame-stats\""}), 10);
  EXPECT_EQ(events.count({"\"event\":\"frame-stats\"", "\"frames\":" + std::to_string(p.framesPerRecord) + ","}),
            10);
}

INSTANTIATE_TEST_SUITE_P(Stats, FrameStatsTest,
                         testing::Values(Pace{"sixty_a_second", 1.f / 60, 600, 60},
                                         Pace{"four_a_second", 0.25f, 40, 4},
                                         Pace{"thirty_a_second", 1.f / 30, 300, 30}),
                         [](const testing::TestParamInfo<Pace>& i) { return std::string(i.param.name); });

TEST(FrameStatsOff, NoRecordsWithoutStats) {
  testing_support::TempDir dir;
  testing_support::EventLogCapture events;
  events.open(dir.str() + "/events.jsonl");
  play(dir.str(), false, 200, 1.f / 60,
       [](const app::Modules& modules) { EXPECT_EQ(modules.frameStats(), nullptr); });
  EXPECT_EQ(events.count({"frame-stats"}), 0);
}

}  // namespace
