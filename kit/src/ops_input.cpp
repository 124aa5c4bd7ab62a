// Keyboard and wait operations.
#include "backend.h"
#include "kit/kit.h"
#include "log.h"
#include "ops_common.h"
#include "state.h"
#include "trace.h"

using kit::state;

namespace {

// A sweep asks for two keys after each present. Asked again and again with no
// present in between (a pause), the query waits up to this long for the next
// window event, so that polling costs almost nothing. The query after one
// whose wait ended on an event does not wait, so every key is read at once
// after the event that changed it.
constexpr long QUERIES_WITHOUT_WAIT = 2;
constexpr int QUERY_WAIT_MS = 20;

}  // namespace

int IsKeyHeld(int key_code) {
  kit::log_open();
  if (kit::trace_on) kit::trace_add("IsKeyHeld(%d)", key_code);
  if (!state.started) return 0;
  if (++state.key_queries > QUERIES_WITHOUT_WAIT && !state.key_event_came) {
    state.key_event_came = kit::backend::wait_for_event(QUERY_WAIT_MS);
  } else {
    kit::backend::pump();
    state.key_event_came = false;
  }
  if (state.hidden) kit::hold_while_hidden();
  // After a close Escape reads as held and nothing else does, so that any
  // loop waiting on the keys, paused or not, ends.
  if (state.closed) return key_code == KIT_KEY_ESCAPE ? 1 : 0;
  return kit::backend::key_down(key_code) ? 1 : 0;
}

int WaitWithMessages(int milliseconds) {
  kit::log_open();
  if (kit::trace_on) kit::trace_add("WaitWithMessages(%d)", milliseconds);
  if (!state.started) {
    kit::log_line("WaitWithMessages: the kit is not started");
    return -1;
  }
  kit::backend::pump();
  if (!state.closed && milliseconds > 0) kit::backend::wait(milliseconds, false);
  return 0;
}
