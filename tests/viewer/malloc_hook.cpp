/*
 * Routes every wrapped malloc, calloc and window_value call through fail_now or the window record,
 * so a test can arm one failure and record a run's allocation sizes and window calls. A test arms
 * a failure with fail_malloc_of_size and checks malloc_failure_happened afterwards. It brackets a
 * run with record_calls(true) and record_calls(false) before reading the recorded vectors. Each
 * record keeps at most 8192 entries and silently drops the rest.
 */
#include "malloc_hook.h"

namespace {
std::size_t fail_bytes = 0;
int fail_countdown = 0;
bool failed = false;

// Fixed arrays: a recording that allocated would recurse into the hook.
constexpr std::size_t MAX_RECORDED = 8192;
bool recording = false;
std::size_t allocation_sizes[MAX_RECORDED];
std::size_t allocations = 0;
WindowCall window_calls[MAX_RECORDED];
std::size_t window_count = 0;

bool fail_now(std::size_t size) {
  if (recording && allocations < MAX_RECORDED) allocation_sizes[allocations++] = size;
  // The countdown moves only on a size match: with nth 7, the seventh match fails, then fail_bytes
  // 0 disarms the hook so later allocations succeed.
  if (fail_bytes == 0 || size != fail_bytes || --fail_countdown != 0) return false;
  fail_bytes = 0;
  failed = true;
  return true;
}

}  // namespace

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_calloc(std::size_t count, std::size_t size);
// window_value(int, int, float, int) by its linker name.
extern "C" float __real__Z12window_valueiifi(int type, int i, float gain, int n);

extern "C" void* __wrap_malloc(std::size_t size) {
  return fail_now(size) ? nullptr : __real_malloc(size);
}

// The compiler may turn a malloc followed by zeroing into calloc.
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  // The product is compared, so calloc(2, 2050) matches fail_bytes 4100.
  return fail_now(count * size) ? nullptr : __real_calloc(count, size);
}

extern "C" float __wrap__Z12window_valueiifi(int type, int i, float gain, int n) {
  if (recording && window_count < MAX_RECORDED) window_calls[window_count++] = {type, i, gain, n};
  return __real__Z12window_valueiifi(type, i, gain, n);
}

void fail_malloc_of_size(std::size_t bytes, int nth) {
  fail_bytes = bytes;
  fail_countdown = nth;
  failed = false;
}

bool malloc_failure_happened() { return failed; }

void record_calls(bool on) {
  // Turning on clears both records; turning off keeps them for reading.
  if (on) allocations = window_count = 0;
  recording = on;
}

std::vector<std::size_t> recorded_allocations() {
  return std::vector<std::size_t>(allocation_sizes, allocation_sizes + allocations);
}

std::vector<WindowCall> recorded_window_calls() {
  return std::vector<WindowCall>(window_calls, window_calls + window_count);
}
