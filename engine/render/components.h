#pragma once
// What scenes put on objects to be seen: mesh renderers, cameras, the sun, fog.
// Particles are in particles.h. All of them are reflected, so scene files set their
// fields by the names below.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace engine {

// Draws a mesh (a primitive or a mesh made in code, by name) at its object's transform.
// Material slot i colours the mesh's submesh i; a slot with no material is plain white.
// The colour a slot draws with is its material's colour, times `color` for slot 0,
// unless setMaterialColor gave the slot a colour of its own for this renderer.
class MeshRenderer : public Component {
  IH_COMPONENT(MeshRenderer)
 public:
  std::string mesh = "cube";
  Color color{1, 1, 1, 1};
  std::vector<AssetRef<Material>> materials;
  bool castShadows = true;
  // Metres from the camera beyond which the mesh is neither drawn nor casts a shadow
  // (small dressing); 0 draws it at any distance.
  float drawDistance = 0;
  // Drawn after the other opaque surfaces: a large floor or wall that much stands in
  // front of (the ground under everything), so the pixels hidden behind those fail the
  // depth test instead of being lit twice.
  bool drawLast = false;
  float flash = 0;  // 0..1 of white light added (a struck body's flash), not saved


  // This renderer's own colour for one slot, leaving the shared material untouched.
  void setMaterialColor(size_t index, Color c);
  // The colour slot `index` draws with now.
  Color materialColor(size_t index) const;
  // The material in slot `index`, or nullptr.
  Material* material(size_t index) const;

  // Mesh library index, or -1 (the unknown name is reported once).
  int meshIndex();
  // Enabled renderers on active objects, of every world.
  static const std::vector<MeshRenderer*>& all();

  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<Color> ownColors_;
  std::vector<bool> hasOwnColor_;
  int meshIndex_ = -1;
  std::string resolvedMesh_;
  bool resolved_ = false;
  size_t slot_ = SIZE_MAX;
};

// A point of view. Of the enabled cameras on active objects, the one with the highest
// `depth` draws the scene (the first made wins a tie); it looks along its transform's
// forward (+z), with y up. Screen points are pixels from the top-left corner, with z the
// distance in front of the camera.
class Camera : public Component {
  IH_COMPONENT(Camera)
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.1f;
  float farClip = 1000;
  float depth = 0;
  Color background{0.2f, 0.24f, 0.3f, 1};
  // A shake: the view is moved by `viewOffset` (metres, along the camera's own axes)
  // and rolled by `viewRoll` degrees, without moving the camera's object.
  Vec3 viewOffset{0};
  float viewRoll = 0;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // Screen size the helpers use: the renderer's, or 1280 × 720 when none is installed.
  Vec2 screenSize() const;
  Vec3 worldToScreen(Vec3 world) const;
  Vec3 screenToWorld(Vec3 screen) const;
  // A ray from the camera through a screen point (direction normalised).
  void screenRay(Vec2 screen, Vec3& origin, Vec3& direction) const;

  // The camera that draws `world` now, or nullptr.
  static Camera* current(const World& world);
  static const std::vector<Camera*>& all();

  void onEnable() override;
  void onDisable() override;

 private:
  size_t slot_ = SIZE_MAX;
};

// The sun: a directional light shining along its transform's forward, plus the ambient
// light of the whole scene. Of the enabled ones, the first made lights the scene; with
// none, a soft default light from above keeps things visible.
class Light : public Component {
  IH_COMPONENT(Light)
 public:
  Color color{1, 0.96f, 0.9f, 1};
  float intensity = 1;
  Color ambient{0.38f, 0.4f, 0.46f, 1};
  bool shadows = true;
  float shadowStrength = 0.75f;  // 0: shadows invisible, 1: only ambient in shadow

  static Light* current(const World& world);
  static const std::vector<Light*>& all();

  void onEnable() override;
  void onDisable() override;

 private:
  size_t slot_ = SIZE_MAX;
};

// Distance fog while enabled: surfaces fade into `color` from `start` to `end` metres.
// Of several enabled, the first made applies.
class Fog : public Component {
  IH_COMPONENT(Fog)
 public:
  Color color{0.62f, 0.66f, 0.72f, 1};
  float start = 40;
  float end = 250;

  static Fog* current(const World& world);
  static const std::vector<Fog*>& all();

  void onEnable() override;
  void onDisable() override;

 private:
  size_t slot_ = SIZE_MAX;
};

// The sky behind everything: a gradient from `horizon` to `zenith`, the sun's disc and
// glow in the Light's direction, and a far silhouette of hills and a city skyline along
// the horizon. With a Fog on, the horizon takes the fog's colour, so distant walls fade
// into the sky instead of standing out against it. Replaces the camera's background.
// Of several enabled, the first made applies.
class Sky : public Component {
  IH_COMPONENT(Sky)
 public:
  Color zenith{0.3f, 0.48f, 0.75f, 1};
  Color horizon{0.72f, 0.78f, 0.84f, 1};
  Color ground{0.32f, 0.32f, 0.3f, 1};    // below the horizon, where no floor covers it
  Color sunColor{1, 0.9f, 0.7f, 1};
  float sunGlow = 0.6f;                   // 0: no glow, 1: a bright halo
  float hills = 1;                        // height of the hills, 0 for none
  float skyline = 1;                      // height of the city's buildings, 0 for none
  Color silhouette{0.36f, 0.4f, 0.48f, 1};  // the far hills and buildings (fogged by distance)

  static Sky* current(const World& world);
  static const std::vector<Sky*>& all();

  void onEnable() override;
  void onDisable() override;

 private:
  size_t slot_ = SIZE_MAX;
};

}  // namespace engine
