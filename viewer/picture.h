// Drawing helpers that both layouts share: greys, pixel heights and the parts
// of the static picture that lie at the same places in both.
#pragma once

#include "kit/kit.h"
#include "viewer.h"

KitColor grey(int v);
// Pixel height of a log10 magnitude: trunc(x * LOG_SCALE + 0.5).
int pixel_height(double x);

// Zero lines, strip divider, area borders, left axis, time grid and, in
// stereo, the channel labels: everything up to the frequency ticks.
void draw_strips_and_borders(const Picture& picture);
// The time-division label above the first spectrum area.
void draw_division_label(const Picture& picture);
// "[Hz]" below each area, PLOT_WIDTH - right_offset from the left.
void draw_hz_captions(const Picture& picture, int right_offset);
// Black box over a spectrum area, borders and labels left as they are.
void clear_spectrum_area(int area_top, int area_bottom);
