// The main layout: a pseudo-3D waterfall of the current spectrum over the five
// before it, on a floor with a depth axis and diagonal frequency ticks.
#include <cmath>

#include "layout.h"
#include "picture.h"

const int PLOT_WIDTH = 1364;
const int LEFT_MARGIN = 40;
const float LOG_SCALE = 32.0f;
const bool LAYOUT_HAS_HISTORY = true;

namespace {

constexpr int HISTORY_STEP = 60;
constexpr int FLOOR_DEPTH = 360;
// Curve greys of generations 1 to 5, newest first.
constexpr int GENERATION_GREY[HISTORY_DEPTH] = {181, 128, 91, 64, 45};

void draw_depth_axis(int area_top, int area_bottom, int xk) {
  DrawLineSegment(xk + LEFT_MARGIN + FLOOR_DEPTH, area_top + 1, xk + LEFT_MARGIN,
                  area_bottom - 1, grey(91), 1);
}

// Depth axis and tick diagonals, without labels.
void draw_floor_grid(const Picture& p, int ch) {
  draw_depth_axis(p.area_top[ch], p.area_bottom[ch], 0);
  const int ticks = tick_count(p.frequency);
  for (int k = 1; k <= ticks; ++k) {
    draw_depth_axis(p.area_top[ch], p.area_bottom[ch], tick_offset(p.frequency, k));
  }
}

void draw_legend(const Picture& p) {
  const int b = p.area_bottom[p.channel_count - 1];
  DrawTextFormatted(PLOT_WIDTH - 140, b - 40, grey(192), "FFT interval:");
  DrawTextFormatted(PLOT_WIDTH - 140, b - 20, grey(192), "%4dsamples", FFT_INTERVAL);
}

// Segments with either end on or above the top line are left out whole.
void draw_segment(int x, int y1, int y2, int area_top, KitColor colour) {
  if (y1 > area_top && y2 > area_top) DrawLineSegment(x, y1, x + 1, y2, colour, 1);
}

// Generation 1 takes the heights the current curve used; the oldest drop out.
// Each generation's array moves down a place rather than its heights, and
// the oldest one's array is filled as generation 1.
void shift_history(Buffers& b, int ch) {
  int** history = b.history[ch];
  int* const newest = history[HISTORY_DEPTH - 1];
  for (int g = HISTORY_DEPTH - 1; g >= 1; --g) history[g] = history[g - 1];
  history[0] = newest;
  const double* spectrum = b.spectrum[ch];
  for (int k = 0; k < SPECTRUM_BINS; ++k) newest[k] = pixel_height(spectrum[k]);
}

void draw_waterfall(const Picture& p, Buffers& b, int ch) {
  const int t = p.area_top[ch];
  const int bottom = p.area_bottom[ch];
  const double* spectrum = b.spectrum[ch];
  int* const* history = b.history[ch];
  clear_spectrum_area(t, bottom);
  int prev = pixel_height(spectrum[0]);
  for (int k = 1; k < SPECTRUM_BINS; ++k) {
    const int cur = pixel_height(spectrum[k]);
    for (int g = HISTORY_DEPTH; g >= 1; --g) {
      const int* h = history[g - 1];
      const int lift = HISTORY_STEP * g + 1;
      draw_segment(k + LEFT_MARGIN - 1 + HISTORY_STEP * g, bottom - h[k - 1] - lift,
                   bottom - h[k] - lift, t, grey(GENERATION_GREY[g - 1]));
    }
    draw_segment(k + LEFT_MARGIN - 1, bottom - prev - 1, bottom - cur - 1, t, grey(255));
    prev = cur;
  }
  shift_history(b, ch);
  draw_floor_grid(p, ch);
}

}  // namespace

void draw_static_picture(const Picture& p) {
  draw_strips_and_borders(p);
  for (int ch = 0; ch < p.channel_count; ++ch) {
    draw_depth_axis(p.area_top[ch], p.area_bottom[ch], 0);
  }
  const int ticks = tick_count(p.frequency);
  for (int k = 1; k <= ticks; ++k) {
    const int xk = tick_offset(p.frequency, k);
    for (int ch = 0; ch < p.channel_count; ++ch) {
      draw_depth_axis(p.area_top[ch], p.area_bottom[ch], xk);
      DrawTextFormatted(xk + LEFT_MARGIN - 15, p.area_bottom[ch] + 8, grey(192), "%2dk",
                        p.frequency.tick_khz * k);
    }
  }
  draw_hz_captions(p, 280);
  draw_division_label(p);
  draw_legend(p);
  PresentFrame();
}

void draw_spectrum_areas(const Picture& p, Buffers& b) {
  for (int ch = 0; ch < p.channel_count; ++ch) draw_waterfall(p, b, ch);
  draw_legend(p);
}

void advance_spectrum_history(const Picture& p, Buffers& b) {
  for (int ch = 0; ch < p.channel_count; ++ch) shift_history(b, ch);
}

void draw_final_frame(const Picture& p) {
  for (int ch = 0; ch < p.channel_count; ++ch) {
    const int bottom = p.area_bottom[ch];
    clear_spectrum_area(p.area_top[ch], bottom);
    draw_floor_grid(p, ch);
    for (int k = 1; k <= HISTORY_DEPTH; ++k) {
      // 256 (1/sqrt 2)^k as an exact power of two for even k: 181, 128, 90, 64, 45.
      const int g = static_cast<int>(256.0 * std::pow(2.0, -0.5 * k));
      const int y = bottom - 1 - HISTORY_STEP * k;
      const int x = LEFT_MARGIN + HISTORY_STEP * k;
      DrawLineSegment(x, y, x + (SPECTRUM_BINS - 1), y, grey(g), 1);
    }
  }
  draw_legend(p);
  PresentFrame();
}
