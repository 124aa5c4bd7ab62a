// Window, screen, start-up and shutdown operations.
#include <cstdio>
#include <string>

#include "backend.h"
#include "kit/kit.h"
#include "log.h"
#include "ops_common.h"
#include "sound/load_events.h"
#include "sound/sound_table.h"
#include "state.h"
#include "text.h"
#include "trace.h"

namespace kit {
namespace {

// Large enough for any real screen, small enough that the surface and the
// window's texture can be had.
constexpr int MAX_SCREEN_SIDE = 16384;

// Bits are checked before size, so 640x480 at 16 bits logs only the bits, and 20000x10 at 32 bits
// logs the size.
bool valid_screen(int width, int height, int bits_per_pixel) {
  if (bits_per_pixel != 32) {
    log_line("ConfigureScreen: %d bits per pixel is not supported (only 32)", bits_per_pixel);
    return false;
  }
  if (width < 1 || height < 1 || width > MAX_SCREEN_SIDE || height > MAX_SCREEN_SIDE) {
    log_line("ConfigureScreen: size %dx%d is outside 1..%d", width, height, MAX_SCREEN_SIDE);
    return false;
  }
  return true;
}

// While a recording decodes: the window keeps answering, and a close ends
// the decode.
bool window_events_while_loading() {
  // Handles pending window events, which is how state.closed can turn true while a recording
  // decodes.
  backend::pump();
  return state.closed;
}

// Without a window the run ends with -1: say why in the log and to the user
// (without allocating: memory may be what is missing).
int startup_failed(const char* what, const char* cause) {
  // what and cause are joined with nothing between them, so what carries its own trailing space or
  // colon.
  log_line("PlatformStartup failed: %s%s", what, cause);
  tell_user("no window can be opened: %s%s", what, cause);
  return -1;
}

void log_screen(const char* when) {
  const ScreenSettings& s = state.screen;
  log_line("screen%s: %dx%d, %d bits per pixel, %d Hz, %s", when, s.width, s.height,
           s.bits_per_pixel, s.refresh_rate, s.windowed ? "windowed" : "full screen");
}

}  // namespace

}  // namespace kit

using kit::state;

// Before startup this only records the mode, and the window opens in it. Always returns 0; a
// failed switch is only logged.
int ChangeWindowMode(int windowed) {
  kit::log_open();
  if (kit::trace_on) kit::trace_add("ChangeWindowMode(%d)", windowed);
  state.screen.windowed = windowed != 0;
  if (state.started) {
    kit::backend::set_windowed(state.screen.windowed);
    kit::log_screen(" changed");
  }
  return 0;
}

int ConfigureScreen(int width, int height, int bits_per_pixel, int refresh_rate) {
  kit::log_open();
  if (kit::trace_on)
    kit::trace_add("ConfigureScreen(%d,%d,%d,%d)", width, height, bits_per_pixel, refresh_rate);
  // A refused size or depth leaves state.screen unchanged.
  if (!kit::valid_screen(width, height, bits_per_pixel)) return -1;
  // A refresh rate of zero or below is replaced, not refused.
  if (refresh_rate <= 0) {
    kit::log_line("ConfigureScreen: refresh rate %d Hz is not usable, 60 Hz taken", refresh_rate);
    refresh_rate = 60;
  }
  // Kept so a failed surface allocation can restore the earlier settings.
  const kit::ScreenSettings before = state.screen;
  state.screen.width = width;
  state.screen.height = height;
  state.screen.bits_per_pixel = bits_per_pixel;
  state.screen.refresh_rate = refresh_rate;
  // Before startup only the settings change; PlatformStartup creates the surface from them.
  if (!state.started) {
    kit::log_screen(" recorded");
    return 0;
  }
  if (!kit::surface_create(state.surface, width, height)) {
    kit::log_line("ConfigureScreen: out of memory for a %dx%d surface", width, height);
    state.screen = before;
    // Should even the earlier size fail, the surface stays empty and every
    // drawing operation reports the kit as not started.
    static_cast<void>(kit::surface_create(state.surface, before.width, before.height));
    return -1;
  }
  std::string cause;
  // On this failure state.screen and the surface already hold the new size when -1 is returned.
  if (!kit::backend::resize(cause)) {
    kit::log_line("ConfigureScreen: the window cannot follow: %s", cause.c_str());
    return -1;
  }
  kit::log_screen(" changed");
  return 0;
}

int PlatformStartup() {
  kit::log_open();
  // A second startup succeeds without changing anything.
  if (state.started) {
    kit::log_line("PlatformStartup: already started");
    return 0;
  }
  const kit::ScreenSettings& s = state.screen;
  std::string font_file, cause;
  // The order is surface, font, window. Each failure releases what the earlier steps made, so a
  // failed startup holds nothing and leaves started false.
  if (!kit::surface_create(state.surface, s.width, s.height)) {
    char size[64];
    std::snprintf(size, sizeof size, "%dx%d surface", s.width, s.height);
    return kit::startup_failed("out of memory for a ", size);
  }
  if (!kit::text_open(font_file, cause)) {
    kit::surface_release(state.surface);
    return kit::startup_failed("no font: ", cause.c_str());
  }
  // Reset before the window opens, so flags left from an earlier run cannot mark the new window
  // closed or hidden, and presents count from zero.
  state.closed = false;
  state.hidden = false;
  state.presents = 0;
  if (!kit::backend::open(cause)) {
    kit::text_close();
    kit::surface_release(state.surface);
    return kit::startup_failed("no display: ", cause.c_str());
  }
  state.started = true;
  // Installed only once a window exists, so a decode pumps events only while there is a window.
  kit::set_load_window_events(&kit::window_events_while_loading);
  kit::log_line("startup: display driver %s, font %s (%s %d px)",
                kit::backend::driver_name().c_str(), font_file.c_str(), kit::FONT_FAMILY,
                kit::FONT_PIXEL_SIZE);
  kit::log_screen("");
  return 0;
}

// Every step runs whether or not the kit started, so this also cleans up after a failed startup.
// The log closes last, so the next kit call creates a fresh, truncated Log.txt.
int PlatformShutdown() {
  kit::log_open();
  // Cleared first, so no decode pumps events for a window that is being closed.
  kit::set_load_window_events(nullptr);
  if (state.started) kit::backend::close();
  kit::text_close();
  kit::surface_release(state.surface);
  kit::sound_release_all();
  state.started = false;
  state.closed = false;
  state.hidden = false;
  kit::log_line("shutdown");
  kit::log_close();
  return 0;
}
