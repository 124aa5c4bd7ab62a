#pragma once
// Complex values of the transform as (re, im) pairs, and the few operations
// the butterflies are written in. With GCC/Clang a pair lives in one SSE2
// register; every operation is arranged so that each lane performs exactly
// the scalar operations (and roundings) of the formula beside it:
// x - y is x + (-y) in IEEE arithmetic, and s * (-y) is -(s * y).
// Define DSP_SCALAR_PAIRS to get the plain scalar formulas instead; both
// builds give bit-identical results.
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && !defined(DSP_SCALAR_PAIRS)
#define DSP_VECTOR_PAIRS 1
#endif

#ifdef DSP_VECTOR_PAIRS
typedef double pair_lanes __attribute__((vector_size(16)));
typedef long long pair_bits __attribute__((vector_size(16)));
typedef long long pair_index __attribute__((vector_size(16)));
struct cpx {
  pair_lanes v;
};
#else
struct cpx {
  double re, im;
};
#endif

#ifdef DSP_VECTOR_PAIRS

inline cpx load(const double* p) {
  cpx z;
  std::memcpy(&z.v, p, sizeof z.v);
  return z;
}
inline void store(double* p, cpx z) { std::memcpy(p, &z.v, sizeof z.v); }
inline cpx make(double re, double im) { return {pair_lanes{re, im}}; }
inline double re(cpx z) { return z.v[0]; }
inline double im(cpx z) { return z.v[1]; }
inline cpx operator+(cpx u, cpx v) { return {u.v + v.v}; }
inline cpx operator-(cpx u, cpx v) { return {u.v - v.v}; }
inline cpx scale(double f, cpx z) { return {pair_lanes{f, f} * z.v}; }
// (im, re)
inline cpx swap(cpx z) { return {__builtin_shuffle(z.v, pair_index{1, 0})}; }
// (re, -im)
inline cpx conj(cpx z) { return {(pair_lanes)((pair_bits)z.v ^ pair_bits{0, (long long)0x8000000000000000ull})}; }
// i*z = (-im, re)
inline cpx times_i(cpx z) {
  pair_lanes s = __builtin_shuffle(z.v, pair_index{1, 0});
  return {(pair_lanes)((pair_bits)s ^ pair_bits{(long long)0x8000000000000000ull, 0})};
}
// u + i*v = (u.re - v.im, u.im + v.re)
inline cpx add_i(cpx u, cpx v) { return u + times_i(v); }
// u - i*v = (u.re + v.im, u.im - v.re)
inline cpx sub_i(cpx u, cpx v) { return u - times_i(v); }
// (c*re - s*im, c*im + s*re)
inline cpx turn(cpx z, double c, double s) { return {pair_lanes{c, c} * z.v + pair_lanes{s, s} * times_i(z).v}; }
// (c*re + s*im, c*im - s*re)
inline cpx turn_conj(cpx z, double c, double s) { return {pair_lanes{c, c} * z.v - pair_lanes{s, s} * times_i(z).v}; }
// ((re - im)*h, (im + re)*h)
inline cpx turn45(cpx z, double h) { return {(z.v + times_i(z).v) * pair_lanes{h, h}}; }
// ((re + im)*h, (im - re)*h)
inline cpx turn_m45(cpx z, double h) { return {(z.v - times_i(z).v) * pair_lanes{h, h}}; }

#else

inline cpx load(const double* p) { return {p[0], p[1]}; }
inline void store(double* p, cpx z) {
  p[0] = z.re;
  p[1] = z.im;
}
inline cpx make(double r, double i) { return {r, i}; }
inline double re(cpx z) { return z.re; }
inline double im(cpx z) { return z.im; }
inline cpx operator+(cpx u, cpx v) { return {u.re + v.re, u.im + v.im}; }
inline cpx operator-(cpx u, cpx v) { return {u.re - v.re, u.im - v.im}; }
inline cpx scale(double f, cpx z) { return {f * z.re, f * z.im}; }
inline cpx swap(cpx z) { return {z.im, z.re}; }
inline cpx conj(cpx z) { return {z.re, -z.im}; }
inline cpx times_i(cpx z) { return {-z.im, z.re}; }
inline cpx add_i(cpx u, cpx v) { return {u.re - v.im, u.im + v.re}; }
inline cpx sub_i(cpx u, cpx v) { return {u.re + v.im, u.im - v.re}; }
inline cpx turn(cpx z, double c, double s) { return {c * z.re - s * z.im, c * z.im + s * z.re}; }
inline cpx turn_conj(cpx z, double c, double s) { return {c * z.re + s * z.im, c * z.im - s * z.re}; }
inline cpx turn45(cpx z, double h) { return {(z.re - z.im) * h, (z.im + z.re) * h}; }
inline cpx turn_m45(cpx z, double h) { return {(z.re + z.im) * h, (z.im - z.re) * h}; }

#endif

// load for code written once for single points and for wider groups of them.
template <class P>
P load_as(const double* p);
template <>
inline cpx load_as<cpx>(const double* p) {
  return load(p);
}

// t*z for a factor held as a pair: (t.re*z.re - t.im*z.im, t.re*z.im + t.im*z.re)
inline cpx mul(cpx t, cpx z) { return turn(z, re(t), im(t)); }
// conj(t)*z
inline cpx mul_conj(cpx t, cpx z) { return turn_conj(z, re(t), im(t)); }
