// The headless display backend: no window. Presents hand the surface to the
// test's sink and never wait; keys and the close come from the test's script.
#include "backend.h"
#include "script.h"
#include "state.h"

namespace kit_headless {
Script script;
}

namespace kit::backend {

using kit_headless::script;

std::string driver_name() { return "headless"; }

bool open(std::string& cause) {
  if (script.fail_startup) {
    cause = "start-up failure simulated by the test";
    return false;
  }
  return true;
}

void close() {}

bool resize(std::string&) { return true; }

void set_windowed(bool) {}

void present() {
  if (!script.sink) return;
  const Surface& s = state.surface;
  script.sink(kit_headless::Frame{s.pixels.data(), s.width, s.height, state.presents});
}

void pump() {
  if (script.close_at >= 0 && state.presents >= script.close_at) state.closed = true;
}

bool key_down(int scan_code) {
  const long poll = script.polls++;
  for (const kit_headless::KeySpan& k : script.keys) {
    const long at = k.by_polls ? poll : state.presents;
    if (k.key_code == scan_code && at >= k.from_present && at < k.until_present) return true;
  }
  return false;
}

void wait(int, bool) { pump(); }

bool wait_for_event(int) {
  pump();
  return false;
}

}  // namespace kit::backend
