#pragma once
// Helpers shared by the transform tests: independent long-double references,
// inputs, error measures and table fixtures.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fft_internal.h"

using cld = std::complex<long double>;

constexpr long double PI_L = 3.141592653589793238462643383279502884L;

inline std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline std::uint32_t bits_of(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A quiet NaN with a recognisable payload: marks elements that must stay
// unwritten, or unread (any arithmetic on it would spread a NaN).
inline double sentinel() {
  const std::uint64_t b = 0x7ff8dead0000beefull;
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}
constexpr int INT_SENTINEL = -777;

inline bool is_sentinel(double x) { return bits_of(x) == bits_of(sentinel()); }

inline std::vector<double> random_doubles(int n, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

inline cld point(const double* a, int p) { return cld(a[2 * p], a[2 * p + 1]); }

inline std::vector<cld> points(const double* a, int count) {
  std::vector<cld> z(count);
  for (int p = 0; p < count; p++) z[p] = point(a, p);
  return z;
}

// exp(sign * 2 pi i k / N) for k = 0 .. N-1.
inline std::vector<cld> unit_roots(int N, int sign) {
  std::vector<cld> r(N);
  for (int k = 0; k < N; k++) {
    const long double t = 2 * PI_L * k / N;
    r[k] = cld(std::cos(t), sign * std::sin(t));
  }
  return r;
}

// Directly summed DFT of z with the exponent sign given.
inline std::vector<cld> direct_dft(const std::vector<cld>& z, int sign) {
  const int N = static_cast<int>(z.size());
  const std::vector<cld> r = unit_roots(N, sign);
  std::vector<cld> X(N);
  for (int k = 0; k < N; k++) {
    cld s = 0;
    for (int j = 0; j < N; j++) s += z[j] * r[(static_cast<std::int64_t>(j) * k) % N];
    X[k] = s;
  }
  return X;
}

// Plain recursive radix-2 FFT in long double, for lengths where the direct sum
// would be too slow. roots holds exp(sign*2 pi i k / N0) of the top length N0.
inline void recursive_fft(cld* z, int N, int stride, const std::vector<cld>& roots, cld* scratch) {
  if (N == 1) return;
  const int half = N / 2;
  for (int j = 0; j < half; j++) {
    scratch[j] = z[2 * j];
    scratch[half + j] = z[2 * j + 1];
  }
  recursive_fft(scratch, half, 2 * stride, roots, z);
  recursive_fft(scratch + half, half, 2 * stride, roots, z);
  for (int k = 0; k < half; k++) {
    const cld t = roots[static_cast<std::size_t>(k) * stride] * scratch[half + k];
    z[k] = scratch[k] + t;
    z[k + half] = scratch[k] - t;
  }
}

inline std::vector<cld> reference_fft(std::vector<cld> z, int sign) {
  const int N = static_cast<int>(z.size());
  std::vector<cld> scratch(N);
  recursive_fft(z.data(), N, 1, unit_roots(N, sign), scratch.data());
  return z;
}

struct ErrorMeasure {
  long double max_error = 0;
  long double max_magnitude = 0;
  long double relative() const { return max_magnitude > 0 ? max_error / max_magnitude : max_error; }
};

inline ErrorMeasure measure(const double* a, const std::vector<cld>& ref) {
  ErrorMeasure e;
  for (std::size_t k = 0; k < ref.size(); k++) {
    e.max_error = std::max(e.max_error, std::abs(point(a, static_cast<int>(k)) - ref[k]));
    e.max_magnitude = std::max(e.max_magnitude, std::abs(ref[k]));
  }
  return e;
}

inline int reverse_bits(int p, int bits) {
  int r = 0;
  for (int b = 0; b < bits; b++) r |= ((p >> b) & 1) << (bits - 1 - b);
  return r;
}

inline int log2_of(int n) {
  int t = 0;
  while ((1 << t) < n) t++;
  return t;
}

// Work area and twiddle table sized generously for a table size nw, filled
// with sentinels and then built.
struct Tables {
  std::vector<int> work;
  std::vector<double> w;
  int nw;
  explicit Tables(int nw_, bool build = true) : work(64 + 2 * nw_, INT_SENTINEL), w(2 * nw_ + 8, sentinel()), nw(nw_) {
    if (build) build_twiddle_table(nw, work.data(), w.data());
  }
  const double* level(int s) const { return twiddle_level(w.data(), nw, s); }
};
