#pragma once
// Small controllers written inline for the tests, with their own clip set.
#include <memory>
#include <string>

#include "engine/anim/controller.h"

namespace anim_test {

// Clips the fixtures use: "still" (1 s, loops), "short" (0.5 s), "bend" (1 s, the spine
// bends 40 degrees), "walk" and "run" gaits.
inline const char* kClips = R"(
clip "still" length 1 loop
key 0 spine 0 0 0
clip "short" length 0.5
key 0 spine 0 0 0
key 1 spine 20 0 0
clip "bend" length 1
key 0 spine 40 0 0
clip "arms" length 1 loop
key 0 upperArm -90 0 0
gait "walk" length 1
gait "run" length 0.5
)";

inline std::shared_ptr<engine::anim::ClipSet> fixtureClips(void*, const std::string&, std::string& error) {
  auto set = std::make_shared<engine::anim::ClipSet>();
  set->name = "fixture";
  if (!engine::anim::parseClipSet(kClips, "fixture.clips", *set, error)) return nullptr;
  return set;
}

// Parses `body` after a `clips "fixture"` line; fails the test on an error.
inline std::shared_ptr<engine::anim::AnimatorController> controller(const std::string& body, std::string* errorOut = nullptr) {
  auto c = std::make_shared<engine::anim::AnimatorController>();
  c->name = "fixture";
  std::string error;
  bool ok = engine::anim::parseController("clips \"fixture\"\n" + body, "fixture.controller", *c, error, &fixtureClips, nullptr);
  if (errorOut) *errorOut = error;
  return ok ? c : nullptr;
}

}  // namespace anim_test
