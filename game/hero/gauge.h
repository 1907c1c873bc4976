#pragma once
// Gauges (stamina, transformation charge) live in an image's fill amount and move by a
// fixed amount per frame at the game's 60-frame pace: a frame of another length moves
// them in proportion, so a phone drawing 30 frames a second keeps the giant form and the
// flight for as many seconds as one drawing 60. Real time, not game time: they move
// while the game time is stopped. Plain float steps drift (a full gauge draining by 0.005
// would cross 0.1 on frame 181, not 180), so steps land on a 1/1000000 grid and the
// counts the rates were chosen for hold exactly at 60 frames a second.
#include <cmath>

#include "engine/core/time.h"

namespace game::hero {

inline float stepGauge(float value, float delta) {
  return float(std::round((double(value) + delta) * 1e6) / 1e6);
}

// `perFrame` is the move of one 1/60 s frame; the frame's real length scales it.
inline float stepGauge(float value, float perFrame, const engine::Time& time) {
  return stepGauge(value, perFrame * time.unscaledDeltaTime() * 60.f);
}

}  // namespace game::hero
