// build_twiddle_table and build_bitrev_seeds: worked values, what stays
// unwritten, and the rule that a larger build contains every smaller one.
#include <gtest/gtest.h>

#include "fft_test_util.h"

namespace {

// This is entry 1 of every level, as the tests below check.
constexpr double C45 = 0.70710678118654757;

TEST(TwiddleTable, TinySizesWriteOnlyTheWorkHeader) {
  struct Case {
    int nw;
    std::vector<double> written;  // the leading elements of w; the rest stays
  };
  const Case cases[] = {
      {1, {}},
      {2, {}},
      {4, {1.0, C45}},
      {8, {1.0, C45, 0.92387953251128674, 0.38268343236508978, 1.0, C45}},
  };
  for (const Case& c : cases) {
    Tables t(c.nw);
    // Every build records nw in work[0] and 1 in work[1]. Below 16 it writes no seeds, and nw of 1
    // or 2 writes no doubles at all.
    EXPECT_EQ(t.work[0], c.nw);
    EXPECT_EQ(t.work[1], 1);
    for (std::size_t i = 2; i < t.work.size(); i++) ASSERT_EQ(t.work[i], INT_SENTINEL) << c.nw << " work " << i;
    for (std::size_t i = 0; i < t.w.size(); i++) {
      if (i < c.written.size())
        EXPECT_EQ(t.w[i], c.written[i]) << c.nw << " w " << i;
      else
        EXPECT_TRUE(is_sentinel(t.w[i])) << c.nw << " w " << i;
    }
  }
}

TEST(TwiddleTable, WorkedValuesForSixteen) {
  Tables t(16);
  // Levels 8, 4 and 2 sit at offsets 0, 8 and 12. With d = pi/32, entry 2 is 0.5 / cos(pi/16), and
  // entries 4 to 7 are cos and sin of pi/8, then cos and minus sin of 3 pi/8.
  const std::vector<double> expected = {1.0,
                                        C45,
                                        0.50979557910415918,
                                        0.60134488693504529,
                                        0.92387953251128674,
                                        0.38268343236508978,
                                        0.38268343236508984,
                                        -0.92387953251128674,
                                        1.0,
                                        C45,
                                        0.92387953251128674,
                                        0.38268343236508978,
                                        1.0,
                                        C45};
  for (std::size_t i = 0; i < expected.size(); i++) EXPECT_EQ(t.w[i], expected[i]) << i;
  for (std::size_t i = 14; i < t.w.size(); i++) EXPECT_TRUE(is_sentinel(t.w[i])) << i;
  // Elements 2 and 3 are the seeds of level m = 2: 8 * 2 * rev(j) for j = 0 and 1.
  EXPECT_EQ(std::vector<int>(t.work.begin(), t.work.begin() + 4), (std::vector<int>{16, 1, 0, 16}));
  for (std::size_t i = 4; i < t.work.size(); i++) EXPECT_EQ(t.work[i], INT_SENTINEL) << i;
}

TEST(TwiddleTable, WorkedValuesForTheViewersSize) {
  Tables t(1024);
  // Elements m to 2m-1 hold 8m rev(j); for m = 4 these are 32 times 0, 2, 1 and 3.
  const std::vector<int> expected = {1024, 1,    0,   16,   0,    64,   32,  96,   0,   256,  128,
                                     384,  64,   320, 192,  448,  0,    1024, 512, 1536, 256, 1280,
                                     768,  1792, 128, 1152, 640,  1664, 384, 1408, 896, 1920};
  EXPECT_EQ(std::vector<int>(t.work.begin(), t.work.begin() + 32), expected);
  for (std::size_t i = 32; i < t.work.size(); i++) ASSERT_EQ(t.work[i], INT_SENTINEL) << i;
  // Every level begins with 1.0 and cos(pi/4), at 0, 512, 768, ... 1020.
  for (int s = 512; s >= 2; s /= 2) {
    EXPECT_EQ(t.level(s)[0], 1.0) << s;
    EXPECT_EQ(t.level(s)[1], C45) << s;
  }
  // Levels 512, 256, and so on down to 2 fill 1022 doubles, so level 2 starts at 1020.
  EXPECT_EQ(t.level(2) - t.w.data(), 1020);
  for (std::size_t i = 1022; i < t.w.size(); i++) EXPECT_TRUE(is_sentinel(t.w[i])) << i;
}

// Every level against its definition, to well within an ulp or two.
TEST(TwiddleTable, LevelsHoldTheirAnglesAndInterpolationFactors) {
  for (int nw : {16, 64, 1024, 8192}) {
    Tables t(nw);
    for (int s = nw / 2; s >= 8; s /= 2) {
      const double* L = t.level(s);
      // d = pi / (4s). For s = 8, d = pi/32 and entry 4 is cos(pi/8).
      const long double d = PI_L / (4 * s);
      auto near = [](double got, long double want) { return std::abs(got - want) <= 5e-16L; };
      EXPECT_TRUE(near(L[2], 0.5L / std::cos(2 * d))) << nw << " " << s;
      EXPECT_TRUE(near(L[3], 0.5L / std::cos(6 * d))) << nw << " " << s;
      // Entries from 4 come in groups of four: the cosine and sine of k d, then the cosine and
      // negated sine of 3k d.
      for (int k = 4; k < s; k += 4) {
        ASSERT_TRUE(near(L[k], std::cos(k * d))) << nw << " " << s << " " << k;
        ASSERT_TRUE(near(L[k + 1], std::sin(k * d))) << nw << " " << s << " " << k;
        ASSERT_TRUE(near(L[k + 2], std::cos(3 * k * d))) << nw << " " << s << " " << k;
        ASSERT_TRUE(near(L[k + 3], -std::sin(3 * k * d))) << nw << " " << s << " " << k;
      }
    }
  }
}

TEST(TwiddleTable, LargerBuildContainsTheSmallerOne) {
  Tables small(1024), big(2048);
  // The build for 2048 puts its level of size 1024 at offsets 0 to 1023, so its later levels must
  // equal the whole smaller build. The seeds from element 2 must match as well.
  EXPECT_EQ(0, std::memcmp(big.w.data() + 1024, small.w.data(), 1022 * sizeof(double)));
  EXPECT_TRUE(std::equal(small.work.begin() + 2, small.work.begin() + 32, big.work.begin() + 2));
}

TEST(TwiddleTable, BuildingTwiceWritesTheSameValues) {
  Tables t(4096);
  const std::vector<double> w = t.w;
  const std::vector<int> work = t.work;
  // Rebuilding over a built table must leave every double and seed as it was.
  build_twiddle_table(4096, t.work.data(), t.w.data());
  EXPECT_EQ(0, std::memcmp(w.data(), t.w.data(), w.size() * sizeof(double)));
  EXPECT_EQ(work, t.work);
}

// Level m (elements m .. 2m-1) holds 8*m*rev(j); the top level written is
// 2^(1+t) with t the number of terms nw, nw/4, ... above 32.
TEST(BitrevSeeds, LevelsFollowTheClosedForm) {
  struct Case {
    int nw, top_level;
  };
  // For nw = 1024 the terms above 32 are 1024, 256 and 64, so t = 3 and the top level is 16. For
  // 16 and 32 there are no such terms, giving 2.
  const Case cases[] = {{16, 2}, {32, 2}, {64, 4}, {128, 4}, {256, 8}, {512, 8}, {1024, 16}, {2048, 16}, {4096, 32}, {8192, 32}, {65536, 128}};
  for (const Case& c : cases) {
    // The area is larger than the 2 * top_level elements written, so the tail can be checked
    // untouched.
    std::vector<int> work(4 * c.top_level + 8, INT_SENTINEL);
    build_bitrev_seeds(c.nw, work.data());
    for (int m = 2; m <= c.top_level; m *= 2)
      for (int j = 0; j < m; j++) ASSERT_EQ(work[m + j], 8 * m * reverse_bits(j, log2_of(m))) << c.nw << " " << m << " " << j;
    for (std::size_t i = 2 * c.top_level; i < work.size(); i++) ASSERT_EQ(work[i], INT_SENTINEL) << c.nw << " " << i;
    // Elements 0 and 1 belong to the twiddle build, not to the seeds.
    EXPECT_EQ(work[0], INT_SENTINEL);
    EXPECT_EQ(work[1], INT_SENTINEL);
  }
}

}  // namespace
