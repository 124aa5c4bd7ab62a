// What the operations need from a display backend. Each backend library
// (sdl, headless) defines these; a program links exactly one of them.
#pragma once

#include <string>

namespace kit::backend {

// Names the display driver for the log ("x11", "headless", ...).
std::string driver_name();

// Opens the window for state.screen (the surface exists already). false with
// the cause when it cannot.
[[nodiscard]] bool open(std::string& cause);
void close();

// The surface was re-created at state.screen's size: follow with the window.
bool resize(std::string& cause);
void set_windowed(bool windowed);

// Shows state.surface and paces to the display rate. Only called while the
// window is open and not closed.
void present();

// Processes pending window events; sets state.closed and state.hidden.
void pump();

// Waits up to milliseconds for the next window event, then processes all
// pending events; true when an event came (a backend without real events
// just processes them and says false).
bool wait_for_event(int milliseconds);

// The level of a key given as a DirectInput scan code (0 for unknown codes).
bool key_down(int scan_code);

// Waits up to milliseconds while processing events; returns early once the
// window is closed or, when until_shown is set, once it is shown again.
void wait(int milliseconds, bool until_shown);

}  // namespace kit::backend
