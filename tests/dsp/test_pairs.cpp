// The complex pair operations that every butterfly is written in, against the
// scalar formulas they stand for, bit for bit, on ordinary and awkward values
// (signed zeros, subnormals, infinities, huge and tiny magnitudes).
#include <gtest/gtest.h>

#include <limits>

#include "complex_pair.h"
#include "fft_test_util.h"

namespace {

struct Scalar {
  double re, im;
};

std::vector<double> awkward_values() {
  std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 3.0, -7.25, 1e300, -1e300, 1e-300,
                           std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           0.70710678118654757, 0.1};
  for (double x : random_doubles(24, 3)) v.push_back(x);
  return v;
}

bool same(cpx z, Scalar s) {
  // NaNs may differ in payload only; every other value must match bit for bit.
  auto eq = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b); };
  return eq(re(z), s.re) && eq(im(z), s.im);
}

TEST(ComplexPairs, EveryOperationMatchesItsScalarFormula) {
  const std::vector<double> v = awkward_values();
  std::mt19937 pick(11);
  auto any = [&] { return v[pick() % v.size()]; };
  for (int trial = 0; trial < 20000; trial++) {
    const double ur = any(), ui = any(), vr = any(), vi = any(), c = any(), s = any();
    const cpx u = make(ur, ui), w = make(vr, vi);
    ASSERT_TRUE(same(u + w, {ur + vr, ui + vi}));
    ASSERT_TRUE(same(u - w, {ur - vr, ui - vi}));
    ASSERT_TRUE(same(scale(c, u), {c * ur, c * ui}));
    ASSERT_TRUE(same(swap(u), {ui, ur}));
    ASSERT_TRUE(same(conj(u), {ur, -ui}));
    ASSERT_TRUE(same(times_i(u), {-ui, ur}));
    ASSERT_TRUE(same(add_i(u, w), {ur - vi, ui + vr}));
    ASSERT_TRUE(same(sub_i(u, w), {ur + vi, ui - vr}));
    ASSERT_TRUE(same(turn(u, c, s), {c * ur - s * ui, c * ui + s * ur}));
    ASSERT_TRUE(same(turn_conj(u, c, s), {c * ur + s * ui, c * ui - s * ur}));
    ASSERT_TRUE(same(turn45(u, c), {(ur - ui) * c, (ui + ur) * c}));
    ASSERT_TRUE(same(turn_m45(u, c), {(ur + ui) * c, (ui - ur) * c}));
    // A factor held as a pair: t*z, and the conjugated triple-angle factor
    // (t.re, -t.im) times z as the first split stage writes it.
    ASSERT_TRUE(same(mul(w, u), {vr * ur - vi * ui, vr * ui + vi * ur}));
    ASSERT_TRUE(same(mul_conj(w, u), {vr * ur - (-vi) * ui, vr * ui + (-vi) * ur}));
  }
}

TEST(ComplexPairs, LoadAndStoreMoveBitsUnchanged) {
  const double in[2] = {-0.0, sentinel()};
  double out[2];
  store(out, load(in));
  EXPECT_EQ(0, std::memcmp(in, out, sizeof in));
}

}  // namespace
