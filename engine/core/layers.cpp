/*
 * Keeps a table of 32 layer names, which starts with defaults, is overwritten from a text file or
 * by single calls, and is searched linearly to turn names into indices and bit masks.
 */
#include "engine/core/layers.h"

#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace engine {

Layers& Layers::global() {
  static Layers l;
  return l;
}

Layers::Layers() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
}

bool Layers::loadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  int n = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int index = -1;
    s >> index;
    std::string name;
    std::getline(s >> std::ws, name);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    // A line without a leading number leaves the stream failed, so name stays empty and the line
    // is refused. "2 Ignore Raycast" gives index 2 and keeps the inner space. Good lines before
    // and after a bad one still take effect.
    if (index < 0 || index >= kCount || name.empty()) {
      logLine(path, ":", n, ": expected 'index name' with index 0..31, got '", line, "'");
      ok = false;
      continue;
    }
    names_[size_t(index)] = name;
  }
  return ok;
}

int Layers::indexOf(std::string_view name) const {
  for (int i = 0; i < kCount; ++i)
    if (names_[size_t(i)] == name) return i;
  return -1;
}

const std::string& Layers::nameOf(int index) const {
  // Static, so the reference returned for an index out of range stays valid after the call.
  static const std::string none;
  return index >= 0 && index < kCount ? names_[size_t(index)] : none;
}

void Layers::setName(int index, std::string name) {
  if (index >= 0 && index < kCount) names_[size_t(index)] = std::move(name);
}

uint32_t Layers::mask(std::initializer_list<std::string_view> names) const {
  uint32_t m = 0;
  for (auto n : names) {
    int i = indexOf(n);
    // In a fresh table, "Default" and "UI" give 1 | 32 = 33.
    if (i >= 0) m |= 1u << i;
    else logLine("layers: unknown layer '", n, "'");
  }
  return m;
}

}  // namespace engine
