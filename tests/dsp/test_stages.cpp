// first_stage_fwd/bwd and middle_stage_a/b: what each leaves in its quarters,
// which table entries it may read, and the impulse and constant cases.
#include <gtest/gtest.h>

#include "fft_test_util.h"

namespace {

// This is an absolute bound for the first stage, but is scaled by the largest reference magnitude
// for the middle stages.
constexpr long double TOL = 4e-15L;

// A copy of `count` level entries with every entry outside `keep` replaced by
// a NaN sentinel: a routine that reads one of them spreads NaNs.
std::vector<double> only_entries(const double* level, int count, const std::vector<std::pair<int, int>>& keep) {
  // Sixteen spare sentinel slots past count catch a read just beyond the level while staying
  // inside the vector.
  std::vector<double> v(count + 16, sentinel());
  for (auto [lo, hi] : keep)
    for (int e = lo; e < hi; e++) v[e] = level[e];
  return v;
}

// Transform of a block of the given kind, positive exponent.
std::vector<cld> kind_transform(std::vector<cld> z, bool kind_b) {
  // Kind b twists point p by exp(i pi p / M) before the DFT, which moves every bin by half a step.
  const int M = static_cast<int>(z.size());
  if (kind_b)
    for (int p = 0; p < M; p++) z[p] *= std::polar(1.0L, PI_L * p / M);
  return direct_dft(z, 1);
}

// --- first split stage ---

TEST(FirstStage, QuartersHoldTheSplitInputs) {
  for (int n = 64; n <= 4096; n *= 2) {
    Tables t(n / 4);
    // h = n/8 is the level size. Keeping only entries 1 to h-1 proves that entry 0 is never read.
    const int h = n / 8, N = n / 2;
    const std::vector<double> level = only_entries(t.level(h), h, {{1, h}});
    for (bool bwd : {false, true}) {
      const std::vector<double> x = random_doubles(n, n + bwd);
      std::vector<double> a = x;
      (bwd ? first_stage_bwd : first_stage_fwd)(n, a.data(), level.data());
      std::vector<cld> z = points(x.data(), N);
      // Backward is checked as the forward split of the conjugated points, which the next test
      // confirms bit for bit.
      if (bwd)
        for (cld& v : z) v = std::conj(v);
      long double err = 0;
      const cld i(0, 1);
      for (int p = 0; p < N / 4; p++) {
        const cld s = z[p] + z[p + N / 2], d = z[p] - z[p + N / 2];
        const cld s2 = z[p + N / 4] + z[p + 3 * N / 4], d2 = z[p + N / 4] - z[p + 3 * N / 4];
        // Quarters 2 and 3 carry the twiddle exp(2 pi i p / N) and its cube. For N = 32 and p = 1
        // these are the angles pi/16 and 3 pi/16.
        const cld want[4] = {s + s2, s - s2, (d + i * d2) * std::polar(1.0L, 2 * PI_L * p / N),
                             (d - i * d2) * std::polar(1.0L, 6 * PI_L * p / N)};
        // Quarter k starts at point k N/4, so its output p is point k N/4 + p.
        for (int quarter = 0; quarter < 4; quarter++)
          err = std::max(err, std::abs(point(a.data(), quarter * N / 4 + p) - want[quarter]));
      }
      EXPECT_LE(err, TOL) << n << (bwd ? " bwd" : " fwd");
    }
  }
}

TEST(FirstStage, BackwardEqualsForwardOnTheConjugate) {
  for (int n : {64, 128, 4096}) {
    Tables t(n / 4);
    const std::vector<double> x = random_doubles(n, 17);
    std::vector<double> a = x, b = x;
    for (int p = 0; p < n / 2; p++) b[2 * p + 1] = -b[2 * p + 1];
    first_stage_bwd(n, a.data(), t.level(n / 8));
    first_stage_fwd(n, b.data(), t.level(n / 8));
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), n * sizeof(double))) << n;

    // With real input both directions agree.
    std::vector<double> r = x;
    // Real input equals its conjugate, so both directions must agree. EXPECT_EQ on vectors
    // compares with ==, so -0.0 against +0.0 still passes.
    for (int p = 0; p < n / 2; p++) r[2 * p + 1] = 0.0;
    std::vector<double> f = r;
    first_stage_bwd(n, r.data(), t.level(n / 8));
    first_stage_fwd(n, f.data(), t.level(n / 8));
    EXPECT_EQ(r, f) << n;
  }
}

TEST(FirstStage, ImpulseConstantAndMidQuarterPoint) {
  const double r = 0.70710678118654757;
  for (int n : {64, 256, 4096}) {
    Tables t(n / 4);
    const int h = n / 8, q = n / 4;
    for (auto* stage : {first_stage_fwd, first_stage_bwd}) {
      std::vector<double> a(n, 0.0);
      a[0] = 1.0;
      stage(n, a.data(), t.level(h));
      // The impulse gives s = d = 1 at p = 0, so point 0 of each quarter (doubles 0, q, 2q and 3q)
      // is exactly 1.
      for (int i = 0; i < n; i++) ASSERT_EQ(a[i], (i % q == 0) ? 1.0 : 0.0) << n << " " << i;

      std::vector<double> c(n);
      for (int p = 0; p < n / 2; p++) c[2 * p] = 1.5, c[2 * p + 1] = 0.0;
      stage(n, c.data(), t.level(h));
      // A constant 1.5 gives s = s2 = 3 and d = d2 = 0, so only the real parts of quarter 0 hold
      // 6.
      for (int i = 0; i < n; i++) ASSERT_EQ(c[i], (i < q && i % 2 == 0) ? 6.0 : 0.0) << n << " " << i;

      std::vector<double> m(n, 0.0);
      // Double q + h is the real part of point N/4 + N/8, so s2 = d2 = 1 at p = N/8 and the
      // quarter-2 twiddle is exp(i pi / 4). That gives i (r + i r) = -r + i r, while quarter 3
      // gets -i exp(3 i pi / 4) = r + i r.
      m[q + h] = 1.0;
      stage(n, m.data(), t.level(h));
      std::vector<double> want(n, 0.0);
      want[h] = 1.0;
      want[q + h] = -1.0;
      want[2 * q + h] = -r, want[2 * q + h + 1] = r;
      want[3 * q + h] = r, want[3 * q + h + 1] = r;
      EXPECT_EQ(m, want) << n;
    }
  }
}

