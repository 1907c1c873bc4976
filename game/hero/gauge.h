#pragma once
// Per-frame gauges (stamina, transformation charge) live in an image's fill amount and
// move by fixed amounts each rendered frame. Plain float steps drift: a full gauge
// draining by 0.005 would cross 0.1 on frame 181, not 180. Steps land on a 1/10000
// grid instead, so the counts the rates were chosen for hold exactly.
#include <cmath>

namespace game::hero {

inline float stepGauge(float value, float delta) {
  return std::round((value + delta) * 10000.f) / 10000.f;
}

}  // namespace game::hero
