// complex_fft against independent long-double references, and the entry's
// contract: sign and scaling, table rebuild rule, small lengths.
#include <gtest/gtest.h>

#include <cstdio>

#include "dsp/fft.h"
#include "fft_test_util.h"

namespace {

// Largest error allowed, relative to the largest output magnitude.
constexpr long double TOLERANCE = 4e-15L;

void check_against(int n, int direction, bool direct) {
  const std::vector<double> x = random_doubles(n, 1000 + n + (direction < 0));
  std::vector<double> a = x;
  Tables t(n / 4, false);
  // A recorded size of 0 makes complex_fft build the tables itself, as the rebuild test below
  // shows.
  t.work[0] = 0;
  complex_fft(n, direction, a.data(), t.work.data(), t.w.data());

  const std::vector<cld> z = points(x.data(), n / 2);
  // Zero counts as forward, which a later test requires of complex_fft.
  const int sign = direction >= 0 ? 1 : -1;
  // The quadratic direct DFT serves up to 8192 doubles; longer lengths use the recursive
  // reference.
  const std::vector<cld> ref = direct ? direct_dft(z, sign) : reference_fft(z, sign);
  const ErrorMeasure e = measure(a.data(), ref);
  // Kept in the XML report (--gtest_output=xml), not printed.
  char figure[32];
  std::snprintf(figure, sizeof figure, "%.3e", static_cast<double>(e.relative()));
  ::testing::Test::RecordProperty("rel_error_" + std::to_string(n) + (direction < 0 ? "_bwd" : "_fwd"), figure);
  EXPECT_LE(e.relative(), TOLERANCE) << "n = " << n << " direction " << direction;
}

TEST(ComplexFft, MatchesDirectDftUpTo8192Doubles) {
  // This covers lengths of 2 to 8192 doubles (1 to 4096 points) in both directions.
  for (int n = 2; n <= 8192; n *= 2) {
    check_against(n, 1, true);
    check_against(n, -1, true);
  }
}

TEST(ComplexFft, MatchesRecursiveReferenceUpTo2To20Doubles) {
  // This covers seven lengths, from 2^14 to 2^20 doubles.
  for (int n = 16384; n <= (1 << 20); n *= 2) {
    check_against(n, 1, false);
    check_against(n, -1, false);
  }
}

TEST(ComplexFft, OnlyTheSignOfTheDirectionCounts) {
  const int n = 256;
  const std::vector<double> x = random_doubles(n, 7);
  // 1, 0 and 12345 must act as forward, and -1 and -99 as backward.
  for (int dir : {1, 0, 12345, -1, -99}) {
    std::vector<double> a = x, b = x;
    // Each run gets separate tables, so one call's table state cannot affect the other.
    Tables t1(n / 4), t2(n / 4);
    complex_fft(n, dir, a.data(), t1.work.data(), t1.w.data());
    complex_fft(n, dir >= 0 ? 1 : -1, b.data(), t2.work.data(), t2.w.data());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), n * sizeof(double))) << dir;
  }
}

TEST(ComplexFft, TwoDoublesAreLeftUnchanged) {
  for (int dir : {1, -1}) {
    double a[2] = {1.5, -2.25};
    int work[4] = {0, INT_SENTINEL, INT_SENTINEL, INT_SENTINEL};
    double w[2] = {sentinel(), sentinel()};
    // A single point needs no arithmetic. The value stays, work[0] stays 0, work[1] becomes 1, and
    // w and work from element 2 stay unwritten.
    complex_fft(2, dir, a, work, w);
    EXPECT_EQ(a[0], 1.5);
    EXPECT_EQ(a[1], -2.25);
    EXPECT_EQ(work[0], 0);
    EXPECT_EQ(work[1], 1);
    EXPECT_EQ(work[2], INT_SENTINEL);
    EXPECT_TRUE(is_sentinel(w[0]) && is_sentinel(w[1]));
  }
}

// Known small transforms: the arithmetic is exact for these inputs.
struct SmallCase {
  int n;
  int direction;
  std::vector<double> in, out;
};