// --- middle stages ---

struct StageKind {
  const char* name;
  void (*stage)(int, double*, const double*);
  bool kind_b;
  // Stage a leaves only quarter 1 as kind b; stage b leaves quarters 1 and 3 as kind b.
  bool quarter_b[4];                                  // kinds the stage leaves
  std::vector<std::pair<int, int>> (*entries)(int n);  // level entries it may read
  // Stage a reads the level of size n/4, stage b the level of size n/2.
  int level_size_divisor;                             // level of size n / divisor
};

const StageKind STAGES[] = {
    {"a", middle_stage_a, false, {false, true, false, false},
     [](int n) { return std::vector<std::pair<int, int>>{{1, 2}, {4, n / 4}}; }, 4},
    {"b", middle_stage_b, true, {false, true, false, true},
     [](int n) { return std::vector<std::pair<int, int>>{{1, 2}, {4, n / 4 + 2}, {n / 4 + 4, n / 2}}; }, 2},
};

TEST(MiddleStage, QuartersAreBlocksOfTheStatedKinds) {
  Tables t(2048);
  // Quarter 1 holds bins 4j + 2 and quarter 2 holds bins 4j + 1.
  const int r_of_quarter[4] = {0, 2, 1, 3};
  for (const StageKind& k : STAGES) {
    for (int n = 16; n <= 1024; n *= 2) {
      const int M = n / 2, s = n / k.level_size_divisor;
      const std::vector<double> level = only_entries(t.level(s), s, k.entries(n));
      const std::vector<double> x = random_doubles(n, 31 * n);
      std::vector<double> a = x;
      k.stage(n, a.data(), level.data());
      const std::vector<cld> Y = kind_transform(points(x.data(), M), k.kind_b);
      long double err = 0, mag = 0;
      for (int quarter = 0; quarter < 4; quarter++) {
        const std::vector<cld> F = kind_transform(points(a.data() + quarter * n / 4, M / 4), k.quarter_b[quarter]);
        for (int j = 0; j < M / 4; j++) {
          // For quarter 2 and j = 3, this compares F[3] with bin 13 of the whole block.
          err = std::max(err, std::abs(F[j] - Y[4 * j + r_of_quarter[quarter]]));
          mag = std::max(mag, std::abs(Y[4 * j + r_of_quarter[quarter]]));
        }
      }
      EXPECT_LE(err, TOL * mag) << k.name << " " << n;
    }
  }
}

TEST(MiddleStage, ImpulsesAndConstants) {
  Tables t(2048);
  for (const StageKind& k : STAGES) {
    for (int n = 16; n <= 1024; n *= 2) {
      const int q = n / 4;
      std::vector<double> a(n, 0.0);
      a[0] = 1.0;
      k.stage(n, a.data(), t.level(n / k.level_size_divisor));
      for (int i = 0; i < n; i++) ASSERT_EQ(a[i], i % q == 0 ? 1.0 : 0.0) << k.name << " " << n << " " << i;
    }
  }
  for (int n = 16; n <= 1024; n *= 2) {
    std::vector<double> c(n);
    for (int p = 0; p < n / 2; p++) c[2 * p] = 0.5, c[2 * p + 1] = -3.0;
    middle_stage_a(n, c.data(), t.level(n / 4));
    // The quarter 0 of stage a holds four-point sums: 0.5 * 4 = 2 and -3 * 4 = -12, both exact,
    // and the other quarters cancel to 0.
    for (int i = 0; i < n; i++) ASSERT_EQ(c[i], i >= n / 4 ? 0.0 : (i % 2 ? -12.0 : 2.0)) << n << " " << i;
  }
}

TEST(MiddleStage, ImpulseAtPointOneOfSixtyFourDoubles) {
  Tables t(2048);
  struct Case {
    const StageKind& k;
    long double angle[4];  // of points 1, 9, 17, 25, in units of pi
  };
  // Points 1, 9, 17 and 25 are point 1 of each eight-point quarter. Stage a leaves factor 1 in
  // quarters 0 and 1, while stage b turns every quarter.
  const Case cases[] = {{STAGES[0], {0, 0, 1.0L / 16, 3.0L / 16}}, {STAGES[1], {1.0L / 32, 1.0L / 32, 3.0L / 32, 3.0L / 32}}};
  for (const Case& c : cases) {
    std::vector<double> a(64, 0.0);
    a[2] = 1.0;
    c.k.stage(64, a.data(), t.level(64 / c.k.level_size_divisor));
    for (int p = 0; p < 32; p++) {
      // slot is the quarter for a point that is point 1 of its quarter, and -1 for every other
      // point, which must stay 0.
      const int slot = (p % 8 == 1) ? p / 8 : -1;
      const cld want = slot < 0 ? cld(0) : std::polar(1.0L, PI_L * c.angle[slot]);
      EXPECT_LE(std::abs(point(a.data(), p) - want), 1e-16L) << c.k.name << " point " << p;
    }
  }
}

}  // namespace
