// Failing one allocation of the viewer on purpose. The test executables are
// linked with --wrap=malloc and --wrap=calloc, so every allocation of the
// statically linked code
// passes through here.
#pragma once

#include <cstddef>

// The nth later malloc of exactly `bytes` bytes returns null (bytes 0: off).
void fail_malloc_of_size(std::size_t bytes, int nth);
bool malloc_failure_happened();
