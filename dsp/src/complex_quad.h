#pragma once
// Four complex points in one 512-bit AVX-512 register: (re0, im0, .., re3,
// im3), for running four neighbouring butterflies of a loop at once. Every
// lane does exactly the scalar operation of the pair formulas in
// complex_pair.h: x - y is x + (-y), so the one-instruction subtract-add of
// the AVX pairs becomes a sign flip and an add. Included only by the AVX-512
// build of the transform.
#include <cstring>

#include "complex_pair.h"
#include "complex_pair_wide.h"

typedef double quad_lanes __attribute__((vector_size(64)));
typedef long long quad_index __attribute__((vector_size(64)));

struct cpx4 {
  quad_lanes v;
};

template <>
inline cpx4 load_as<cpx4>(const double* p) {
  cpx4 z;
  std::memcpy(&z.v, p, sizeof z.v);
  return z;
}
inline void store(double* p, cpx4 z) { std::memcpy(p, &z.v, sizeof z.v); }
inline cpx4 operator+(cpx4 u, cpx4 v) { return {u.v + v.v}; }
inline cpx4 operator-(cpx4 u, cpx4 v) { return {u.v - v.v}; }

inline quad_lanes flip_real(quad_lanes v) {
  const long long m = (long long)0x8000000000000000ull;
  return (quad_lanes)((quad_index)v ^ quad_index{m, 0, m, 0, m, 0, m, 0});
}
inline quad_lanes flip_imag(quad_lanes v) {
  const long long m = (long long)0x8000000000000000ull;
  return (quad_lanes)((quad_index)v ^ quad_index{0, m, 0, m, 0, m, 0, m});
}
// (im, re) in every point.
inline quad_lanes swapped(quad_lanes v) { return __builtin_shuffle(v, quad_index{1, 0, 3, 2, 5, 4, 7, 6}); }

// (re, -im)
inline cpx4 conj(cpx4 z) { return {flip_imag(z.v)}; }
// (im, re)
inline cpx4 swap(cpx4 z) { return {swapped(z.v)}; }
// The four points in reverse order.
inline cpx4 reversed(cpx4 z) { return {__builtin_shuffle(z.v, quad_index{6, 7, 4, 5, 2, 3, 0, 1})}; }
// i*z = (-im, re)
inline cpx4 times_i(cpx4 z) { return {flip_real(swapped(z.v))}; }
// u + i*v = (u.re - v.im, u.im + v.re)
inline cpx4 add_i(cpx4 u, cpx4 v) { return u + times_i(v); }
// u - i*v = (u.re + v.im, u.im - v.re)
inline cpx4 sub_i(cpx4 u, cpx4 v) { return u - times_i(v); }
// -z
inline cpx4 negated(cpx4 z) { return {flip_imag(flip_real(z.v))}; }
// ((re - im)*h, (im + re)*h)
inline cpx4 turn45(cpx4 z, double h) { return {(z.v + flip_real(swapped(z.v))) * h}; }
// ((re + im)*h, (im - re)*h)
inline cpx4 turn_m45(cpx4 z, double h) { return {(z - times_i(z)).v * h}; }
// Point 0 of u, points 1 .. 3 of v.
inline cpx4 blend_first(cpx4 u, cpx4 v) {
  return {__builtin_shuffle(u.v, v.v, quad_index{0, 1, 10, 11, 12, 13, 14, 15})};
}
// Points 0, 1 and 2, 3 as AVX pairs.
inline cpx2 first_half(cpx4 z) { return {__builtin_shufflevector(z.v, z.v, 0, 1, 2, 3)}; }
inline cpx2 second_half(cpx4 z) { return {__builtin_shufflevector(z.v, z.v, 4, 5, 6, 7)}; }

// A factor per point, spread over its two lanes.
struct factor4 {
  quad_lanes v;
};
// (c*re - s*im, c*im + s*re)
inline cpx4 turn(cpx4 z, factor4 c, factor4 s) { return {c.v * z.v + flip_real(s.v * swapped(z.v))}; }
// (c*re + s*im, c*im - s*re): s*(-im) is -(s*im)
inline cpx4 turn_conj(cpx4 z, factor4 c, factor4 s) { return {c.v * z.v - s.v * times_i(z).v}; }
// A factor per point ready for a turn without a sign flip: c spread over
// its point's lanes, and s with its real lanes negated ((-s)*im is
// -(s*im), so the same roundings).
struct turn4 {
  factor4 c, sn;
};
inline turn4 ready(factor4 c, factor4 s) { return {c, {flip_real(s.v)}}; }
inline cpx4 turn(cpx4 z, turn4 t) { return {t.c.v * z.v + t.sn.v * swapped(z.v)}; }
inline cpx4 turn_conj(cpx4 z, turn4 t) { return {t.c.v * z.v - t.sn.v * swapped(z.v)}; }
// t*z and conj(t)*z for factors held as four pairs:
// (c*re - s*im, c*im + s*re) and (c*re + s*im, c*im - s*re), c and s being
// the factor's parts spread over its point's two lanes.
inline quad_lanes real_parts(cpx4 t) { return __builtin_shuffle(t.v, quad_index{0, 0, 2, 2, 4, 4, 6, 6}); }
inline quad_lanes imag_parts(cpx4 t) { return __builtin_shuffle(t.v, quad_index{1, 1, 3, 3, 5, 5, 7, 7}); }
inline factor4 all4(double f) { return {quad_lanes{f, f, f, f, f, f, f, f}}; }
inline cpx4 mul(cpx4 t, cpx4 z) { return turn(z, {real_parts(t)}, {imag_parts(t)}); }
inline cpx4 mul_conj(cpx4 t, cpx4 z) { return turn_conj(z, {real_parts(t)}, {imag_parts(t)}); }
