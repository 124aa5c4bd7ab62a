// Comparing call traces of thousands of entries: on a difference, say where
// the traces part and show the entries there, not GoogleTest's first 32.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

// Success when equal; otherwise the index of the first entry that differs
// (or where one trace ends), both entries there and both lengths.
// Use as EXPECT_TRUE(same_trace(got, want)).
testing::AssertionResult same_trace(const std::vector<std::string>& got,
                                    const std::vector<std::string>& want);

}  // namespace test_support
