// Present pacing: vsync is requested, but on many drivers it does not block
// (or is simulated), so after every present the pacer sleeps to the next
// absolute deadline when the present came back more than a quarter period
// early. The display rate is thus never exceeded, with vsync or without.
#pragma once

#include <cstdint>

namespace kit {

struct Pacer {
  std::int64_t period_ns = 0;
  std::int64_t scheduled_ns = 0;  // when the last frame was due
};

std::int64_t monotonic_ns();
void pacer_start(Pacer& p, int refresh_rate);

// The deadline to sleep to after a present that returned at now_ns, or -1
// when the present itself waited long enough. Advances the schedule.
std::int64_t pacer_deadline(Pacer& p, std::int64_t now_ns);

// After a present: sleeps to the deadline (clock_nanosleep, TIMER_ABSTIME).
void pacer_after_present(Pacer& p);

}  // namespace kit
