// Main of every test executable: quiet logs (still captured), then GoogleTest.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/window.h"

int main(int argc, char** argv) {
  engine::Log::setEcho(false);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  engine::OffscreenSurface::releaseDisplay();
  return result;
}
