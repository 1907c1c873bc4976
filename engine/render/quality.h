#pragma once
// Graphics quality: the [graphics] section of the settings, read into the numbers the
// renderer uses. The settings screen writes the same keys and then calls
// Renderer::applySettings.
//
//   [graphics]
//   quality = high | medium | low   # a preset; unset: medium on weak devices, else high
//   shadow_map_size = 2048          # sun shadow map texels per side, 0 = no shadows
//   shadow_distance = 60            # metres in front of the camera that get shadows
//   resolution_scale = 1            # 0.5..1: the world drawn smaller and stretched
//   frame_cap = 60                  # 30 | 60 frames per second in a window
//
// The preset also picks how soft shadow edges are: four shadow map lookups a pixel at
// high, one (a two-texel blend) below, where the four were some 15 % of a frame's work
// on a software rasteriser. Explicit shadow values override the preset's. A value out of
// range is reported once (file, line, key) and the preset's value is used.
#include <string>

namespace engine {

class Settings;

struct GraphicsQuality {
  std::string preset = "high";
  int shadowMapSize = 2048;  // 0: no sun shadows
  int shadowSamples = 4;     // shadow map lookups a lit pixel: 4 soft edges, 1 harder
  float shadowDistance = 60;
  float resolutionScale = 1;
  int frameCap = 60;
};

// The preset's values: "high", "medium" or "low"; false for any other name.
bool graphicsPreset(const std::string& name, GraphicsQuality& out);

// Reads [graphics]; `weakDevice` picks the default preset when none is set.
GraphicsQuality readGraphicsQuality(const Settings& settings, bool weakDevice);

}  // namespace engine
