// Parts of the picture that both layouts draw alike, in terms of their
// PLOT_WIDTH and LEFT_MARGIN.
#include "picture.h"

#include "layout.h"

// Draws the parts of the static picture that both layouts share, placed by whichever layout's
// PLOT_WIDTH, LEFT_MARGIN and LOG_SCALE is linked in. draw_strips_and_borders selects and clears
// the back buffer, so each layout's draw_static_picture calls it first and then draws its ticks,
// captions and labels over what it leaves.
KitColor grey(int v) { return ColorFromRgb(v, v, v); }

// Truncating after adding 0.5 rounds a non-negative product to the nearest pixel: x = 2.5 at 32
// pixels per decade gives 80.5, so 80.
int pixel_height(double x) { return static_cast<int>(x * LOG_SCALE + 0.5); }

static void draw_time_grid(int strip_bottom, int div_px) {
  if (div_px <= 0) return;  // a zero step would never leave the loop
  // The first line lies one step right of the left axis: with LEFT_MARGIN 40 and div_px 100, lines
  // fall at 139, 239, and so on up to 1339.
  for (int x = LEFT_MARGIN - 1 + div_px; x < PLOT_WIDTH; x += div_px) {
    DrawLineSegment(x, 0, x, strip_bottom, grey(128), 1);
  }
}

void draw_strips_and_borders(const Picture& p) {
  const int x0 = LEFT_MARGIN;
  const int x1 = PLOT_WIDTH;
  const int axis = LEFT_MARGIN - 1;
  SelectDrawTarget(KIT_BACK_BUFFER);
  ClearTarget(nullptr);
  if (p.channel_count == 1) {
    DrawLineSegment(x0, p.zero_y[0], x1, p.zero_y[0], grey(128), 1);
    DrawLineSegment(0, p.area_top[0], x1, p.area_top[0], grey(255), 1);
    DrawLineSegment(0, p.area_bottom[0], x1, p.area_bottom[0], grey(255), 1);
    // The axis length matches the screen height that spectrogram_run configures: plot_height + 40
    // in mono, and + 80 in stereo below.
    DrawLineSegment(axis, 0, axis, p.plot_height + 40, grey(255), 1);
    draw_time_grid(p.area_top[0], p.time.div_px);
    return;
  }
  DrawLineSegment(x0, p.zero_y[0], x1, p.zero_y[0], grey(128), 1);
  DrawLineSegment(x0, p.zero_y[1], x1, p.zero_y[1], grey(128), 1);
  DrawLineSegment(x0, p.divider_y, x1, p.divider_y, grey(255), 1);
  DrawLineSegment(0, p.area_top[0], x1, p.area_top[0], grey(255), 1);
  DrawLineSegment(x0, p.area_top[1], x1, p.area_top[1], grey(255), 1);
  DrawLineSegment(x0, p.area_bottom[0], x1, p.area_bottom[0], grey(255), 1);
  DrawLineSegment(x0, p.area_bottom[1], x1, p.area_bottom[1], grey(255), 1);
  DrawLineSegment(axis, 0, axis, p.plot_height + 80, grey(255), 1);
  draw_time_grid(p.area_top[0], p.time.div_px);
  DrawTextFormatted(15, p.zero_y[0] - 8, grey(192), "L");
  DrawTextFormatted(15, p.zero_y[1] - 8, grey(192), "R");
  DrawTextFormatted(15, p.area_top[0] + 180, grey(192), "L");
  DrawTextFormatted(15, p.area_top[1] + 180, grey(192), "R");
}

void draw_division_label(const Picture& p) {
  DrawTextFormatted(PLOT_WIDTH - 110, p.area_top[0] - 20, grey(192), "%s", p.time.div_label);
}

void draw_hz_captions(const Picture& p, int right_offset) {
  for (int ch = 0; ch < p.channel_count; ++ch) {
    DrawTextFormatted(PLOT_WIDTH - right_offset, p.area_bottom[ch] + 23, grey(192), "[Hz]");
  }
}

void clear_spectrum_area(int area_top, int area_bottom) {
  // Starting one row below area_top keeps the top border line that draw_strips_and_borders drew.
  DrawRectangle(LEFT_MARGIN, area_top + 1, PLOT_WIDTH, area_bottom, ColorFromRgb(0, 0, 0), 1, 1);
}
