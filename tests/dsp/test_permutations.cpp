// The final permutations: which point lands where, which stay, conjugation,
// and that values move bit for bit.
#include <gtest/gtest.h>

#include <algorithm>

#include "fft_test_util.h"

namespace {

// Point p = (p + 0.25, -p - 0.5): every point distinct, no zero parts.
std::vector<double> numbered(int n) {
  // n doubles hold n/2 points.
  std::vector<double> a(n);
  for (int p = 0; p < n / 2; p++) {
    a[2 * p] = p + 0.25;
    a[2 * p + 1] = -p - 0.5;
  }
  return a;
}

// Truncation drops the 0.25, so 5.25 gives 5, the index of the point that landed at q.
int source_of(const std::vector<double>& a, int q) { return static_cast<int>(a[2 * q]); }

std::vector<int> staying_points(const std::vector<double>& a) {
  std::vector<int> stay;
  for (int q = 0; q < static_cast<int>(a.size()) / 2; q++)
    if (source_of(a, q) == q) stay.push_back(q);
  return stay;
}

// Tables(n/4) supplies the work area with the bit-reversal seeds for each length.
TEST(BitrevPermute, MovesEveryPointToItsReversedPosition) {
  for (int n = 64; n <= 65536; n *= 2) {
    Tables t(n / 4);
    std::vector<double> a = numbered(n);
    bitrev_permute(n, t.work.data(), a.data());
    const int bits = log2_of(n / 2);
    for (int q = 0; q < n / 2; q++) {
      const int p = reverse_bits(q, bits);
      // Exact comparison is required because the permutation only moves values.
      ASSERT_EQ(a[2 * q], p + 0.25) << n << " " << q;
      ASSERT_EQ(a[2 * q + 1], -p - 0.5) << n << " " << q;
    }
    // 2^ceil(t/2) points stay, the rest is swapped in pairs.
    EXPECT_EQ(staying_points(a).size(), std::size_t(1) << ((bits + 1) / 2)) << n;
  }
}

// For n = 64 the 32 points have 5-bit indices, so the eight 5-bit palindromes stay; for example 8
// = 01000 swaps with 2 = 00010. For n = 128 the six-bit palindromes again number eight.
TEST(BitrevPermute, SmallestLengthsSwapTheListedPoints) {
  struct Case {
    int n;
    std::vector<int> stay;
    std::vector<std::pair<int, int>> some_swaps;
  };
  const Case cases[] = {
      {64,
       {0, 4, 10, 14, 17, 21, 27, 31},
       {{8, 2}, {12, 6}, {28, 7}, {24, 3}, {25, 19}, {29, 23}, {13, 22}, {9, 18}, {1, 16}, {5, 20}, {11, 26}, {15, 30}}},
      {128, {0, 12, 18, 30, 33, 45, 51, 63}, {}},
  };
  for (const Case& c : cases) {
    Tables t(c.n / 4);
    std::vector<double> a = numbered(c.n);
    bitrev_permute(c.n, t.work.data(), a.data());
    EXPECT_EQ(staying_points(a), c.stay) << c.n;
    for (auto [x, y] : c.some_swaps) {
      EXPECT_EQ(source_of(a, x), y) << c.n;
      EXPECT_EQ(source_of(a, y), x) << c.n;
    }
  }
  // The viewer's length: 992 swaps, 64 points stay.
  Tables t(1024);
  // 4096 doubles are 2048 points with 11-bit indices, and Tables(1024) is the build for n/4.
  std::vector<double> a = numbered(4096);
  bitrev_permute(4096, t.work.data(), a.data());
  EXPECT_EQ(staying_points(a).size(), 64u);
}

TEST(BitrevPermute, ConjugatingVariantNegatesEveryImaginaryPartOnce) {
  for (int n = 64; n <= 8192; n *= 2) {
    Tables t(n / 4);
    std::vector<double> plain = numbered(n);
    for (int p = 0; p < n / 2; p += 3) plain[2 * p + 1] = 0.0;  // +0.0 must become -0.0
    std::vector<double> conj = plain;
    bitrev_permute(n, t.work.data(), plain.data());
    bitrev_permute_conj(n, t.work.data(), conj.data());
    for (int i = 0; i < n; i += 2) {
      // bits_of is needed because ASSERT_EQ treats 0.0 and -0.0 as equal, so only the sign bit
      // shows the negation.
      ASSERT_EQ(bits_of(conj[i]), bits_of(plain[i])) << n << " " << i;
      ASSERT_EQ(bits_of(conj[i + 1]), bits_of(-plain[i + 1])) << n << " " << i;
    }
  }
}

// Reversal is its own inverse and two conjugations cancel, so both variants must return the array
// exactly. The -0.0 at x[2] and the NaN at x[5], the imaginary part of point 2, must come back as
// identical bytes after two negations.
TEST(BitrevPermute, AppliedTwiceRestoresTheArrayBitForBit) {
  for (int n = 64; n <= 16384; n *= 2) {
    Tables t(n / 4);
    std::vector<double> x = random_doubles(n, n);
    x[2] = -0.0;
    x[5] = sentinel();
    for (auto* permute : {bitrev_permute, bitrev_permute_conj}) {
      std::vector<double> a = x;
      permute(n, t.work.data(), a.data());
      permute(n, t.work.data(), a.data());
      ASSERT_EQ(0, std::memcmp(a.data(), x.data(), n * sizeof(double))) << n;
    }
  }
}

// From a copy into another array: every position written, points that stay
// included, and the copy left as it was.
TEST(BitrevPermute, FromACopyGivesTheInPlaceResult) {
  for (int n = 64; n <= 65536; n *= 2) {
    Tables t(n / 4);
    const std::vector<double> x = numbered(n);
    const struct {
      void (*in_place)(int, const int*, double*);
      void (*from)(int, const int*, const double*, double*);
    } forms[] = {{bitrev_permute, bitrev_permute_from}, {bitrev_permute_conj, bitrev_permute_conj_from}};
    for (const auto& form : forms) {
      // out starts as sentinels, so any position the copying form failed to write, including a
      // point that stays, would differ from the in-place result. copy is compared afterwards to
      // confirm the source is only read.
      std::vector<double> expected = x, copy = x, out(n, sentinel());
      form.in_place(n, t.work.data(), expected.data());
      form.from(n, t.work.data(), copy.data(), out.data());
      ASSERT_EQ(0, std::memcmp(out.data(), expected.data(), n * sizeof(double))) << n;
      ASSERT_EQ(0, std::memcmp(copy.data(), x.data(), n * sizeof(double))) << n;
    }
  }
}

TEST(BitrevPermute, WorkAreaOfALargerBuildGivesTheSameResult) {
  // The build for 16384 equals n/4 at the largest length, so it is at least as large as every own
  // build in the loop.
  Tables big(16384);
  for (int n = 64; n <= 65536; n *= 2) {
    Tables own(n / 4);
    std::vector<double> a = numbered(n), b = a;
    bitrev_permute_conj(n, big.work.data(), a.data());
    bitrev_permute_conj(n, own.work.data(), b.data());
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), n * sizeof(double))) << n;
  }
}

