// Keyboard and wait operations.
#include "backend.h"
#include "kit/kit.h"
#include "log.h"
#include "ops_common.h"
#include "state.h"

using kit::state;

namespace kit {

void hold_while_hidden() {
  if (!state.hidden || state.closed) return;
  log_line("window hidden: holding until it is shown again");
  while (state.hidden && !state.closed) backend::wait(100, true);
  log_line(state.closed ? "window closed while hidden" : "window shown again");
}

}  // namespace kit

int IsKeyHeld(int key_code) {
  kit::log_open();
  if (!state.started) return 0;
  kit::backend::pump();
  if (state.hidden) kit::hold_while_hidden();
  // After a close Escape reads as held and nothing else does, so that any
  // loop waiting on the keys, paused or not, ends.
  if (state.closed) return key_code == KIT_KEY_ESCAPE ? 1 : 0;
  return kit::backend::key_down(key_code) ? 1 : 0;
}

int WaitWithMessages(int milliseconds) {
  kit::log_open();
  if (!state.started) {
    kit::log_line("WaitWithMessages: the kit is not started");
    return -1;
  }
  kit::backend::pump();
  if (!state.closed && milliseconds > 0) kit::backend::wait(milliseconds, false);
  return 0;
}
