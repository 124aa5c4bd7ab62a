// The seven butterfly kernels: their sums on random blocks, the entries they
// may read, and the impulse and constant cases.
#include <gtest/gtest.h>

#include "fft_test_util.h"

namespace {

using KernelFn = void (*)(double*, const double*);

// One table-reading kernel under test. It works on N complex points held in 2N doubles, kind_b
// selects the half-step exponent, and level is the Tables::level size handed to it.
struct LevelKernel {
  const char* name;
  KernelFn fn;
  int N;
  bool kind_b;
  int level;                 // size of the level its callers pass
  std::vector<int> entries;  // entries it reads
};

// kernel16_b is the only kernel given the level of size 16; the other three get the level of size
// 4.
const LevelKernel KERNELS[] = {
    {"kernel16_a", kernel16_a, 16, false, 4, {1, 2, 3}},
    {"kernel16_b", kernel16_b, 16, true, 16, {1, 4, 5, 6, 7, 8, 9}},
    {"kernel8_a", kernel8_a, 8, false, 4, {1}},
    {"kernel8_b", kernel8_b, 8, true, 4, {1, 2, 3}},
};

// The level with every entry the kernel must not read replaced by a NaN.
std::vector<double> level_for(const LevelKernel& k, const Tables& t) {
  // Sixteen slots cover the largest listed entry, 9. Every unlisted slot keeps the NaN sentinel,
  // so any read of it spreads into the output and the error check fails.
  std::vector<double> v(16, sentinel());
  for (int e : k.entries) v[e] = t.level(k.level)[e];
  return v;
}

// Position p holds sum_j z[j] exp(2 pi i j r / N) (kind a) or
// exp(2 pi i j (2r+1) / 2N) (kind b), r the reversal of p.
std::vector<cld> expected(const LevelKernel& k, const std::vector<cld>& z) {
  std::vector<cld> out(k.N);
  const int bits = log2_of(k.N);
  for (int p = 0; p < k.N; p++) {
    const int r = reverse_bits(p, bits);
    cld s = 0;
    for (int j = 0; j < k.N; j++) {
      // The int product is at most 15 * 31 = 465 before the cast. For kind b with N = 8, j = 1 and
      // r = 0 it is 1/16 of a turn, an angle of pi/8.
      const long double turns = k.kind_b ? static_cast<long double>(j * (2 * r + 1)) / (2 * k.N)
                                         : static_cast<long double>(j * r) / k.N;
      s += z[j] * std::polar(1.0L, 2 * PI_L * turns);
    }
    out[p] = s;
  }
  return out;
}

TEST(Kernels, LevelKernelsComputeTheirSumsReadingOnlyTheirEntries) {
  Tables t(1024);
  for (const LevelKernel& k : KERNELS) {
    const std::vector<double> level = level_for(k, t);
    for (int trial = 0; trial < 8; trial++) {
      // The seed depends only on trial and N, so kernels of equal N see the same blocks.
      std::vector<double> a = random_doubles(2 * k.N, 100 * trial + k.N);
      const std::vector<cld> want = expected(k, points(a.data(), k.N));
      k.fn(a.data(), level.data());
      const ErrorMeasure e = measure(a.data(), want);
      ASSERT_LE(e.max_error, 4e-15L * e.max_magnitude) << k.name;
    }
  }
}

// Point 0 is multiplied by exp(0) = 1 in both kinds, so every position of every kernel must be
// exactly 1 + 0i.
TEST(Kernels, ImpulseAtPointZeroGivesOnesEverywhere) {
  Tables t(1024);
  for (const LevelKernel& k : KERNELS) {
    std::vector<double> a(2 * k.N, 0.0);
    a[0] = 1.0;
    k.fn(a.data(), t.level(k.level));
    for (int p = 0; p < k.N; p++) {
      EXPECT_EQ(a[2 * p], 1.0) << k.name << " " << p;
      EXPECT_EQ(a[2 * p + 1], 0.0) << k.name << " " << p;
    }
  }
  // These three kernels take no level; kernel2 works on two points and the kernel4 pair on four.
  for (auto* fn : {kernel4_fwd, kernel4_bwd, kernel2}) {
    const int N = fn == kernel2 ? 2 : 4;
    std::vector<double> a(2 * N, 0.0);
    a[0] = 1.0;
    fn(a.data());
    for (int p = 0; p < N; p++) EXPECT_EQ(point(a.data(), p), cld(1, 0));
  }
}

TEST(Kernels, CompleteSmallTransforms) {
  struct Case {
    const char* name;
    void (*fn)(double*);
    std::vector<double> in, out;
  };
  // An impulse at point 1 of four gives 1, i, -1, -i in natural order forward and the conjugates
  // backward. kernel2 turns 1+2i and 3+4i into their sum and their difference.
  const Case cases[] = {
      {"kernel4_fwd", kernel4_fwd, {0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, -1, 0, 0, -1}},
      {"kernel4_bwd", kernel4_bwd, {0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, -1, -1, 0, 0, 1}},
      {"kernel2", kernel2, {1, 2, 3, 4}, {4, 6, -2, -2}},
  };
  for (const Case& c : cases) {
    std::vector<double> a = c.in;
    c.fn(a.data());
    EXPECT_EQ(a, c.out) << c.name;
  }
}

TEST(Kernels, AKernelsGatherAConstantInPositionZero) {
  Tables t(1024);
  // The input values are exact binary fractions, so the sums N * c with N = 8 or 16 involve no
  // rounding. Both kernels get the level of size 4.
  for (const LevelKernel& k : {KERNELS[0], KERNELS[2]}) {
    std::vector<double> a(2 * k.N);
    for (int p = 0; p < k.N; p++) a[2 * p] = 0.375, a[2 * p + 1] = -1.25;
    k.fn(a.data(), t.level(4));
    EXPECT_EQ(a[0], 0.375 * k.N) << k.name;
    EXPECT_EQ(a[1], -1.25 * k.N) << k.name;
    for (int i = 2; i < 2 * k.N; i++) EXPECT_EQ(a[i], 0.0) << k.name << " " << i;
  }
}

TEST(Kernels, BKernelsSpreadAConstant) {
  Tables t(1024);
  for (const LevelKernel& k : {KERNELS[1], KERNELS[3]}) {
    std::vector<double> a(2 * k.N, 0.0);
    for (int p = 0; p < k.N; p++) a[2 * p] = 1.0;
    k.fn(a.data(), t.level(k.level));
    const int bits = log2_of(k.N);
    for (int p = 0; p < k.N; p++) {
      const int r = reverse_bits(p, bits);
      // sum_j exp(i pi j (2r+1) / N) is a geometric series whose ratio to the N-th power is -1, so
      // it closes to 1 + i cot(pi (2r+1) / 2N). For N = 8 and r = 0 the imaginary part is
      // cot(pi/16), about 5.03.
      const cld want(1, 1 / std::tan(PI_L * (2 * r + 1) / (2 * k.N)));
      EXPECT_LE(std::abs(point(a.data(), p) - want), 1e-14L * std::abs(want)) << k.name << " " << p;
    }
  }
}

TEST(Kernels, ImpulseAtPointOne) {
  Tables t(1024);
  // kernel16_a: exp(2 pi i r / 16); kernel8_b: exp(i pi (2r+1) / 8).
  for (const LevelKernel& k : {KERNELS[0], KERNELS[3]}) {
    std::vector<double> a(2 * k.N, 0.0);
    a[2] = 1.0;
    k.fn(a.data(), t.level(k.level));
    const int bits = log2_of(k.N);
    for (int p = 0; p < k.N; p++) {
      const int r = reverse_bits(p, bits);
      // For kernel8_b with p = 1, r = 4, so the expected angle is 9 pi / 8.
      const long double angle = k.kind_b ? PI_L * (2 * r + 1) / k.N : 2 * PI_L * r / k.N;
      EXPECT_LE(std::abs(point(a.data(), p) - std::polar(1.0L, angle)), 2e-16L) << k.name << " " << p;
    }
  }
}

TEST(Kernels, Kernel8AGivesTheSameBitsWithAnyLevel) {
  Tables t(1024);
  const std::vector<double> x = random_doubles(16, 5);
  std::vector<double> first = x;
  // t.w.data() is the start of the level of size 512. This kernel reads only entry 1, which is the
  // same cos(pi/4) in every level, so every level must give identical bytes.
  kernel8_a(first.data(), t.w.data());
  for (int s = 512; s >= 2; s /= 2) {
    std::vector<double> a = x;
    kernel8_a(a.data(), t.level(s));
    EXPECT_EQ(0, std::memcmp(a.data(), first.data(), sizeof(double) * 16)) << s;
  }
}

}  // namespace
