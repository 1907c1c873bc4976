#pragma once
// The forward renderer over OpenGL ES 3.0: every enabled MeshRenderer, lit by the sun
// (with a shadow map when the light asks for it) and ambient light, fogged, seen by the
// current camera; then particles; then the Draw2D overlay. Renderers with the same mesh
// are drawn together with instancing, whatever their materials and colours, so a few
// hundred props cost a few dozen draw calls.
//
// In a window a frame is drawn straight into the window's buffers and shown when the
// next one starts (see drawFrame); offscreen it is drawn into the renderer's own
// framebuffer and kept. capture() and screenshot() read the last frame offscreen
// (drawing it first when the world has moved on since); in a window they draw the frame
// again and read it before it is shown.
//
// Every GPU object is rebuilt from its CPU copy when the surface's context changes
// (a phone dropping it in the background, or forceContextLoss() in a test).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/window.h"
#include "engine/render/draw2d.h"
#include "engine/render/quality.h"

namespace engine {

class World;
class Settings;
class System;
class ParticleSystem;
class Sky;
class Fog;

struct RenderConfig {
  int width = 1280;
  int height = 720;
  bool offscreen = false;       // true: never try a window
  std::string title = "Ironhold";
  bool vsync = true;
  int shadowMapSize = 2048;     // 0 turns sun shadows off
  float shadowDistance = 60;    // metres in front of the camera that get shadows
  int shadowSamples = 4;        // shadow map lookups a lit pixel: 4 (soft edges) or 1
  float resolutionScale = 1;    // 0.5..1: the world is drawn this much smaller, then stretched
  int frameCap = 60;            // frames per second a window shows at most (the main loop waits)
  // False: frames are drawn only when a picture is asked for (capture, screenshot), so
  // long headless runs cost no drawing at all.
  bool renderEveryFrame = true;
};

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int meshInstances = 0;  // mesh renderers drawn (after culling)
  int particles = 0;
  int overlayVertices = 0;
  float cpuMilliseconds = 0;  // drawFrame, including the wait for the frame to finish
};

// A picture: rows from the top, RGBA8.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  Color pixel(int x, int y) const;
};
// Writes a picture as PNG; false (and one log line) when it cannot.
bool writePng(const std::string& path, const Image& image);

class Renderer {
 public:
  // A window when the config allows one and a display is there, otherwise offscreen
  // (one log line says so). Offscreen, the GLES 3 context is made for the first picture;
  // when none can be had, one log line says so and pictures come out empty. (`error` is
  // kept for callers; nothing fails at creation any more.)
  static std::unique_ptr<Renderer> create(World& world, const RenderConfig& config, std::string& error);
  ~Renderer();

  // Offscreen, the graphics context is made when the first frame is drawn or captured.
  GraphicsSurface& surface();
  bool hasContext() const { return surface_ != nullptr; }
  Window* window() const { return window_; }  // nullptr offscreen
  bool offscreen() const { return window_ == nullptr; }
  AppLifecycle& lifecycle();
  Draw2D& draw2d() { return draw2d_; }
  int width() const;
  int height() const;
  const RenderConfig& config() const { return config_; }

  // Re-reads [graphics] (engine/render/quality.h) and uses it from the next frame on:
  // shadow map size and distance, resolution scale, frame cap. Without a quality preset
  // in the settings a software rasteriser gets "medium", anything else "high".
  void applySettings(const Settings& settings);
  // What the last applySettings chose (the preset name and the numbers in use).
  const GraphicsQuality& quality() const { return quality_; }

  // Draws the world as it is now. Offscreen the frame is finished when this returns; in
  // a window it is shown by the next drawFrame (once the rasteriser has filled it) or by
  // presentPending, whichever comes first. The world's OverlaySource queues its overlay
  // first, once per overlay queue.
  void drawFrame();
  // Shows the frame drawn last in the window if it is not shown yet (the main loop calls
  // it before it waits out the frame cap). Offscreen, nothing.
  void presentPending();
  // Shows the last drawn frame again without drawing (a window uncovered or restored
  // while no frames run). Nothing before the first frame; offscreen, nothing.
  void presentLast();
  // Advances particle systems by `dt` seconds of game time.
  void simulateParticles(float dt);
  // Empties the overlay queue (the start of every frame); the OverlaySource fills it
  // again when the frame is drawn.
  void beginFrame();

  // The last frame as a picture (drawn now if a world frame has run since, or none was
  // drawn yet).
  Image capture();
  // Writes the last frame as PNG; false (and one log line) when it cannot.
  bool screenshot(const std::string& path);

  // Throws the graphics context away and makes a new one, as a phone may; the next
  // frame rebuilds every GPU resource.
  void forceContextLoss();
  // How many times GPU resources were built (1 after the first frame).
  uint32_t buildCount() const { return buildCount_; }
  // Offscreen only: draw at another size from the next frame on.
  void resizeOffscreen(int width, int height);

  const RenderStats& stats() const { return stats_; }
  // GPU memory held by material textures (mip levels included).
  size_t textureBytes() const;

  // Registers the services and the frame system with the world (render::install does
  // this); the destructor takes them out again.
  void attach();

  struct Gpu;  // GL objects (renderer.cpp)

 private:
  // Draws the frame (scene, stretch, overlay) into the window's back buffer or our own
  // framebuffer, without showing it.
  void composeFrame();
  Renderer(World& world, const RenderConfig& config);
  bool ensureSurface();
  void ensureResources();
  void drawScene();
  void drawParticles(const Mat4& viewProj, Vec3 camRight, Vec3 camUp);
  void drawSky(const Sky& sky, const Mat4& viewRotProj, Vec3 lightDir, const Fog* fog);
  void paintSkyBand(const Sky& sky, Vec3 lightDir, const Fog* fog);
  void drawOverlay();
  void uploadTextures();
  bool framePending() const;

  World& world_;
  RenderConfig config_;
  std::unique_ptr<System> system_;
  std::unique_ptr<GraphicsSurface> surface_;
  Window* window_ = nullptr;
  int offscreenWidth_ = 0, offscreenHeight_ = 0;  // until the offscreen surface exists
  bool surfaceFailed_ = false;
  AppLifecycle offscreenLifecycle_;
  Draw2D draw2d_;
  std::unique_ptr<Gpu> gpu_;
  uint32_t builtGeneration_ = 0;
  uint32_t buildCount_ = 0;
  uint64_t drawnFrame_ = UINT64_MAX;  // world frame count of the last drawn frame
  uint64_t drawnSerial_ = 0;          // bumped by every drawFrame
  bool overlaySourced_ = false;       // the OverlaySource has queued into this queue
  bool unshown_ = false;              // a window frame drawn and not shown yet
  RenderStats stats_;
  GraphicsQuality quality_;
  std::unique_ptr<Settings> appliedSettings_;  // kept to settle the default preset once the GPU is known
  bool weakDevice_ = false;
  bool deviceKnown_ = false;
};

}  // namespace engine
