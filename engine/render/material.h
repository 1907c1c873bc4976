#pragma once
// Materials: how a surface looks. Shared by every renderer that names it; a renderer
// that needs its own colour for one slot tints it (MeshRenderer::setMaterialColor)
// instead of changing the shared material.
//
// Loaded by name from content/materials/NAME.mat, a `key = value` text file:
//   # burnt walls
//   color = 0.2 0.18 0.16        # three or four numbers 0..1, or #rrggbb / #rrggbbaa
//   emissive = 0 0 0             # added light, same forms
//   specular = 0.1               # 0..1, strength of the highlight
//   shininess = 16               # highlight tightness
//   unlit = false                # true: colour as is, no light, no shadow
//   texture = brick              # albedo picture (texture.h), multiplied by the colour
//   tiling = 0.5                 # repeats per metre (box) or per mesh UV unit; or "u v"
//   uv = box                     # box: projected on the object's own faces, in metres,
//                                #   so a stretched cube keeps its bricks square; mesh:
//                                #   the mesh's own texture coordinates
//   wrap = repeat                # or clamp
// Unknown keys and bad values are reported (file, line, key) and the default kept.
// An alpha below 1 draws the surface blended (straight alpha) after solid ones.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/render/texture.h"

namespace engine {

class Material : public Asset {
 public:
  static constexpr const char* kAssetType = "Material";

  Color color{1, 1, 1, 1};
  Color emissive{0, 0, 0, 1};
  float specular = 0.15f;
  float shininess = 24;
  bool unlit = false;
  AssetRef<Texture> texture;  // none: the colour alone, as an untextured surface
  Vec2 tiling{1, 1};
  bool meshUv = false;
  bool clamp = false;

  // A material made in code, not cached by the asset library.
  static AssetRef<Material> create(const std::string& name, Color color);
  // Parses the text of a .mat file; problems go to the log under `file`.
  static std::shared_ptr<Material> parse(const std::string& name, const std::string& text,
                                         const std::string& file);
};

// Registers the "Material" loader (content/materials/NAME.mat) with the asset library.
void registerMaterialLoader();

}  // namespace engine
