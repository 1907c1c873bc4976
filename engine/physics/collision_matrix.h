#pragma once
// Which object layers touch each other. Every pair collides unless content/physics.txt
// says otherwise; queries are not affected (they take their own layer masks).
//
// File format, one statement a line, `#` starts a comment, names as in layers.txt
// (quote names that hold spaces):
//   ignore Player "Ignore Raycast"     # these two layers never touch
//   gravity 0 -9.81 0                  # world gravity, m/s²
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace engine {

class CollisionMatrix {
 public:
  CollisionMatrix() { rows_.fill(~0u); }

  bool collides(int a, int b) const { return (rows_[size_t(a & 31)] >> (b & 31)) & 1u; }
  void setCollides(int a, int b, bool on);
  // Layers that layer `a` touches, as a mask.
  uint32_t row(int a) const { return rows_[size_t(a & 31)]; }

  // Reads the statements above into this matrix (names resolved through `layers`).
  // A bad line is reported as "file:line: ..." and skipped; false if any line was bad.
  bool loadFile(const std::string& path, const Layers& layers, Vec3* gravity = nullptr);
  bool loadText(const std::string& text, const std::string& file, const Layers& layers, Vec3* gravity = nullptr);

 private:
  std::array<uint32_t, Layers::kCount> rows_;
};

}  // namespace engine