TEST(ComplexFft, SmallLengthsGiveExactKnownResults) {
  const std::vector<double> in8 = {1, 0, 2, 0.5, -1, 3, 0.25, -2};
  // For two points, (1+2i) + (5+7i) = 6+9i and the difference is -4-5i, the same in both
  // directions. For four points the directions differ only by swapping outputs 1 and 3.
  const SmallCase cases[] = {
      {4, 1, {1, 2, 5, 7}, {6, 9, -4, -5}},
      {4, -1, {1, 2, 5, 7}, {6, 9, -4, -5}},
      {8, 1, in8, {2.25, 1.5, -0.5, -1.25, -2.25, 4.5, 4.5, -4.75}},
      {8, -1, in8, {2.25, 1.5, 4.5, -4.75, -2.25, 4.5, -0.5, -1.25}},
  };
  for (const SmallCase& c : cases) {
    std::vector<double> a = c.in;
    Tables t(4, false);
    t.work[0] = 0;
    complex_fft(c.n, c.direction, a.data(), t.work.data(), t.w.data());
    EXPECT_EQ(a, c.out) << "n = " << c.n << " direction " << c.direction;
  }
}

TEST(ComplexFft, ImpulseAtPointOneGivesTheUnitRoots) {
  for (int n = 4; n <= 4096; n *= 2) {
    for (int sign : {1, -1}) {
      std::vector<double> a(n, 0.0);
      a[2] = 1.0;
      Tables t(n / 4);
      complex_fft(n, sign, a.data(), t.work.data(), t.w.data());
      // Point k must be exp(sign 2 pi i k / N) with N = n/2.
      const ErrorMeasure e = measure(a.data(), unit_roots(n / 2, sign));
      EXPECT_LE(e.max_error, TOLERANCE) << n << " " << sign;
    }
  }
}

TEST(ComplexFft, ConstantInputGathersInBinZero) {
  for (int n = 4; n <= 8192; n *= 2) {
    for (int sign : {1, -1}) {
      std::vector<double> a(n);
      for (int p = 0; p < n / 2; p++) {
        a[2 * p] = 0.75;
        a[2 * p + 1] = -1.5;
      }
      Tables t(n / 4);
      complex_fft(n, sign, a.data(), t.work.data(), t.w.data());
      // 0.75 and -1.5 times a power of two are exact, so bin 0 is compared with ==.
      EXPECT_EQ(a[0], 0.75 * (n / 2)) << n;
      EXPECT_EQ(a[1], -1.5 * (n / 2)) << n;
      for (int i = 2; i < n; i++) ASSERT_EQ(a[i], 0.0) << n << " " << sign << " at " << i;
    }
  }
}

TEST(ComplexFft, ForwardThenBackwardGivesNTimesTheInput) {
  for (int n = 4; n <= 65536; n *= 2) {
    const std::vector<double> x = random_doubles(n, 55 + n);
    std::vector<double> a = x;
    Tables t(n / 4);
    complex_fft(n, 1, a.data(), t.work.data(), t.w.data());
    complex_fft(n, -1, a.data(), t.work.data(), t.w.data());
    double err = 0;
    // There is no normalisation: forward then backward multiplies every point by N = n/2, so the
    // bound also grows with N.
    for (int i = 0; i < n; i++) err = std::max(err, std::abs(a[i] - x[i] * (n / 2)));
    EXPECT_LE(err, 1e-14 * (n / 2)) << n;
  }
}

TEST(ComplexFft, RealInputGivesConjugateSymmetricSpectrum) {
  for (int n = 8; n <= 8192; n *= 2) {
    std::vector<double> a = random_doubles(n, 99 + n);
    for (int p = 0; p < n / 2; p++) a[2 * p + 1] = 0.0;
    Tables t(n / 4);
    complex_fft(n, -1, a.data(), t.work.data(), t.w.data());
    const int N = n / 2;
    // Bin 0 of real input is a real sum, exactly. a[N+1] is the imaginary part of point N/2, which
    // only rounding keeps from 0.
    EXPECT_EQ(a[1], 0.0) << n;
    EXPECT_LE(std::abs(a[N + 1]), 1e-13) << n;
    long double err = 0;
    // X[N-k] must equal conj(X[k]) for k = 1 to N-1.
    for (int k = 1; k < N; k++) err = std::max(err, std::abs(point(a.data(), N - k) - std::conj(point(a.data(), k))));
    EXPECT_LE(err, 1e-13) << n;
  }
}

