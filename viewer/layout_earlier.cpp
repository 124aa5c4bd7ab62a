// The earlier layout: one flat spectrum per area at 99 pixels per decade, with
// vertical frequency ticks and a level grid in decibels; no history.
#include "layout.h"
#include "picture.h"

const int PLOT_WIDTH = 1104;
const int LEFT_MARGIN = 80;
const float LOG_SCALE = 99.0f;
const bool LAYOUT_HAS_HISTORY = false;

namespace {

constexpr int LEVEL_STEP = 93;
constexpr int LEVEL_STEP_DB = -20;

// Rows of the level lines, counted down from the area's top border.
int level_y(int area_top, int k) { return area_top + static_cast<int>(k * static_cast<float>(LEVEL_STEP)); }
bool has_level(int area_top, int area_bottom, int k) {
  return area_top + LEVEL_STEP * k < area_bottom;
}

void draw_tick_line(int area_top, int area_bottom, int xk) {
  DrawLineSegment(LEFT_MARGIN + xk, area_top + 1, LEFT_MARGIN + xk, area_bottom - 1, grey(91), 1);
}

void draw_level_line(int y) { DrawLineSegment(LEFT_MARGIN, y, PLOT_WIDTH, y, grey(128), 1); }

// Tick lines and level lines of one area, without labels.
void draw_area_grid(const Picture& p, int ch) {
  const int t = p.area_top[ch];
  const int b = p.area_bottom[ch];
  const int ticks = tick_count(p.frequency);
  for (int k = 1; k <= ticks; ++k) draw_tick_line(t, b, tick_offset(p.frequency, k));
  for (int k = 1; has_level(t, b, k); ++k) draw_level_line(level_y(t, k));
}

void draw_curve(const Picture& p, const Buffers& buffers, int ch) {
  const int t = p.area_top[ch];
  const int b = p.area_bottom[ch];
  const double* spectrum = buffers.spectrum[ch];
  int prev = pixel_height(spectrum[0]);
  for (int k = 1; k < SPECTRUM_BINS; ++k) {
    const int cur = pixel_height(spectrum[k]);
    const int y1 = b - prev - 1;
    const int y2 = b - cur - 1;
    // Segments that would reach the top border are left out, not clipped.
    if (y1 > t && y2 > t) {
      DrawLineSegment(LEFT_MARGIN - 1 + k, y1, LEFT_MARGIN + k, y2, grey(255), 1);
    }
    prev = cur;
  }
}

}  // namespace

void draw_static_picture(const Picture& p) {
  draw_strips_and_borders(p);
  const int ticks = tick_count(p.frequency);
  for (int k = 1; k <= ticks; ++k) {
    const int xk = tick_offset(p.frequency, k);
    for (int ch = 0; ch < p.channel_count; ++ch) {
      draw_tick_line(p.area_top[ch], p.area_bottom[ch], xk);
      DrawTextFormatted(LEFT_MARGIN - 15 + xk, p.area_bottom[ch] + 8, grey(192), "%2dk",
                        p.frequency.tick_khz * k);
    }
  }
  draw_hz_captions(p, 60);
  // Every area has the same height class, so the first one decides the count.
  for (int k = 1; has_level(p.area_top[0], p.area_bottom[0], k); ++k) {
    for (int ch = 0; ch < p.channel_count; ++ch) {
      const int y = level_y(p.area_top[ch], k);
      draw_level_line(y);
      DrawTextFormatted(45, y - 7, grey(192), "%3d", LEVEL_STEP_DB * k);
    }
  }
  for (int ch = 0; ch < p.channel_count; ++ch) {
    DrawTextFormatted(40, p.area_bottom[ch] - 25, grey(192), "[dB]");
  }
  draw_division_label(p);
  PresentFrame();
}

void draw_spectrum_areas(const Picture& p, Buffers& buffers) {
  for (int ch = 0; ch < p.channel_count; ++ch) {
    clear_spectrum_area(p.area_top[ch], p.area_bottom[ch]);
    draw_curve(p, buffers, ch);
    draw_area_grid(p, ch);
  }
}

// No history: a block that is not drawn leaves nothing behind.
void advance_spectrum_history(const Picture&, Buffers&) {}

void draw_final_frame(const Picture& p) {
  for (int ch = 0; ch < p.channel_count; ++ch) {
    clear_spectrum_area(p.area_top[ch], p.area_bottom[ch]);
    draw_area_grid(p, ch);
  }
  PresentFrame();
}
