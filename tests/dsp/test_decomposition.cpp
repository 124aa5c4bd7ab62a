// The decomposition on real data: after the first split stage and the block
// routines, point p holds the positive-exponent transform at index rev(p).
#include <gtest/gtest.h>

#include "fft_test_util.h"

namespace {

// First split stage and block routines, without the final permutation.
void stages_only(int n, double* a, const Tables& t) {
  // The split stage reads the level of size n/8, then the length picks the block routine. Lengths
  // of 1024 and up recurse, 256 and 512 go to one leaf with split flag 1, and 128 or less go to
  // the small block.
  first_stage_fwd(n, a, t.level(n / 8));
  if (n > 512)
    recursive_stages(n, a, t.nw, t.w.data());
  else if (n > 128)
    leaf_block(n, 1, a, t.nw, t.w.data());
  else
    small_block(n, a, t.nw, t.w.data());
}

TEST(Decomposition, LeavesTheTransformInBitReversedOrder) {
  for (int n = 64; n <= 8192; n *= 2) {
    Tables t(n / 4);
    const std::vector<double> x = random_doubles(n, 77 + n);
    std::vector<double> a = x;
    stages_only(n, a.data(), t);
    // The reference is the positive-exponent DFT of the untouched input points, so stages_only
    // must not be checked against a.
    const std::vector<cld> X = direct_dft(points(x.data(), n / 2), 1);
    const int bits = log2_of(n / 2);
    std::vector<cld> reordered(n / 2);
    // For n = 64 there are 32 points and bits = 5, so position 1 takes bin 16 and position 16
    // takes bin 1.
    for (int p = 0; p < n / 2; p++) reordered[p] = X[reverse_bits(p, bits)];
    const ErrorMeasure e = measure(a.data(), reordered);
    EXPECT_LE(e.relative(), 4e-15L) << n;
  }
}

// A spectrum of all ones reads the same in any order, so no reversal is applied and the check can
// demand exact ones at even doubles and zeros at odd ones.
TEST(Decomposition, ImpulseAtPointZeroLeavesOnesEverywhere) {
  for (int n = 64; n <= 16384; n *= 2) {
    Tables t(n / 4);
    std::vector<double> a(n, 0.0);
    a[0] = 1.0;
    stages_only(n, a.data(), t);
    for (int i = 0; i < n; i++) ASSERT_EQ(a[i], i % 2 ? 0.0 : 1.0) << n << " " << i;
  }
}

TEST(Decomposition, SplitFlagChangesOnlyTheLastQuarterOfALeaf) {
  Tables t(1024);
  for (int n : {256, 512}) {
    std::vector<double> x = random_doubles(n, n);
    std::vector<double> a = x, b = x;
    leaf_block(n, 1, a.data(), t.nw, t.w.data());
    leaf_block(n, 0, b.data(), t.nw, t.w.data());
    // The first three quarters (192 doubles for n = 256) must match byte for byte.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 3 * n / 4 * sizeof(double))) << n;
    int differing = 0;
    for (int i = 3 * n / 4; i < n; i++) differing += a[i] != b[i];
    // More than half of the last quarter's n/4 doubles must differ, so the flag cannot leave that
    // quarter almost unchanged.
    EXPECT_GT(differing, n / 8) << n;
  }
}

}  // namespace
