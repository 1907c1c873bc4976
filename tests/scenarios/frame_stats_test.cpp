// Frame statistics in a headless game: one "frame-stats" record per second of the
// virtual clock, whatever the frame time, with the figures of the frames in it.
#include <gtest/gtest.h>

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

TEST_P(FrameStatsTest, OneRecordPerSecondOfTheClock) {
  const Pace& p = GetParam();
  testing_support::TempDir dir;
  testing_support::EventLogCapture events;
  events.open(dir.str() + "/events.jsonl");
  {
    engine::World world;
    app::ModuleOptions options;
    options.dataDir = dir.str();
    options.stats = true;
    app::Modules modules(world, options);
    ASSERT_NE(modules.frameStats(), nullptr);
    // Ten seconds, and the frame that starts the eleventh closes the tenth.
    for (int f = 0; f < p.frames + 1; ++f) world.frame(p.frameTime);
    EXPECT_EQ(modules.frameStats()->recordsWritten(), 10);
    EXPECT_GE(modules.frameStats()->last().allocations, 0) << "the counting allocator is linked";
  }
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
  {
    engine::World world;
    app::ModuleOptions options;
    options.dataDir = dir.str();
    app::Modules modules(world, options);
    EXPECT_EQ(modules.frameStats(), nullptr);
    for (int f = 0; f < 200; ++f) world.frame(1.f / 60);
  }
  EXPECT_EQ(events.count({"frame-stats"}), 0);
}

}  // namespace