TEST(ComplexFft, TablesForALongerLengthServeShorterOnesUnchanged) {
  // The build for 2048 covers every n up to 4096, since each needs n/4 of at most 2048.
  Tables big(2048);
  const std::vector<int> work_before = big.work;
  const std::vector<double> w_before = big.w;
  for (int n = 4; n <= 4096; n *= 2) {
    for (int dir : {1, -1}) {
      const std::vector<double> x = random_doubles(n, 3 * n);
      std::vector<double> a = x, b = x;
      Tables fresh(n / 4);
      complex_fft(n, dir, a.data(), big.work.data(), big.w.data());
      complex_fft(n, dir, b.data(), fresh.work.data(), fresh.w.data());
      EXPECT_EQ(0, std::memcmp(a.data(), b.data(), n * sizeof(double))) << n << " " << dir;
    }
  }
  // Calls on tables that already cover the length must leave them byte for byte unchanged.
  EXPECT_EQ(big.work, work_before);
  EXPECT_EQ(0, std::memcmp(big.w.data(), w_before.data(), w_before.size() * sizeof(double)));
}

// Entry 0 of the first level is read by nobody, so a mark there shows whether
// the call rebuilt the table.
TEST(ComplexFft, RebuildsOnlyWhenTheTablesDoNotCoverTheLength) {
  struct Case {
    int recorded;
    bool rebuilds;
  };
  // A recorded 1023 is short of the 1024 needed for 4096 doubles and 0 records nothing, so both
  // rebuild. 1024 covers the length exactly, so it does not.
  for (const Case c : {Case{1023, true}, Case{1024, false}, Case{0, true}}) {
    Tables t(1024);
    t.w[0] = 42.0;
    t.work[0] = c.recorded;
    std::vector<double> a = random_doubles(4096, 4), b = a;
    complex_fft(4096, -1, a.data(), t.work.data(), t.w.data());
    // A rebuild writes 1.0, the first entry of the level, over the mark.
    EXPECT_EQ(t.w[0], c.rebuilds ? 1.0 : 42.0) << c.recorded;
    // work[0] ends as 1024 in all three cases.
    EXPECT_EQ(t.work[0], 1024);
    Tables fresh(1024);
    complex_fft(4096, -1, b.data(), fresh.work.data(), fresh.w.data());
    // Rebuilt or not, the output must match a fresh build bit for bit.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(double))) << c.recorded;
  }
}

// The viewer resets element 0 before every call: each call rebuilds the same
// tables and gives the same bits.
TEST(ComplexFft, ResetBeforeEveryCallGivesTheSameResult) {
  // The storage is sized beyond the written area, so the sentinel tail can be checked below.
  std::vector<int> work(66, INT_SENTINEL);
  std::vector<double> w(2048, sentinel());
  const std::vector<double> x = random_doubles(4096, 8);
  std::vector<double> first;
  for (int call = 0; call < 3; call++) {
    std::vector<double> a = x;
    // Resetting work[0] to 0 forces a full rebuild on each pass over the same storage.
    work[0] = 0;
    complex_fft(4096, -1, a.data(), work.data(), w.data());
    if (call == 0) first = a;
    EXPECT_EQ(0, std::memcmp(a.data(), first.data(), a.size() * sizeof(double)));
  }
  // The documented sizes: 32 ints and 1022 doubles written.
  for (int i = 32; i < 66; i++) EXPECT_EQ(work[i], INT_SENTINEL) << i;
  for (int i = 1022; i < 2048; i++) EXPECT_TRUE(is_sentinel(w[i])) << i;
}

}  // namespace
