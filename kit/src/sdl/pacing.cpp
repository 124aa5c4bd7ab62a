#include "pacing.h"

#include <cerrno>
#include <ctime>

namespace kit {

std::int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void pacer_start(Pacer& p, int refresh_rate) {
  p.period_ns = 1000000000LL / (refresh_rate > 0 ? refresh_rate : 60);
  p.scheduled_ns = monotonic_ns();
}

std::int64_t pacer_deadline(Pacer& p, std::int64_t now_ns) {
  const std::int64_t next = p.scheduled_ns + p.period_ns;
  // Advancing the schedule by whole periods (not to "now") keeps wake-up
  // lag from accumulating; a late frame restarts the schedule instead.
  if (now_ns < next - p.period_ns / 4) {
    p.scheduled_ns = next;
    return next;
  }
  p.scheduled_ns = now_ns;
  return -1;
}

void pacer_after_present(Pacer& p) {
  const std::int64_t deadline = pacer_deadline(p, monotonic_ns());
  if (deadline < 0) return;
  timespec t{};
  t.tv_sec = static_cast<time_t>(deadline / 1000000000);
  t.tv_nsec = static_cast<long>(deadline % 1000000000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace kit
