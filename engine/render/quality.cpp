/*
 * Builds the graphics settings in two layers: a named preset fills in the shadow values, then
 * individual keys override single fields. The preset must come first, because a rejected override
 * is logged and simply leaves the field as it was.
 */
#include "engine/render/quality.h"

#include "engine/core/log.h"
#include "engine/core/settings.h"

namespace engine {

// An unknown name returns false and leaves out untouched. Resolution scale and frame cap are not
// part of a preset.
bool graphicsPreset(const std::string& name, GraphicsQuality& out) {
  // The shadow map is the largest single cost of a frame on a software rasteriser:
  // a quarter of the texels at medium, none at low.
  struct Preset {
    const char* name;
    int size;
    float distance;
    int samples;
  };
  static constexpr Preset kPresets[] = {{"high", 2048, 60, 4}, {"medium", 1024, 40, 1}, {"low", 0, 0, 1}};
  for (const Preset& p : kPresets) {
    if (name != p.name) continue;
    out.preset = p.name;
    out.shadowMapSize = p.size;
    out.shadowDistance = p.distance;
    out.shadowSamples = p.samples;
    return true;
  }
  return false;
}

namespace {

void reportRange(const Settings& s, const char* key, const char* expected) {
  logLine("settings: ", s.origin(key), ": '", key, "' expects ", expected, ", got '", s.getString(key),
          "'; the quality preset's value is used");
}

}  // namespace

GraphicsQuality readGraphicsQuality(const Settings& s, bool weakDevice) {
  GraphicsQuality q;
  // A weak device only changes the default and the replacement for a bad name; a valid configured
  // preset still wins.
  const std::string fallback = weakDevice ? "medium" : "high";
  const std::string preset = s.getString("graphics.quality", fallback);
  if (!graphicsPreset(preset, q)) {
    reportRange(s, "graphics.quality", "high, medium or low");
    graphicsPreset(fallback, q);
  }
  if (s.has("graphics.shadow_map_size")) {
    int size = s.getInt("graphics.shadow_map_size", q.shadowMapSize);
    // A power of two shares no bit with the number below it: 1024 & 1023 is 0, but 768 & 767 is
    // 512. Zero fails this test and is accepted separately, as shadows off.
    bool powerOfTwo = size > 0 && (size & (size - 1)) == 0;
    if (size == 0 || (powerOfTwo && size >= 256 && size <= 4096)) q.shadowMapSize = size;
    else reportRange(s, "graphics.shadow_map_size", "0 or a power of two from 256 to 4096");
  }
  if (s.has("graphics.shadow_distance")) {
    float d = s.getFloat("graphics.shadow_distance", q.shadowDistance);
    // Written as an accepted range so that NaN, which fails both comparisons, is reported too.
    if (d >= 5 && d <= 500) q.shadowDistance = d;
    else reportRange(s, "graphics.shadow_distance", "metres from 5 to 500");
  }
  if (s.has("graphics.resolution_scale")) {
    float r = s.getFloat("graphics.resolution_scale", 1);
    if (r >= 0.5f && r <= 1) q.resolutionScale = r;
    else reportRange(s, "graphics.resolution_scale", "0.5 to 1");
  }
  if (s.has("graphics.frame_cap")) {
    int cap = s.getInt("graphics.frame_cap", 60);
    if (cap == 30 || cap == 60) q.frameCap = cap;
    else reportRange(s, "graphics.frame_cap", "30 or 60");
  }
  return q;
}

}  // namespace engine
