#pragma once
// The 32 named object layers. Names come from content/layers.txt ("index name" lines);
// a fresh table has "Default" (0), "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4)
// and "UI" (5). Physics keeps its collision matrix over these indices.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
 public:
  static constexpr int kCount = 32;
  static Layers& global();
  Layers();
  // Reads "index name" lines; false and one log line per bad line.
  bool loadFile(const std::string& path);
  int indexOf(std::string_view name) const;  // -1 if unknown
  const std::string& nameOf(int index) const;
  void setName(int index, std::string name);
  // Mask of the named layers; unknown names are skipped (and reported once each).
  uint32_t mask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, kCount> names_;
};

}  // namespace engine
