#pragma once
// Frame statistics, measured inside the running game ([debug] stats = true, or --stats):
// frame time (mean and 95th percentile over the last second), draw calls, triangles,
// physics step time, awake bodies, navigation agents and heap allocations made on the
// game thread in the frame (the panel shows ours and the graphics driver's apart).
//
// - In a window they show as a small panel in the top left corner, over the UI.
// - With an event log open, one "frame-stats" record per second of the unscaled clock
//   (the virtual clock in headless runs) carries the same figures over that second;
//   tools/frame_stats.py turns a log into a table of percentiles. Off by default, as
//   timings would make two runs' logs differ.
//
// A frame's time is wall time from one frame's start to the next: in a window that is
// what the player sees (waits for the display included); headless, the work alone.
#include <array>
#include <cstdint>

#include "engine/core/world.h"
#include "engine/render/draw2d.h"

namespace engine {
class Renderer;
class PhysicsWorld;
class Navigation;
}  // namespace engine

namespace app {

struct FrameFigures {
  double frameMs = 0;        // the whole frame
  double physicsMs = 0;      // every physics step of the frame
  double navigationMs = 0;   // the crowd update
  int drawCalls = 0, triangles = 0;  // the last frame drawn
  int awakeBodies = 0;
  int agents = 0;
  int64_t allocations = -1;  // on the game thread; -1 when nothing counts them
  int64_t driverAllocations = -1;  // of those, asked by the graphics driver's own code
};

class FrameStats final : public engine::System, public engine::OverlaySource {
 public:
  // Any module pointer may be null (that figure stays 0). Adds itself to the world's
  // systems and, for the panel, wraps the world's OverlaySource.
  FrameStats(engine::World& world, engine::Renderer* renderer, engine::PhysicsWorld* physics,
             engine::Navigation* navigation, bool panel);
  ~FrameStats() override;
  FrameStats(const FrameStats&) = delete;
  FrameStats& operator=(const FrameStats&) = delete;

  void frameStart(engine::World& world) override;
  void physicsStep(engine::World& world, float dt) override;
  void queueOverlay(engine::Draw2D& overlay) override;

  // The last finished frame, and the window over the last second.
  const FrameFigures& last() const { return last_; }
  double meanFrameMs() const { return meanMs_; }
  double p95FrameMs() const { return p95Ms_; }
  int recordsWritten() const { return records_; }

 private:
  void finishFrame(double frameMs, int64_t allocations, int64_t driverAllocations);
  void summarise();
  void writeRecord();
  void drawPanel(engine::Draw2D& overlay);

  engine::World& world_;
  engine::Renderer* renderer_;
  engine::PhysicsWorld* physics_;
  engine::Navigation* navigation_;
  bool panel_;
  engine::OverlaySource* inner_ = nullptr;
  engine::TextureId font_;

  bool started_ = false;
  int64_t frameStartNs_ = 0;
  int64_t allocationsAtStart_ = 0, driverAllocationsAtStart_ = 0;
  double physicsMsThisFrame_ = 0;
  FrameFigures last_;

  // Frame times of the last second of the unscaled clock (a ring).
  static constexpr size_t kWindow = 1024;
  std::array<double, kWindow> ringMs_{};
  std::array<double, kWindow> ringTime_{};
  std::array<double, kWindow> sortScratch_{};
  size_t ringNext_ = 0, ringCount_ = 0;
  double meanMs_ = 0, p95Ms_ = 0;

  // Per record (one second).
  double nextRecordTime_ = 1;
  int recordFrames_ = 0;
  double recordPhysicsMs_ = 0, recordNavigationMs_ = 0, recordMaxMs_ = 0;
  int64_t recordAllocations_ = 0, recordMaxAllocations_ = 0, recordDriverAllocations_ = 0;
  int records_ = 0;
};

}  // namespace app
