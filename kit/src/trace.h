// The call trace the tests compare with the expected drawing order. Off
// unless a test turns it on; when off a call costs one branch.
#pragma once

#include <string>
#include <vector>

namespace kit {

extern bool trace_on;

// Appends one formatted entry (only call it when trace_on is set).
void trace_add(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::vector<std::string>& trace_entries();

}  // namespace kit
