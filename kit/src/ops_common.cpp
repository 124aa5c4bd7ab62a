// Helpers the public operations share.
#include "ops_common.h"

#include "backend.h"
#include "log.h"
#include "state.h"

namespace kit {

// Returns at once when the window is shown or already closed; otherwise waits in 100 ms slices
// that end when the window is shown or closed.
void hold_while_hidden() {
  if (!state.hidden || state.closed) return;
  log_line("window hidden: holding until it is shown again");
  while (state.hidden && !state.closed) backend::wait(100, true);
  log_line(state.closed ? "window closed while hidden" : "window shown again");
}

// A started kit with an empty surface also counts as not started.
bool require_started(const char* operation) {
  if (state.started && !state.surface.pixels.empty()) return true;
  log_line("%s: the kit is not started", operation);
  return false;
}

}  // namespace kit
