#pragma once
// Meshes: triangle lists kept on the CPU (so a lost graphics context can rebuild them)
// and known by name. The primitives are always there; game code and tools add meshes
// built in code (a car from boxes, a gate from bars) under names of their own, and a
// MeshRenderer draws any of them by name.
//
// Primitives, all centred on the origin:
//   "cube"      1 × 1 × 1
//   "sphere"    diameter 1
//   "capsule"   height 2 along y, radius 0.5
//   "cylinder"  height 2 along y, radius 0.5
//   "plane"     10 × 10 in x/z, facing +y
//   "quad"      1 × 1 in x/y, facing -z (toward a camera that looks along +z)
//
// Tessellation is kept low (a few hundred triangles for round shapes): phones, and
// Mesa's software rasteriser, pay for every vertex, twice with sun shadows.
//
// Levels of detail: any mesh may name a stand-in (same shape and submeshes in the same
// order, fewer triangles) and the size in pixels under which the renderer draws it
// instead; the stand-in may have one of its own. Sizes are the radius of the mesh's
// bounds on screen (or in shadow map texels for the sun's pass), so the choice follows
// the resolution. The round primitives come with three: "*_coarse" (a few dozen
// triangles, under 10 pixels), "*_tiny" (two dozen, under 3: eyes, hands, distant heads
// and limbs) and "*_speck" (four-sided, 8 to 12 triangles, under 1.5: a crowd far off).
// A mesh made in code registers its own with setCoarse.
//
// Winding: seen from the side a face faces, its corners a, b, c turn so that
// cross(b - a, c - a) points out of that side (the renderer culls the other side).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// A run of indices drawn with one material slot (slot i = MeshRenderer material i).
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> submeshes;  // at least one once built
  Vec3 boundsMin{0}, boundsMax{0};

  size_t triangleCount() const { return indices.size() / 3; }
  // Recomputes the bounds; closes the last submesh over the remaining indices.
  void finish();
};

// Composes meshes in code, one material slot after another.
//   MeshBuilder b;
//   b.box({0, 0.5f, 0}, {2, 1, 4});           // slot 0: the body
//   b.nextSubmesh();
//   b.box({0, 1.2f, 0.3f}, {1.8f, 0.5f, 2});   // slot 1: the windows
//   MeshLibrary::global().add("car", b.build());
class MeshBuilder {
 public:
  // Adds one vertex; returns its index.
  uint32_t vertex(Vec3 position, Vec3 normal, Vec2 uv = {0, 0});
  void triangle(uint32_t a, uint32_t b, uint32_t c);
  // A flat quad a-b-c-d (in turn, seen from its front).
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
  void box(Vec3 center, Vec3 size);
  void sphere(Vec3 center, float radius, int slices = 16, int stacks = 12);
  // Upright (along y) cylinder with caps.
  void cylinder(Vec3 center, float radius, float height, int slices = 16);
  // Upright capsule: `height` tip to tip.
  void capsule(Vec3 center, float radius, float height, int slices = 16, int stacks = 4);
  // Another mesh, transformed.
  void append(const MeshData& mesh, const Mat4& transform = Mat4(1));
  // Starts the next material slot.
  void nextSubmesh();
  MeshData build();

 private:
  MeshData data_;
  uint32_t submeshStart_ = 0;
};

// All meshes by name. Replacing a mesh under the same name bumps its version so the
// renderer uploads it again.
class MeshLibrary {
 public:
  static MeshLibrary& global();

  // Index of a mesh, or -1 when there is none by that name.
  int find(std::string_view name) const;
  int add(const std::string& name, MeshData mesh);
  const MeshData& mesh(int index) const { return entries_[size_t(index)].data; }
  const std::string& name(int index) const { return entries_[size_t(index)].name; }
  uint32_t version(int index) const { return entries_[size_t(index)].version; }
  int count() const { return int(entries_.size()); }
  // The coarse stand-in of a mesh (same shape and submeshes, fewer triangles), or -1.
  int coarse(int index) const { return entries_[size_t(index)].coarse; }
  // Draws `coarseIndex` for `index` while the mesh covers fewer than `belowPixels`
  // (radius on screen); -1 takes the stand-in away.
  void setCoarse(int index, int coarseIndex, float belowPixels);
  // True for the capsule and the cylinder (and their stand-ins): round about their y axis,
  // so their x and z scales alone say how fine their facets must be.
  bool roundAboutY(int index) const { return entries_[size_t(index)].roundAboutY; }
  // The level to draw for a mesh that covers `pixels`: the mesh, or the smallest of its
  // stand-ins whose size allows it.
  int detailFor(int index, float pixels) const {
    for (;;) {
      const Entry& e = entries_[size_t(index)];
      if (e.coarse < 0 || pixels >= e.coarseBelow) return index;
      index = e.coarse;
    }
  }

 private:
  MeshLibrary();
  struct Entry {
    std::string name;
    MeshData data;
    uint32_t version = 1;
    int coarse = -1;
    float coarseBelow = 0;
    bool roundAboutY = false;
  };
  std::vector<Entry> entries_;
  std::unordered_map<std::string, int> byName_;
};

// The primitives, built fresh.
MeshData makeCube();
MeshData makeSphere();
MeshData makeCapsule();
MeshData makeCylinder();
MeshData makePlane();
MeshData makeQuad();

}  // namespace engine
