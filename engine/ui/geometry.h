#pragma once
// Triangles for images: plain, nine-sliced (rounded panels keep their corners at any
// size) and filled (bars and radial gauges). Shapes are given in an element's own frame
// and mapped to screen pixels by `frame`.
//
// UV rectangles map linearly from the local rectangle: uv.min is the coordinate at the
// rectangle's min corner (left, bottom), uv.max at its max corner (right, top). A
// bitmap whose first row is its top therefore has uv.min.y > uv.max.y.
#include "engine/ui/draw_list.h"
#include "engine/ui/layout.h"

namespace engine::ui {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// Where a fill starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial360: 0 bottom, 1 right, 2 top, 3 left.
struct FillSpec {
  FillMethod method = FillMethod::None;
  int origin = 0;
  float amount = 1;        // 0..1
  bool clockwise = true;   // radial only
};

// Nine-slice: `border` local units of the rectangle's edge map to `borderUv` of the uv
// rectangle's extent (a fraction, 0..0.5). border 0 means a plain stretched image.
struct SliceSpec {
  float border = 0;
  float borderUv = 0;
};

// The part of `r` a horizontal or vertical fill covers (all of it otherwise).
Rect fillRect(const Rect& r, const FillSpec& fill);

// A textured rectangle clipped to `clip` (all in local units); nothing when they miss.
void emitRect(DrawList& out, const Frame2& frame, const Rect& r, const Rect& uv, Color color,
              const Rect* clip = nullptr);

// An image: sliced or plain, with any fill. Radial fills ignore slicing.
void emitImage(DrawList& out, const Frame2& frame, const Rect& r, const Rect& uv, Color color,
               const SliceSpec& slice, const FillSpec& fill);

// The filled sector of a radial gauge as a triangle fan around the centre; the sector
// is measured in the rectangle's normalised square, so 0.5 from an edge covers half.
void emitRadial(DrawList& out, const Frame2& frame, const Rect& r, const Rect& uv, Color color,
                float amount, int origin, bool clockwise);

}  // namespace engine::ui
