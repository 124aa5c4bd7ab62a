// The picture of one layout. Each program links exactly one layout file
// (layout_main.cpp or layout_earlier.cpp) that defines all of this; the run
// calls only these names, so nothing chooses a layout at run time.
#pragma once

#include "viewer.h"

extern const int PLOT_WIDTH;
extern const int LEFT_MARGIN;
extern const float LOG_SCALE;        // pixels per decade of magnitude
extern const bool LAYOUT_HAS_HISTORY;  // whether the ten history arrays exist

// The static picture of the mono or stereo layout; ends with a present.
void draw_static_picture(const Picture& picture);
// Every spectrum area from the fresh spectra (and, with history, shifts it).
void draw_spectrum_areas(const Picture& picture, Buffers& buffers);
// What an undrawn block leaves behind: the history shift alone (if any).
void advance_spectrum_history(const Picture& picture, Buffers& buffers);
// The final frame after the sweep; ends with a present.
void draw_final_frame(const Picture& picture);