// Position q receives point reverse(q); the _rev variants receive point
// reverse(-q mod N), which turns the forward result into the backward one.
TEST(FixedPermutations, PositionsReceiveTheBitReversedPoints) {
  struct Case {
    const char* name;
    void (*permute)(double*);
    int points;
    bool negated;
  };
  const Case cases[] = {
      {"8", bitrev_permute_8, 8, false},
      {"8_rev", bitrev_permute_8_rev, 8, true},
      {"16", bitrev_permute_16, 16, false},
      {"16_rev", bitrev_permute_16_rev, 16, true},
  };
  for (const Case& c : cases) {
    const int N = c.points;
    const int bits = log2_of(N);
    std::vector<double> a = numbered(2 * N);
    a[1] = -0.0;  // moved bit for bit, never through arithmetic
    std::vector<double> before = a;
    c.permute(a.data());
    for (int q = 0; q < N; q++) {
      // For N = 8 and q = 1, the _rev form takes (8 - 1) % 8 = 7, which reverses to 7. q = 0 maps
      // to point 0 in both forms.
      const int source = reverse_bits(c.negated ? (N - q) % N : q, bits);
      // Bit comparison keeps the -0.0 at a[1] distinct from +0.0.
      EXPECT_EQ(bits_of(a[2 * q]), bits_of(before[2 * source])) << c.name << " " << q;
      EXPECT_EQ(bits_of(a[2 * q + 1]), bits_of(before[2 * source + 1])) << c.name << " " << q;
    }
  }
}

}  // namespace
