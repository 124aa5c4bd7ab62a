// Drawing and present operations. The trace test is the first thing each
// call does after the log, so that a trace shows every call, failed or not.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "backend.h"
#include "kit/kit.h"
#include "log.h"
#include "ops_common.h"
#include "raster.h"
#include "state.h"
#include "text.h"
#include "trace.h"

using kit::state;

namespace {

// Longest text one call draws, in bytes; a longer one is cut.
constexpr int TEXT_LIMIT = 1024;

// -1: refused; 0: succeed without drawing; 1: draw. Once the window is
// closed nothing drawn can be seen any more: the calls succeed without
// touching the surface, so that the run ends at once.
int ready_to_draw(const char* operation) {
  if (!kit::require_started(operation)) return -1;
  if (state.hidden) kit::hold_while_hidden();
  return state.closed ? 0 : 1;
}

}  // namespace

int SelectDrawTarget(int target) {
  kit::log_open();
  if (kit::trace_on) kit::trace_add("SelectDrawTarget(%d)", target);
  if (target != KIT_BACK_BUFFER) {
    kit::log_line("SelectDrawTarget: target %d is not supported (only the back buffer, -2)",
                  target);
    return -1;
  }
  return 0;
}

int ClearTarget(const void* area) {
  kit::log_open();
  // A non-null area is a rectangle {left, top, right, bottom}, cleared as a
  // filled rectangle is drawn.
  const int* r = static_cast<const int*>(area);
  if (kit::trace_on) {
    if (r) kit::trace_add("ClearTarget(%d,%d,%d,%d)", r[0], r[1], r[2], r[3]);
    else kit::trace_add("ClearTarget(null)");
  }
  if (const int ready = ready_to_draw("ClearTarget"); ready <= 0) return ready;
  if (r) kit::fill_rect(state.surface, r[0], r[1], r[2], r[3], kit::SURFACE_BLACK);
  else std::fill(state.surface.pixels.begin(), state.surface.pixels.end(), kit::SURFACE_BLACK);
  return 0;
}

KitColor ColorFromRgb(int r, int g, int b) {
  auto level = [](int v) { return static_cast<KitColor>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | level(r) << 16 | level(g) << 8 | level(b);
}

int DrawLineSegment(int x1, int y1, int x2, int y2, KitColor colour, int thickness) {
  kit::log_open();
  if (kit::trace_on)
    kit::trace_add("DrawLineSegment(%d,%d,%d,%d,0x%08x,%d)", x1, y1, x2, y2, colour, thickness);
  if (const int ready = ready_to_draw("DrawLineSegment"); ready <= 0) return ready;
  kit::draw_line(state.surface, x1, y1, x2, y2, colour);
  return 0;
}

int DrawRectangle(int x1, int y1, int x2, int y2, KitColor colour, int filled, int thickness) {
  kit::log_open();
  if (kit::trace_on)
    kit::trace_add("DrawRectangle(%d,%d,%d,%d,0x%08x,%d,%d)", x1, y1, x2, y2, colour, filled,
                   thickness);
  if (const int ready = ready_to_draw("DrawRectangle"); ready <= 0) return ready;
  if (filled) kit::fill_rect(state.surface, x1, y1, x2, y2, colour);
  else kit::outline_rect(state.surface, x1, y1, x2, y2, colour);
  return 0;
}

int DrawTextFormatted(int x, int y, KitColor colour, const char* format, ...) {
  kit::log_open();
  char text[TEXT_LIMIT];
  int n = -1;
  if (format) {
    va_list args;
    va_start(args, format);
    n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
  if (n < 0) text[0] = '\0';
  if (kit::trace_on) kit::trace_add("DrawTextFormatted(%d,%d,0x%08x,\"%s\")", x, y, colour, text);
  if (n < 0) {
    kit::log_line("DrawTextFormatted: %s", format ? "the text cannot be formatted" : "no format");
    return -1;
  }
  if (const int ready = ready_to_draw("DrawTextFormatted"); ready <= 0) return ready;
  kit::text_draw(state.surface, x, y, colour, text);
  return 0;
}

int PresentFrame() {
  kit::log_open();
  if (kit::trace_on) kit::trace_add("PresentFrame()");
  if (!kit::require_started("PresentFrame")) return -1;
  kit::backend::pump();
  if (state.hidden) kit::hold_while_hidden();
  // Once the window is closed nothing is shown and nothing waits, so the
  // run can finish at once.
  if (!state.closed) kit::backend::present();
  ++state.presents;
  state.key_queries = 0;
  return 0;
}
