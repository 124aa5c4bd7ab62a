#include "malloc_hook.h"

namespace {
std::size_t fail_bytes = 0;
int fail_countdown = 0;
bool failed = false;

bool fail_now(std::size_t size) {
  if (fail_bytes == 0 || size != fail_bytes || --fail_countdown != 0) return false;
  fail_bytes = 0;
  failed = true;
  return true;
}

}  // namespace

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_calloc(std::size_t count, std::size_t size);

extern "C" void* __wrap_malloc(std::size_t size) {
  return fail_now(size) ? nullptr : __real_malloc(size);
}

// The compiler may turn a malloc followed by zeroing into calloc.
extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
  return fail_now(count * size) ? nullptr : __real_calloc(count, size);
}

void fail_malloc_of_size(std::size_t bytes, int nth) {
  fail_bytes = bytes;
  fail_countdown = nth;
  failed = false;
}

bool malloc_failure_happened() { return failed; }
