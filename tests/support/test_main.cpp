// Main of every test executable: quiet logs (still captured), then GoogleTest.
#include <gtest/gtest.h>

#include "engine/core/log.h"

int main(int argc, char** argv) {
  engine::Log::setEcho(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
