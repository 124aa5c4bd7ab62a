/*
 * Gathers printf-formatted trace lines in one process-wide list that tests read or clear.
 */
#include "trace.h"

#include <cstdarg>
#include <cstdio>

namespace kit {

bool trace_on = false;

namespace {
std::vector<std::string> entries;
}

void trace_add(const char* format, ...) {
  char buffer[1200];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A formatting error adds nothing; overlong output is kept truncated.
  if (n < 0) return;
  entries.emplace_back(buffer);
}

std::vector<std::string>& trace_entries() { return entries; }

}  // namespace kit
