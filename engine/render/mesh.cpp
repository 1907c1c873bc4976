#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

void MeshData::finish() {
  uint32_t covered = submeshes.empty() ? 0 : submeshes.back().firstIndex + submeshes.back().indexCount;
  if (covered < indices.size() || submeshes.empty())
    submeshes.push_back({covered, uint32_t(indices.size()) - covered});
  if (positions.empty()) {
    boundsMin = boundsMax = Vec3(0);
    return;
  }
  boundsMin = boundsMax = positions[0];
  for (const Vec3& p : positions) {
    boundsMin = glm::min(boundsMin, p);
    boundsMax = glm::max(boundsMax, p);
  }
}

uint32_t MeshBuilder::vertex(Vec3 position, Vec3 normal, Vec2 uv) {
  data_.positions.push_back(position);
  data_.normals.push_back(normal);
  data_.uvs.push_back(uv);
  return uint32_t(data_.positions.size() - 1);
}

void MeshBuilder::triangle(uint32_t a, uint32_t b, uint32_t c) {
  data_.indices.insert(data_.indices.end(), {a, b, c});
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  Vec3 n = glm::normalize(glm::cross(b - a, c - a));
  uint32_t i = vertex(a, n, {0, 0});
  vertex(b, n, {1, 0});
  vertex(c, n, {1, 1});
  vertex(d, n, {0, 1});
  triangle(i, i + 1, i + 2);
  triangle(i, i + 2, i + 3);
}

void MeshBuilder::box(Vec3 center, Vec3 size) {
  const Vec3 h = size * 0.5f;
  const Vec3 X(h.x, 0, 0), Y(0, h.y, 0), Z(0, 0, h.z);
  // (normal, u, v) with cross(u, v) = normal.
  const Vec3 faces[6][3] = {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}};
  for (const auto& f : faces) {
    Vec3 c = center + f[0], u = f[1], v = f[2];
    quad(c - u - v, c + u - v, c + u + v, c - u + v);
  }
}

namespace {

// Rings of a body of revolution around y, joined into quads. Each ring: centre height,
// polar angle (0 = up). Normals are those of a sphere, which also makes the straight
// part of a capsule come out right (its rings sit at the equator).
void revolve(MeshBuilder& b, Vec3 center, float radius, const std::vector<std::pair<float, float>>& rings,
             int slices) {
  std::vector<uint32_t> prev, cur;
  bool prevPole = false;
  for (size_t k = 0; k < rings.size(); ++k) {
    float y = rings[k].first, phi = rings[k].second;
    cur.clear();
    for (int j = 0; j <= slices; ++j) {
      float theta = 2 * kPi * float(j) / float(slices);
      Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      Vec2 uv(float(j) / float(slices), float(k) / float(rings.size() - 1));
      cur.push_back(b.vertex(center + Vec3(0, y, 0) + n * radius, n, uv));
    }
    // A ring at a pole is one point: of each quad touching it only one triangle has area.
    const bool pole = std::abs(std::sin(phi)) < 1e-6f;
    if (!prev.empty())
      for (int j = 0; j < slices; ++j) {
        // Along the ring then down the body: cross points outward.
        if (!prevPole) b.triangle(prev[size_t(j)], prev[size_t(j) + 1], cur[size_t(j) + 1]);
        if (!pole) b.triangle(prev[size_t(j)], cur[size_t(j) + 1], cur[size_t(j)]);
      }
    prevPole = pole;
    std::swap(prev, cur);
  }
}

}  // namespace

void MeshBuilder::sphere(Vec3 center, float radius, int slices, int stacks) {
  std::vector<std::pair<float, float>> rings;
  for (int i = 0; i <= stacks; ++i) rings.emplace_back(0.f, kPi * float(i) / float(stacks));
  revolve(*this, center, radius, rings, slices);
}

void MeshBuilder::capsule(Vec3 center, float radius, float height, int slices, int stacks) {
  float half = std::max(height * 0.5f - radius, 0.f);
  std::vector<std::pair<float, float>> rings;
  for (int i = 0; i <= stacks; ++i) rings.emplace_back(half, 0.5f * kPi * float(i) / float(stacks));
  for (int i = 0; i <= stacks; ++i) rings.emplace_back(-half, 0.5f * kPi * (1 + float(i) / float(stacks)));
  revolve(*this, center, radius, rings, slices);
}

void MeshBuilder::cylinder(Vec3 center, float radius, float height, int slices) {
  float h = height * 0.5f;
  std::vector<uint32_t> top, bottom;
  for (int j = 0; j <= slices; ++j) {
    float theta = 2 * kPi * float(j) / float(slices);
    Vec3 n(std::cos(theta), 0, std::sin(theta));
    float u = float(j) / float(slices);
    top.push_back(vertex(center + n * radius + Vec3(0, h, 0), n, {u, 1}));
    bottom.push_back(vertex(center + n * radius - Vec3(0, h, 0), n, {u, 0}));
  }
  for (int j = 0; j < slices; ++j) {
    size_t a = size_t(j), b = a + 1;
    triangle(top[a], top[b], bottom[b]);
    triangle(top[a], bottom[b], bottom[a]);
  }
  // Each cap a fan from its first corner: flat, so two triangles fewer than a fan from
  // the centre and the same picture.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap == 0 ? h : -h;
    Vec3 n(0, cap == 0 ? 1.f : -1.f, 0);
    std::vector<uint32_t> ring;
    for (int j = 0; j < slices; ++j) {
      float theta = 2 * kPi * float(j) / float(slices);
      Vec2 d(std::cos(theta), std::sin(theta));
      ring.push_back(vertex(center + Vec3(d.x * radius, y, d.y * radius), n, Vec2(0.5f) + d * 0.5f));
    }
    for (int j = 1; j + 1 < slices; ++j) {
      if (cap == 0) triangle(ring[0], ring[size_t(j) + 1], ring[size_t(j)]);
      else triangle(ring[0], ring[size_t(j)], ring[size_t(j) + 1]);
    }
  }
}

