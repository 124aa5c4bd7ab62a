// Watching the viewer's allocations and window weights. The test executables
// are linked with --wrap=malloc, --wrap=calloc and --wrap for window_value,
// so every allocation of the statically linked code and every window weight
// the run asks for passes through here.
#pragma once

#include <cstddef>
#include <vector>

// The nth later malloc of exactly `bytes` bytes returns null (bytes 0: off).
void fail_malloc_of_size(std::size_t bytes, int nth);
bool malloc_failure_happened();

struct WindowCall {
  int type;
  int i;
  float gain;
  int n;
};

// From now on record allocation sizes and window_value calls (on), or stop.
void record_calls(bool on);
std::vector<std::size_t> recorded_allocations();
std::vector<WindowCall> recorded_window_calls();
