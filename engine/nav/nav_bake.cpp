/*
 * Turns a triangle soup into Detour tile data and keeps the result on disk. bakeNavMesh runs the
 * Recast stages in a fixed order, voxels to regions to contours to polygons, each reading what an
 * earlier one left, and stops at the first failure with `error` set. bakeHash keys the cache: the
 * value stored by writeCache is compared in readCache, so changed geometry or settings miss.
 * Nothing is kept in memory between calls.
 */
#include "engine/nav/nav_bake.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace engine::nav {

namespace {

// Bumped whenever the bake pipeline or the file layout changes: old files miss.
constexpr uint32_t kFormatVersion = 1;
constexpr char kMagic[4] = {'I', 'H', 'N', 'M'};

// FNV-1a: xor a byte in, then multiply. Passing the last result as `h` chains several blocks into
// one hash, so their order counts; an empty block leaves `h` as it was.
uint64_t fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Frees its Recast object when the scope ends, so the early returns in bakeNavMesh need no cleanup
// of their own.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* x) : p(x) {}
  ~Owned() { Free(p); }
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

uint64_t bakeHash(const BakeInput& in, const BakeSettings& s) {
  uint64_t h = fnv(&kFormatVersion, sizeof kFormatVersion);
  h = fnv(in.vertices.data(), in.vertices.size() * sizeof(float), h);
  h = fnv(in.triangles.data(), in.triangles.size() * sizeof(int), h);
  // A new BakeSettings field has to be listed here too, or changing it would still find the old
  // bake.
  const float fields[] = {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.maxSlope, s.stepHeight, s.minRegionArea};
  return fnv(fields, sizeof fields, h);
}

bool bakeNavMesh(const BakeInput& in, const BakeSettings& s, std::vector<unsigned char>& out, std::string& error) {
  out.clear();
  if (in.empty()) {
    error = "no navigation geometry";
    return false;
  }
  const int nv = int(in.vertices.size() / 3), nt = int(in.triangles.size() / 3);
  rcContext ctx(false);
  rcConfig cfg{};
  // Both sizes are divisors below, so zero or negative ones become 1 cm.
  cfg.cs = std::max(s.cellSize, 0.01f);
  cfg.ch = std::max(s.cellHeight, 0.01f);
  cfg.walkableSlopeAngle = s.maxSlope;
  // Lengths become whole cells, rounded to the strict side: height and radius up, step down. With
  // cells 0.2 wide and 0.1 high, a radius of 0.5 gives 2.5, so 3 cells, and a step of 0.45 gives
  // 4.5, so 4.
  cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.stepHeight / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = int(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = int(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = cfg.minRegionArea * 10;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(in.vertices.data(), nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // The limit is on the product, so a long narrow level may pass; at 0.2 m cells it equals a
  // square about 819 m a side.
  if (cfg.width <= 0 || cfg.height <= 0 || long(cfg.width) * cfg.height > 4096L * 4096L) {
    error = "navigation geometry is too large for one mesh at this cell size";
    return false;
  }

  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "out of memory for the heightfield";
    return false;
  }
  // Zero is Recast's null area; the marking below only sets triangles flatter than maxSlope, so
  // the rest stay unwalkable.
  std::vector<unsigned char> areas(size_t(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.vertices.data(), nv, in.triangles.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, in.vertices.data(), nv, in.triangles.data(), areas.data(), nt, *solid, cfg.walkableClimb)) {
    error = "rasterisation failed";
    return false;
  }
  // The first filter adds walkable marks and the other two take them away, so it runs first. All
  // three must precede the compact heightfield, which copies only walkable spans.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  // Eroding by the radius lets an agent's centre use the whole mesh. The distance field must
  // follow it and precede the regions, which are grown from it.
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "region building failed";
    return false;
  }
  Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "contour building failed";
    return false;
  }
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = "polygon building failed";
    return false;
  }
  if (pmesh->npolys == 0) {
    error = "nothing walkable";
    return false;
  }
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "detail mesh building failed";
    return false;
  }
  // Polygons name vertices by 16-bit index, with 0xffff meaning no vertex.
  if (pmesh->nverts >= 0xffff) {
    error = "too many vertices for one navigation tile";
    return false;
  }
  // Detour's default query filter passes a polygon only if one of its flags is set; with 0 no
  // search would find it.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Metres here, unlike the cell counts in cfg; Navigation::overLastPoly reads walkableClimb back
  // from the tile.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.stepHeight;
  std::memcpy(p.bmin, pmesh->bmin, sizeof p.bmin);
  std::memcpy(p.bmax, pmesh->bmax, sizeof p.bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    error = "tile data building failed";
    return false;
  }
  out.assign(data, data + size);
  dtFree(data);
  return true;
}

// File: magic, format version, bake hash, data size, data checksum, data.
CacheRead readCache(const std::string& path, uint64_t hash, std::vector<unsigned char>& data) {
  data.clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) return CacheRead::Missing;
  char magic[4];
  uint32_t version = 0;
  uint64_t fileHash = 0, size = 0, sum = 0;
  f.read(magic, 4);
  f.read(reinterpret_cast<char*>(&version), sizeof version);
  f.read(reinterpret_cast<char*>(&fileHash), sizeof fileHash);
  f.read(reinterpret_cast<char*>(&size), sizeof size);
  f.read(reinterpret_cast<char*>(&sum), sizeof sum);
  // The stream is tested first, as a short header leaves fields unread. The 256 MiB cap comes
  // before the resize, so a corrupt size cannot ask for a huge buffer.
  if (!f || std::memcmp(magic, kMagic, 4) != 0 || version != kFormatVersion || fileHash != hash ||
      size > (256u << 20))
    return CacheRead::Damaged;
  data.resize(size_t(size));
  f.read(reinterpret_cast<char*>(data.data()), std::streamsize(size));
  // Bytes left over after the data also count as damage.
  if (!f || f.gcount() != std::streamsize(size) || f.peek() != std::char_traits<char>::eof() ||
      fnv(data.data(), data.size()) != sum) {
    data.clear();
    return CacheRead::Damaged;
  }
  return CacheRead::Ok;
}

bool writeCache(const std::string& path, uint64_t hash, const std::vector<unsigned char>& data) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Written aside and renamed, so a crash mid-write leaves no half file under the name.
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    uint64_t size = data.size(), sum = fnv(data.data(), data.size());
    f.write(kMagic, 4);
    f.write(reinterpret_cast<const char*>(&kFormatVersion), sizeof kFormatVersion);
    f.write(reinterpret_cast<const char*>(&hash), sizeof hash);
    f.write(reinterpret_cast<const char*>(&size), sizeof size);
    f.write(reinterpret_cast<const char*>(&sum), sizeof sum);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!f) return false;
  }
  // The block above has closed the file by now; rename replaces an older file of that name.
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace engine::nav
