/*
 * Measures each frame of the running game from the start of one frame to the start of the next, so
 * a frame's figures are complete only when its successor begins. The start hook takes the clock
 * and the heap counters, the physics hook adds up step times in between, and closing the frame
 * collects the modules' counters. Each closed frame goes into a ring, from which the mean and 95th
 * percentile of the last second are worked out, and into running totals that are written out and
 * cleared about once a second. The panel shows the latest closed frame and is drawn after the
 * overlay source that was there before it.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/events.h"
#include "engine/core/heap_count.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"

namespace app {

namespace {

// The steady clock never runs backwards, so the difference of two readings stays a valid duration
// even when the system's date is changed.
int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A 5×7 pixel font for the panel: capitals, digits and a few signs, one texture row.
constexpr char kGlyphChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.:/-%()";
// One entry per character, in the order of kGlyphChars, because the index found there selects the
// entry here. Each entry holds seven rows from top to bottom, with bit 0x10 as the leftmost of the
// five pixels.
constexpr uint8_t kGlyphRows[][7] = {
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e},  // 0
    {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},  // 1
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f},  // 2
    {0x1e, 0x01, 0x01, 0x0e, 0x01, 0x01, 0x1e},  // 3
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02},  // 4
    {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},  // 5
    {0x0e, 0x10, 0x10, 0x1e, 0x11, 0x11, 0x0e},  // 6
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e},  // 8
    {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x01, 0x0e},  // 9
    {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},  // A
    {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e},  // B
    {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e},  // C
    {0x1e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1e},  // D
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f},  // E
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10},  // F
    {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f},  // G
    {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11},  // H
    {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f},  // L
    {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e},  // O
    {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10},  // P
    {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d},  // Q
    {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11},  // R
    {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e},  // S
    {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a},  // W
    {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f},  // Z
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c},  // .
    {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00},  // :
    {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10},  // /
    {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00},  // -
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // %
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // )
};
// The terminating zero of the string is not a glyph, hence the minus one: 43 characters remain.
constexpr int kGlyphs = int(sizeof kGlyphChars) - 1;
constexpr int kCell = 6;  // glyph width plus a column of space

// Small letters are folded to capitals, the only letters the font has. A character without a
// glyph, such as the space, gives -1, and the caller has to skip it before indexing anything.
int glyphIndex(char c) {
  if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (int i = 0; i < kGlyphs; ++i)
    if (kGlyphChars[i] == c) return i;
  return -1;
}

}  // namespace

// The panel stays off without a renderer, so code that runs under panel_ may use renderer_ without
// testing it.
FrameStats::FrameStats(engine::World& world, engine::Renderer* renderer, engine::PhysicsWorld* physics,
                       engine::Navigation* navigation, bool panel)
    : world_(world), renderer_(renderer), physics_(physics), navigation_(navigation), panel_(panel && renderer) {
  world_.addSystem(this);
  if (panel_) {
    // The source installed so far must be fetched before it is replaced: queueOverlay passes each
    // call on to it, and the destructor puts it back.
    inner_ = world_.service<engine::OverlaySource>();
    world_.setService<engine::OverlaySource>(this);
    // Zero filled, so pixels without a glyph bit stay transparent and each cell keeps its sixth
    // column blank.
    uint8_t pixels[kGlyphs * kCell * 7 * 4] = {};
    const int width = kGlyphs * kCell;
    for (int g = 0; g < kGlyphs; ++g)
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
          if (kGlyphRows[g][y] & (0x10 >> x)) {
            // The glyphs stand side by side in one strip 43 * 6 = 258 pixels wide. Glyph 1, row 2,
            // column 3 lands at (2 * 258 + 9) * 4 = byte 2100.
            uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(g * kCell + x)) * 4;
            p[0] = p[1] = p[2] = p[3] = 255;
          }
    font_ = renderer_->draw2d().createTexture(width, 7, pixels, false);
  }
}

FrameStats::~FrameStats() {
  world_.removeSystem(this);
  if (panel_) {
    // The slot is handed back only while this object still fills it, so a source installed later
    // is not replaced by the older one.
    if (world_.service<engine::OverlaySource>() == this) world_.setService<engine::OverlaySource>(inner_);
    renderer_->draw2d().destroyTexture(font_);
  }
}

// Closes the previous frame and opens the next with the same readings, so no time falls between
// two frames. The first call has nothing to close and only takes its readings. A negative counter
// means nothing is counting, and is passed on as -1 instead of a difference.
void FrameStats::frameStart(engine::World&) {
  const int64_t now = nowNs();
  const int64_t allocations = engine::heapAllocationsThisThread();
  const int64_t driver = engine::heapAllocationsApartThisThread();
  if (started_)
    finishFrame(double(now - frameStartNs_) / 1e6, allocations < 0 ? -1 : allocations - allocationsAtStart_,
                driver < 0 ? -1 : driver - driverAllocationsAtStart_);
  started_ = true;
  frameStartNs_ = now;
  allocationsAtStart_ = allocations;
  driverAllocationsAtStart_ = driver;
  // Cleared only after finishFrame has used the sum of the frame just closed.
  physicsMsThisFrame_ = 0;
}

// Adds rather than assigns, since one frame can hold several physics steps; a frame without a step
// keeps zero.
void FrameStats::physicsStep(engine::World&, float) {
  // Runs after the physics system's step (added later), so its figures are this step's.
  if (physics_) physicsMsThisFrame_ += physics_->stats().stepMicros / 1000;
}

// The order matters: the frame enters the ring, summarise works from the ring, and a record
// written after that carries a mean and percentile that include this frame.
void FrameStats::finishFrame(double frameMs, int64_t allocations, int64_t driverAllocations) {
  FrameFigures& f = last_;
  f.frameMs = frameMs;
  f.physicsMs = physicsMsThisFrame_;
  f.navigationMs = navigation_ ? navigation_->lastUpdateMicros() / 1000 : 0;
  if (renderer_) {
    f.drawCalls = renderer_->stats().drawCalls;
    f.triangles = renderer_->stats().triangles;
  }
  if (physics_) f.awakeBodies = physics_->stats().bodies - physics_->stats().sleepingBodies;
  f.agents = navigation_ ? int(navigation_->agentCount()) : 0;
  f.allocations = allocations;
  f.driverAllocations = driverAllocations;

  // The frame ended when this one began: one frame's time before the clock's now.
  const double endedAt = world_.time().unscaledTime() - world_.time().unscaledDeltaTime();
  // Once 1024 frames are stored the oldest is overwritten, so at more than 1024 frames a second
  // the window covers less than a second.
  ringMs_[ringNext_] = frameMs;
  ringTime_[ringNext_] = endedAt;
  ringNext_ = (ringNext_ + 1) % kWindow;
  ringCount_ = std::min(ringCount_ + 1, kWindow);
  summarise();

  ++recordFrames_;
  recordPhysicsMs_ += f.physicsMs;
  recordNavigationMs_ += f.navigationMs;
  recordMaxMs_ = std::max(recordMaxMs_, frameMs);
  // Uncounted allocations leave the totals alone, and an uncounted driver share adds zero instead
  // of -1.
  if (allocations >= 0) {
    recordAllocations_ += allocations;
    recordMaxAllocations_ = std::max(recordMaxAllocations_, allocations);
    recordDriverAllocations_ += std::max<int64_t>(driverAllocations, 0);
  }
  // The small margin lets a sum of frame times that falls just short of a whole second count as
  // that second. The next record is due at the following whole second: a frame ending at 3.4
  // writes one record and sets 4, so a long frame does not cause a burst of records.
  if (endedAt + 1e-6 >= nextRecordTime_) {
    writeRecord();
    nextRecordTime_ = std::floor(endedAt + 1e-6) + 1;
  }
}

void FrameStats::summarise() {
  // Frames that ended within the last second of the unscaled clock.
  const double newest = ringTime_[(ringNext_ + kWindow - 1) % kWindow];
  size_t n = 0;
  double sum = 0;
  for (size_t i = 0; i < ringCount_; ++i) {
    // Walks back from the newest entry; adding kWindow first keeps the unsigned index from going
    // below zero. With ringNext_ at 0, the first step reads slot 1023.
    size_t k = (ringNext_ + kWindow - 1 - i) % kWindow;
    // Entries get older along the walk, so the first one outside the window ends it. A frame a
    // full second older is left out: at a steady 60 frames a second, 60 are counted, not 61.
    if (newest - ringTime_[k] >= 1 - 1e-6) break;
    sortScratch_[n++] = ringMs_[k];
    sum += ringMs_[k];
  }
  meanMs_ = n ? sum / double(n) : 0;
  if (!n) {
    p95Ms_ = 0;
    return;
  }
  // The rank is rounded up and then made zero based: 30 frames give ceil(28.5) = 29, index 28, and
  // a single frame gives index 0. The early return above keeps n - 1 from wrapping.
  size_t at = std::min(n - 1, size_t(std::ceil(0.95 * double(n))) - 1);
  // Only the element at this rank is needed, so a full sort is avoided. The reordering happens in
  // the scratch copy, as the ring must stay in time order.
  std::nth_element(sortScratch_.begin(), sortScratch_.begin() + long(at), sortScratch_.begin() + long(n));
  p95Ms_ = sortScratch_[at];
}

// Mean and percentile come from the one-second ring, while the maximum, the physics and navigation
// averages and the allocation totals cover the frames since the last record. The totals are
// cleared even with no log open, so they don't grow across seconds.
void FrameStats::writeRecord() {
  auto& log = engine::EventLog::global();
  if (log.isOpen()) {
    const double frames = std::max(recordFrames_, 1);
    char fields[512];
    std::snprintf(fields, sizeof fields,
                  "\"frames\":%d,\"frame_ms_mean\":%.3f,\"frame_ms_p95\":%.3f,\"frame_ms_max\":%.3f,"
                  "\"physics_ms\":%.3f,\"navigation_ms\":%.3f,\"draw_calls\":%d,\"triangles\":%d,"
                  "\"awake_bodies\":%d,\"agents\":%d,\"allocations\":%lld,\"allocations_max\":%lld,"
                  "\"allocations_driver\":%lld",
                  recordFrames_, meanMs_, p95Ms_, recordMaxMs_, recordPhysicsMs_ / frames,
                  recordNavigationMs_ / frames, last_.drawCalls, last_.triangles, last_.awakeBodies, last_.agents,
                  static_cast<long long>(last_.allocations < 0 ? -1 : recordAllocations_),
                  static_cast<long long>(last_.allocations < 0 ? -1 : recordMaxAllocations_),
                  static_cast<long long>(last_.allocations < 0 ? -1 : recordDriverAllocations_));
    log.record("frame-stats", fields);
  }
  ++records_;
  recordFrames_ = 0;
  recordPhysicsMs_ = recordNavigationMs_ = recordMaxMs_ = 0;
  recordAllocations_ = recordMaxAllocations_ = recordDriverAllocations_ = 0;
}

void FrameStats::queueOverlay(engine::Draw2D& overlay) {
  // The wrapped source queues first, so the panel comes after it and lies on top.
  if (inner_) inner_->queueOverlay(overlay);
  drawPanel(overlay);
}

void FrameStats::drawPanel(engine::Draw2D& overlay) {
  char lines[6][64];
  const FrameFigures& f = last_;
  std::snprintf(lines[0], sizeof lines[0], "FRAME %.2f MS  P95 %.2f MS", meanMs_, p95Ms_);
  std::snprintf(lines[1], sizeof lines[1], "DRAWS %d  TRIS %d", f.drawCalls, f.triangles);
  std::snprintf(lines[2], sizeof lines[2], "PHYSICS %.2f MS  AWAKE %d", f.physicsMs, f.awakeBodies);
  std::snprintf(lines[3], sizeof lines[3], "AGENTS %d  NAV %.2f MS", f.agents, f.navigationMs);
  // The driver's share is taken out of the total: 120 allocations with 30 from the driver show as
  // 90 and 30.
  if (f.allocations < 0) std::snprintf(lines[4], sizeof lines[4], "ALLOCS -");
  else
    std::snprintf(lines[4], sizeof lines[4], "ALLOCS %lld  DRIVER %lld",
                  static_cast<long long>(f.allocations - std::max<int64_t>(f.driverAllocations, 0)),
                  static_cast<long long>(std::max<int64_t>(f.driverAllocations, 0)));
  // Must match the number of lines filled above, since the loops below read exactly this many.
  const int kLines = 5;
  const float scale = 2, lineHeight = 9 * scale, pad = 6;
  size_t widest = 0;
  for (int i = 0; i < kLines; ++i) widest = std::max(widest, std::strlen(lines[i]));
  const engine::Vec2 origin(8, 8);
  // Sized by the longest line: 30 characters give 30 * 6 * 2 + 12 = 372 pixels, and five lines
  // give 5 * 18 + 12 = 102.
  overlay.quad(origin, origin + engine::Vec2(float(widest) * kCell * scale + 2 * pad, kLines * lineHeight + 2 * pad),
               engine::Vec2(0), engine::Vec2(1), engine::Color{0, 0, 0, 0.6f});
  const float texWidth = float(kGlyphs * kCell);
  for (int i = 0; i < kLines; ++i) {
    engine::Vec2 pen = origin + engine::Vec2(pad, pad + float(i) * lineHeight);
    // The pen moves in the loop header, so a character without a glyph still takes up its 12
    // pixels when the body skips it.
    for (const char* c = lines[i]; *c; ++c, pen.x += kCell * scale) {
      int g = glyphIndex(*c);
      if (g < 0) continue;
      // Covers five of the cell's six columns, leaving out the blank one: glyph 1 spans 6/258 to
      // 11/258.
      engine::Vec2 uv0(float(g * kCell) / texWidth, 0), uv1(float(g * kCell + 5) / texWidth, 1);
      overlay.quad(pen, pen + engine::Vec2(5 * scale, 7 * scale), uv0, uv1, engine::Color{1, 1, 0.6f, 1}, font_);
    }
  }
}

}  // namespace app
