#pragma once
// Baking a navigation mesh with Recast from a triangle soup, and the on-disk cache of
// baked meshes. Knows nothing of objects or components: the navigation service
// gathers the geometry and hands it over.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::nav {

// Bake settings; lengths in metres, angles in degrees. Typical values for a person.
struct BakeSettings {
  float cellSize = 0.2f;       // horizontal resolution [> 0]
  float cellHeight = 0.1f;     // vertical resolution [> 0]
  float agentRadius = 0.4f;    // walls are kept this far away
  float agentHeight = 2.0f;    // lowest ceiling to walk under
  float maxSlope = 45;         // steepest walkable ground
  float stepHeight = 0.4f;     // highest ledge to step up
  float minRegionArea = 1.0f;  // islands smaller than this (m²) are dropped
  friend bool operator==(const BakeSettings&, const BakeSettings&) = default;
};

// World-space triangles: three floats a vertex, three indices a triangle.
struct BakeInput {
  std::vector<float> vertices;
  std::vector<int> triangles;
  bool empty() const { return triangles.empty(); }
};

// Detour tile data for a single-tile mesh, or empty with `error` set when nothing is
// walkable.
bool bakeNavMesh(const BakeInput& input, const BakeSettings& settings, std::vector<unsigned char>& out,
                 std::string& error);

// Identifies a bake: the geometry, the settings and the format of our cache files.
uint64_t bakeHash(const BakeInput& input, const BakeSettings& settings);

enum class CacheRead { Missing, Damaged, Ok };
// Reads a cache file written by writeCache; Damaged if it is not one, or is cut short,
// or its contents do not match its own checksum or `hash`.
CacheRead readCache(const std::string& path, uint64_t hash, std::vector<unsigned char>& data);
bool writeCache(const std::string& path, uint64_t hash, const std::vector<unsigned char>& data);

}  // namespace engine::nav
