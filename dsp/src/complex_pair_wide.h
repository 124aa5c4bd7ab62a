#pragma once
// Two complex points in one 256-bit AVX register: (re0, im0, re1, im1), for
// running two neighbouring butterflies of a loop at once. Every lane does
// exactly the scalar operation of the pair formulas in complex_pair.h (AVX
// has no fused multiply-add; FMA is never enabled). Included only by the AVX
// build of the transform, after `#pragma GCC target("avx")`.
#include <immintrin.h>

#include <cstring>

#include "complex_pair.h"

typedef double wide_lanes __attribute__((vector_size(32)));
typedef long long wide_index __attribute__((vector_size(32)));

struct cpx2 {
  wide_lanes v;
};

// A factor per point, broadcast over its two lanes: (f0, f0, f1, f1).
struct factor2 {
  wide_lanes v;
};

inline cpx2 load2(const double* p) {
  cpx2 z;
  std::memcpy(&z.v, p, sizeof z.v);
  return z;
}
template <>
inline cpx2 load_as<cpx2>(const double* p) {
  return load2(p);
}
inline void store(double* p, cpx2 z) { std::memcpy(p, &z.v, sizeof z.v); }
// Points p and q side by side.
inline cpx2 join(cpx p, cpx q) { return {wide_lanes{re(p), im(p), re(q), im(q)}}; }
// Factors f0 for the first point and f1 for the second.
inline factor2 factors(double f0, double f1) { return {wide_lanes{f0, f0, f1, f1}}; }
// The factors of the two points exchanged.
inline factor2 reversed(factor2 f) { return {__builtin_shuffle(f.v, wide_index{2, 3, 0, 1})}; }
inline cpx2 operator+(cpx2 u, cpx2 v) { return {u.v + v.v}; }
inline cpx2 operator-(cpx2 u, cpx2 v) { return {u.v - v.v}; }
inline wide_lanes sign_bits(bool first, bool second) {
  const long long m = (long long)0x8000000000000000ull;
  const long long a = first ? m : 0, b = second ? m : 0;
  return (wide_lanes)wide_index{a, b, a, b};
}
inline wide_lanes flip(wide_lanes v, wide_lanes bits) { return (wide_lanes)((wide_index)v ^ (wide_index)bits); }
// (im, re) in both points.
inline wide_lanes swapped(wide_lanes v) { return __builtin_shuffle(v, wide_index{1, 0, 3, 2}); }
// (x.re - y.re, x.im + y.im), one instruction.
inline wide_lanes sub_add(wide_lanes x, wide_lanes y) { return _mm256_addsub_pd(x, y); }

// (re, -im)
inline cpx2 conj(cpx2 z) { return {flip(z.v, sign_bits(false, true))}; }
// -z
inline cpx2 negated(cpx2 z) { return {flip(z.v, sign_bits(true, true))}; }
// i*z = (-im, re)
inline cpx2 times_i(cpx2 z) { return {flip(swapped(z.v), sign_bits(true, false))}; }
// (u0, v0) and (u1, v1)
inline cpx2 low_points(cpx2 u, cpx2 v) { return {__builtin_shuffle(u.v, v.v, wide_index{0, 1, 4, 5})}; }
inline cpx2 high_points(cpx2 u, cpx2 v) { return {__builtin_shuffle(u.v, v.v, wide_index{2, 3, 6, 7})}; }
// The first point and the second.
inline cpx low_point(cpx2 z) { return {_mm256_castpd256_pd128(z.v)}; }
inline cpx high_point(cpx2 z) { return {_mm256_extractf128_pd(z.v, 1)}; }
// (u0, v1): the first point of u, the second of v
inline cpx2 blend(cpx2 u, cpx2 v) { return {__builtin_shuffle(u.v, v.v, wide_index{0, 1, 6, 7})}; }
// (im, re)
inline cpx2 swap(cpx2 z) { return {swapped(z.v)}; }
// The two points in reverse order.
inline cpx2 reversed(cpx2 z) { return {__builtin_shuffle(z.v, wide_index{2, 3, 0, 1})}; }

// u + i*v = (u.re - v.im, u.im + v.re)
inline cpx2 add_i(cpx2 u, cpx2 v) { return {sub_add(u.v, swapped(v.v))}; }
// u - i*v = (u.re + v.im, u.im - v.re): x - (-y) is x + y
inline cpx2 sub_i(cpx2 u, cpx2 v) { return u - times_i(v); }
// (c*re - s*im, c*im + s*re)
inline cpx2 turn(cpx2 z, factor2 c, factor2 s) { return {sub_add(c.v * z.v, s.v * swapped(z.v))}; }
// (c*re + s*im, c*im - s*re): s*(-im) is -(s*im)
inline cpx2 turn_conj(cpx2 z, factor2 c, factor2 s) { return {c.v * z.v - s.v * times_i(z).v}; }
// ((re - im)*h, (im + re)*h)
inline cpx2 turn45(cpx2 z, double h) { return {sub_add(z.v, swapped(z.v)) * h}; }
// ((re + im)*h, (im - re)*h)
inline cpx2 turn_m45(cpx2 z, double h) { return {(z - times_i(z)).v * h}; }
// t*z and conj(t)*z for factors held as two pairs (t0, t1).
inline factor2 real_parts(cpx2 t) { return {__builtin_shuffle(t.v, wide_index{0, 0, 2, 2})}; }
inline factor2 imag_parts(cpx2 t) { return {__builtin_shuffle(t.v, wide_index{1, 1, 3, 3})}; }
inline cpx2 mul(cpx2 t, cpx2 z) { return turn(z, real_parts(t), imag_parts(t)); }
inline cpx2 mul_conj(cpx2 t, cpx2 z) { return turn_conj(z, real_parts(t), imag_parts(t)); }
