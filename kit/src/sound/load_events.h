// While a window is open, LoadSoundIntoMemory decodes on a worker thread and
// the calling thread, the one that made the window, keeps handling the
// window's events. The display part installs the handler at start-up and
// removes it at shutdown; without one the decode runs on the calling thread.
#pragma once

namespace kit {

// Handles pending window events; true once the window has been closed.
using WindowEvents = bool (*)();

void set_load_window_events(WindowEvents handler);

}  // namespace kit
