/*
 * Parses the layer rules and gravity of a settings text into a symmetric table of bits, one 32-bit
 * row a layer. A bad line is logged with its number and skipped, so the good lines around it still
 * take effect.
 */
#include "engine/physics/collision_matrix.h"

#include <sstream>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/module_support.h"

namespace engine {

// Indices wrap to 0..31, so 33 means layer 1. Both rows are written together, which keeps the
// table symmetric and lets either layer be asked first.
void CollisionMatrix::setCollides(int a, int b, bool on) {
  a &= 31;
  b &= 31;
  if (on) {
    rows_[size_t(a)] |= 1u << b;
    rows_[size_t(b)] |= 1u << a;
  } else {
    rows_[size_t(a)] &= ~(1u << b);
    rows_[size_t(b)] &= ~(1u << a);
  }
}

namespace {

// stof stops at the first character it can't use: "1.5x" reads 3 of 4 characters and is refused.
// Text that is no number throws, which also gives false.
bool readFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

bool CollisionMatrix::loadText(const std::string& text, const std::string& file, const Layers& layers, Vec3* gravity) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> w;
  int n = 0;
  bool ok = true;
  auto bad = [&](const std::string& what) {
    logLine(file, ":", n, ": ", what);
    ok = false;
  };
  while (std::getline(in, line)) {
    ++n;
    if (!splitWords(line, w)) {
      bad("unclosed quote");
      continue;
    }
    if (w.empty()) continue;
    if (w[0] == "ignore" || w[0] == "collide") {
      if (w.size() != 3) {
        bad("expected '" + w[0] + " LayerA LayerB'");
        continue;
      }
      int a = layers.indexOf(w[1]), b = layers.indexOf(w[2]);
      if (a < 0 || b < 0) {
        bad("unknown layer '" + (a < 0 ? w[1] : w[2]) + "'");
        continue;
      }
      setCollides(a, b, w[0] == "collide");
    } else if (w[0] == "gravity") {
      Vec3 g;
      if (w.size() != 4 || !readFloat(w[1], g.x) || !readFloat(w[2], g.y) || !readFloat(w[3], g.z)) {
        bad("expected 'gravity X Y Z'");
        continue;
      }
      // Written only once all three numbers have parsed, so a bad line leaves the caller's gravity
      // as it was.
      if (gravity) *gravity = g;
    } else {
      bad("unknown statement '" + w[0] + "' (expected ignore, collide or gravity)");
    }
  }
  return ok;
}

bool CollisionMatrix::loadFile(const std::string& path, const Layers& layers, Vec3* gravity) {
  std::string text;
  return readTextFile(path, text) && loadText(text, path, layers, gravity);
}

}  // namespace engine
