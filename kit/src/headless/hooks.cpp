// The test hooks of kit/headless.h.
#include "kit/headless.h"

#include "script.h"
#include "state.h"
#include "trace.h"

namespace kit_headless {

// The backend's present passes every surface to this sink.
void set_frame_sink(std::function<void(const Frame&)> sink) { script.sink = std::move(sink); }

void set_fail_startup(bool fail) { script.fail_startup = fail; }

// Spans are appended, so several can be held for one key; false makes the span count presents
// rather than polls.
void script_key(int key_code, long from_present, long until_present) {
  script.keys.push_back({key_code, from_present, until_present, false});
}

void script_key_polls(int key_code, long from_poll, long until_poll) {
  script.keys.push_back({key_code, from_poll, until_poll, true});
}

void script_close(long at_present) { script.close_at = at_present; }

long present_count() { return kit::state.presents; }

void set_trace(bool on) { kit::trace_on = on; }

const std::vector<std::string>& trace() { return kit::trace_entries(); }

void clear_trace() { kit::trace_entries().clear(); }

// Replacing the whole Script also restarts the poll counter used by script_key_polls.
void reset() {
  script = Script{};
  kit::trace_on = false;
  clear_trace();
}

}  // namespace kit_headless