void MeshBuilder::append(const MeshData& mesh, const Mat4& transform) {
  uint32_t base = uint32_t(data_.positions.size());
  Mat4 normalMatrix = glm::transpose(glm::inverse(transform));
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    Vec3 p = Vec3(transform * Vec4(mesh.positions[i], 1));
    Vec3 n = glm::normalize(Vec3(normalMatrix * Vec4(mesh.normals[i], 0)));
    vertex(p, n, i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0));
  }
  // A mirroring transform turns every face inside out; swap two corners to undo it.
  bool mirrored = glm::determinant(Mat4(transform)) < 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t a = base + mesh.indices[i], b = base + mesh.indices[i + 1], c = base + mesh.indices[i + 2];
    if (mirrored) std::swap(b, c);
    triangle(a, b, c);
  }
}

void MeshBuilder::nextSubmesh() {
  uint32_t n = uint32_t(data_.indices.size());
  data_.submeshes.push_back({submeshStart_, n - submeshStart_});
  submeshStart_ = n;
}

MeshData MeshBuilder::build() {
  MeshData out = std::move(data_);
  data_ = {};
  submeshStart_ = 0;
  out.finish();
  return out;
}

MeshData makeCube() {
  MeshBuilder b;
  b.box(Vec3(0), Vec3(1));
  return b.build();
}

MeshData makeSphere() {
  MeshBuilder b;
  b.sphere(Vec3(0), 0.5f);
  return b.build();
}

MeshData makeCapsule() {
  MeshBuilder b;
  b.capsule(Vec3(0), 0.5f, 2.f);
  return b.build();
}

MeshData makeCylinder() {
  MeshBuilder b;
  b.cylinder(Vec3(0), 0.5f, 2.f);
  return b.build();
}

MeshData makePlane() {
  MeshBuilder b;
  const Vec3 u(0, 0, 5), v(5, 0, 0);  // cross(u, v) = +y
  b.quad(-u - v, u - v, u + v, -u + v);
  return b.build();
}

MeshData makeQuad() {
  MeshBuilder b;
  const Vec3 u(0, 0.5f, 0), v(0.5f, 0, 0);  // cross(u, v) = -z
  b.quad(-u - v, u - v, u + v, -u + v);
  return b.build();
}

MeshLibrary& MeshLibrary::global() {
  static MeshLibrary library;
  return library;
}

MeshLibrary::MeshLibrary() {
  add("cube", makeCube());
  add("sphere", makeSphere());
  add("capsule", makeCapsule());
  add("cylinder", makeCylinder());
  add("plane", makePlane());
  add("quad", makeQuad());
  // Stand-ins of the round primitives: under 10 pixels the coarse one's facets are under
  // a pixel, under 3 the tiny one's outline is within a pixel of the round one's, and
  // under 1.5 (a distant figure's limbs, hands and heads; most of a crowd's shadow) a
  // four-sided speck's outline is.
  auto standIns = [this](const std::string& name, MeshData coarse, MeshData tiny, MeshData speck) {
    const int c = add(name + "_coarse", std::move(coarse));
    setCoarse(find(name), c, 10);
    const int t = add(name + "_tiny", std::move(tiny));
    setCoarse(c, t, 3);
    setCoarse(t, add(name + "_speck", std::move(speck)), 1.5f);
  };
  MeshBuilder c, t, s;
  c.sphere(Vec3(0), 0.5f, 8, 6);
  t.sphere(Vec3(0), 0.5f, 6, 4);
  s.sphere(Vec3(0), 0.5f, 4, 2);
  standIns("sphere", c.build(), t.build(), s.build());
  c.capsule(Vec3(0), 0.5f, 2.f, 8, 2);
  t.capsule(Vec3(0), 0.5f, 2.f, 6, 1);
  s.cylinder(Vec3(0), 0.5f, 2.f, 4);  // its rounded ends are within a pixel of flat ones
  standIns("capsule", c.build(), t.build(), s.build());
  c.cylinder(Vec3(0), 0.5f, 2.f, 8);
  t.cylinder(Vec3(0), 0.5f, 2.f, 6);
  s.cylinder(Vec3(0), 0.5f, 2.f, 4);
  standIns("cylinder", c.build(), t.build(), s.build());
  for (const char* shape : {"capsule", "cylinder"})
    for (const char* level : {"", "_coarse", "_tiny", "_speck"})
      entries_[size_t(find(std::string(shape) + level))].roundAboutY = true;
}

void MeshLibrary::setCoarse(int index, int coarseIndex, float belowPixels) {
  if (index < 0 || index >= count() || coarseIndex >= count() || coarseIndex == index) return;
  entries_[size_t(index)].coarse = coarseIndex;
  entries_[size_t(index)].coarseBelow = belowPixels;
}

int MeshLibrary::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? -1 : it->second;
}

int MeshLibrary::add(const std::string& name, MeshData mesh) {
  if (mesh.submeshes.empty()) mesh.finish();
  auto it = byName_.find(name);
  if (it != byName_.end()) {
    Entry& e = entries_[size_t(it->second)];
    e.data = std::move(mesh);
    ++e.version;
    return it->second;
  }
  entries_.push_back({name, std::move(mesh), 1});
  int index = int(entries_.size() - 1);
  byName_.emplace(name, index);
  return index;
}

}  // namespace engine
