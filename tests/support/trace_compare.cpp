/*
 * Compares two traces entry by entry for a gtest assertion. On a mismatch it reports the first
 * differing index, both entries there (a side that has run out shows "(end of trace)") and the
 * last entry the two share.
 */
#include "trace_compare.h"

#include <algorithm>

namespace test_support {

namespace {

std::string entry_at(const std::vector<std::string>& trace, std::size_t i) {
  return i < trace.size() ? "\"" + trace[i] + "\"" : "(end of trace)";
}

}  // namespace

testing::AssertionResult same_trace(const std::vector<std::string>& got,
                                    const std::vector<std::string>& want) {
  const std::size_t common = std::min(got.size(), want.size());
  std::size_t i = 0;
  while (i < common && got[i] == want[i]) ++i;
  // When one trace is a prefix of the other, i stops at the shorter length, so traces of 3 and 5
  // equal entries fail at entry 3.
  if (i == got.size() && i == want.size()) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure();
  failure << "traces differ first at entry " << i << " (" << got.size() << " entries, "
          << want.size() << " wanted)\n  got:  " << entry_at(got, i)
          << "\n  want: " << entry_at(want, i);
  if (i > 0) failure << "\n  last common entry: \"" << got[i - 1] << "\"";
  return failure;
}

}  // namespace test_support
