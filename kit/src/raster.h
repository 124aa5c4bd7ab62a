// Line and rectangle rasterisation with the pixel rules the viewer relies on:
// a line leaves out its end pixel, a filled rectangle covers neither its right
// column nor its bottom row, and everything is clipped to the surface without
// changing which pixels inside it are drawn.
#pragma once

#include <cstdint>

#include "surface.h"

namespace kit {

// One pixel wide Bresenham line from (x1, y1), drawn, to (x2, y2), not drawn.
// Along the major axis step i sits at minor offset round(i * minor / major),
// halves rounded toward the end point. A zero-length line draws nothing.
void draw_line(Surface& s, int x1, int y1, int x2, int y2, std::uint32_t colour);

// Covers min(x1, x2) .. max(x1, x2) - 1 by min(y1, y2) .. max(y1, y2) - 1.
void fill_rect(Surface& s, long long x1, long long y1, long long x2, long long y2,
               std::uint32_t colour);

// The edge pixels of the area fill_rect would cover.
void outline_rect(Surface& s, int x1, int y1, int x2, int y2, std::uint32_t colour);

}  // namespace kit
